/*
 * Asks the user for one line of text and blocks until there is an answer. run() switches the
 * auto-hide suppression on, gets an Answer from the replaceable presenter or from the built-in
 * dialog, and lets result() reduce it to usable text or nothing. The presenter and the suppression
 * hook are process-wide, so they have to be set before the prompt that should use them.
 */
#include "UI/Windows/PinboardTextPrompt.h"

#include "Language/Localization.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TextPrompt::Presenter& presenter() {
    static TextPrompt::Presenter value;
    return value;
}

TextPrompt::SuppressAutoHide& suppressAutoHide() {
    static TextPrompt::SuppressAutoHide value;
    return value;
}

// Switches the suppression on for its lifetime and off at the end, however the prompt ends.
class Suppression {
public:
    Suppression() { set(true); }
    ~Suppression() { set(false); }
    // A copy would switch the suppression off at its own end, while the prompt could still be up.
    Suppression(const Suppression&) = delete;
    Suppression& operator=(const Suppression&) = delete;

private:
    static void set(bool on) {
        if (suppressAutoHide())
            suppressAutoHide()(on);
    }
};

} // namespace

std::optional<QString> TextPrompt::run(const QString& title, const QString& message, const QString& defaultValue) {
    // Declared first so that it outlives the prompt; its destructor also runs if a presenter
    // throws.
    const Suppression suppression;
    const Answer answer =
        presenter() ? presenter()(title, message, defaultValue) : presentDialog(title, message, defaultValue);
    return result(answer);
}

std::optional<QString> TextPrompt::result(const Answer& answer) {
    if (!answer.accepted)
        return std::nullopt;
    // Blank text counts like a cancelled prompt: "  Work " gives "Work", and three spaces give
    // nothing.
    const QString text = answer.text.trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void TextPrompt::setSuppressAutoHide(SuppressAutoHide suppress) {
    suppressAutoHide() = std::move(suppress);
}

void TextPrompt::setPresenter(Presenter value) {
    presenter() = std::move(value);
}

TextPrompt::Answer TextPrompt::presentDialog(const QString& title, const QString& message,
                                             const QString& defaultValue) {
    QDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The dialog lives on the stack and deletes its children, so the widgets made with new need no
    // clean-up.
    auto* layout = new QVBoxLayout(&dialog);

    auto* heading = new QLabel(title, &dialog);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    // By default a label guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);

    auto* informative = new QLabel(message, &dialog);
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    layout->addWidget(informative);

    auto* field = new QLineEdit(defaultValue, &dialog);
    field->setFixedSize(260, 24);
    layout->addWidget(field);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(localized(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // The default value starts out selected, so typing replaces it at once.
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
    // Cancel, Esc and closing the dialog all count as not accepted. The field's text is returned
    // even then, and result() drops it.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    return {accepted, field->text()};
}
