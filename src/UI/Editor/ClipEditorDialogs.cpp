/*
 * Shows the clip editor's modal dialogs: the colour editor, the notice for clips that cannot be
 * edited and the question before quitting. The colour dialog keeps the colour it opened with
 * beside the current one, and setColor() is the one place that changes the latter together with
 * the swatch and the hex label. The first two dialogs go through runInFront(), which asks for the
 * keyboard before it blocks; the quit question runs directly. Each call returns once its dialog
 * has ended.
 */
#include "UI/Editor/ClipEditorDialogs.h"

#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Platform/PlatformServices.h"
#include "Platform/RunningApplication.h"
#include "Platform/Workspace.h"
#include "UI/Theme/Theme.h"
#include "Util/PlainTextAlert.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

ColorClipEditorDialog::ColorClipEditorDialog(const ClipItem& item, QWidget* parent) : QDialog(parent) {
    // A clip without a colour, or with one that cannot be parsed, starts from black. Saving that
    // black untouched still counts as no change.
    start = colorFromHex(item.colorHex.value_or(QString())).value_or(QColor(Qt::black));
    m_color = start;
    setWindowTitle(localized(QStringLiteral("Edit Color")));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(localized(QStringLiteral("Edit Color")), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    layout->addWidget(new QLabel(localized(QStringLiteral("Choose the color stored in this clip.")), this));

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new QLabel(localized(QStringLiteral("Color:")), this));
    m_swatch = new QPushButton(this);
    m_swatch->setObjectName(QStringLiteral("swatch"));
    m_swatch->setFixedSize(42, 24);
    // An auto-default button takes Enter while it has the focus; with this off, Enter goes to
    // Save.
    m_swatch->setAutoDefault(false);
    m_swatch->setAccessibleName(localized(QStringLiteral("Color:")));
    row->addWidget(m_swatch);
    valueLabel = new QLabel(this);
    valueLabel->setObjectName(QStringLiteral("value"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    mono.setWeight(QFont::Medium);
    valueLabel->setFont(mono);
    row->addWidget(valueLabel);
    row->addStretch();
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    // The roles, not the labels, decide which of the box's signals a button raises, so translated
    // titles do not matter.
    QPushButton* save = buttons->addButton(localized(QStringLiteral("Save")), QDialogButtonBox::AcceptRole);
    buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_swatch, &QPushButton::clicked, this, &ColorClipEditorDialog::pick);
    // Needs both the swatch and the label, so it runs after they are made.
    setColor(m_color);
}

// Leaves the starting colour alone, so result() can still tell whether anything changed. The
// border colour is read from the theme at each call.
void ColorClipEditorDialog::setColor(const QColor& color) {
    m_color = color;
    m_swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 4px; }")
                                .arg(hexString(color), Theme::shared().cardBorder().name(QColor::HexArgb)));
    valueLabel->setText(hexString(color));
}

void ColorClipEditorDialog::pick() {
    // The stored value has no opacity to pick.
    const QColor chosen = QColorDialog::getColor(m_color, this, localized(QStringLiteral("Edit Color")),
                                                 QColorDialog::DontUseNativeDialog);
    // Cancelling the picker returns an invalid colour, and the current one stays.
    if (chosen.isValid()) {
        setColor(chosen);
    }
}

std::optional<QString> ColorClipEditorDialog::result() const {
    // Compared as the hex text that would be stored, against the starting colour and not the last
    // pick: going from #FF0000 to #00FF00 and back to #FF0000 before Save gives none.
    if (QDialog::result() != QDialog::Accepted || hexString(m_color) == hexString(start)) {
        return std::nullopt;
    }
    return hexString(m_color);
}

namespace {

// A program in the background gets the keyboard only through the window manager.
void runInFront(QDialog& dialog) {
    // The dialog is shown before exec() because exec() blocks: the activation requests have to be
    // made on a visible window before the modal loop starts.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Without a workspace service, Qt's own requests above are all that is made.
    if (Workspace* workspace = Platform::services().workspace.get()) {
        RunningApplication application;
        application.windowId = quint32(dialog.winId());
        application.name = dialog.windowTitle();
        workspace->activate(application);
    }
    dialog.exec();
}

} // namespace

namespace ClipEditorDialogs {

// Blocks until the dialog ends; the result is read while the dialog still exists.
std::optional<QString> editColor(const ClipItem& item) {
    ColorClipEditorDialog dialog(item);
    runInFront(dialog);
    return dialog.result();
}

// The placeholder is filled in after the translation, so each language can put the clip type where
// its grammar needs it.
QString unsupportedText(ClipType type) {
    return localized(QStringLiteral("Quillfen can edit text, rich text, links, and colors. %@ clips are kept as-is."))
        .replace(QStringLiteral("%@"), label(type));
}

void showUnsupportedEditor(const ClipItem& item) {
    // The window title matters beyond the title bar: runInFront() passes it to the workspace as
    // the name.
    QMessageBox box(QMessageBox::Information, localized(QStringLiteral("This clip can't be edited")), QString(),
                    QMessageBox::NoButton);
    PlainTextAlert::setTexts(box, localized(QStringLiteral("This clip can't be edited")), unsupportedText(item.type));
    box.addButton(localized(QStringLiteral("OK")), QMessageBox::AcceptRole);
    runInFront(box);
}

} // namespace ClipEditorDialogs

ClipEditorDialogs::QuitAnswer ClipEditorDialogs::askToSaveBeforeQuit() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillfen"), QString());
    PlainTextAlert::setTexts(box, localized(QStringLiteral("Save your edit before quitting?")),
                             localized(QStringLiteral("If you don’t save, your changes to this clip are lost.")));
    QPushButton* save = box.addButton(localized(QStringLiteral("Save")), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(localized(QStringLiteral("Don’t Save")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape and closing the box count as a click on Cancel, so they stop the quit and do not fall
    // through to saving.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard) {
        return QuitAnswer::discard;
    }
    if (box.clickedButton() == cancel) {
        return QuitAnswer::cancel;
    }
    // Save, or no answer at all: the program is ending under the question, and the edit is kept.
    return QuitAnswer::save;
}
