/*
 * Derives the texts, symbols and colours of one clip card from a held copy of the clip and a few
 * plain inputs such as index, selection and theme. Nearly all results are worked out when read, so
 * a setter just stores its value and emits changed, which makes bindings read again. Formatted
 * markup is the exception: it is loaded through a callback and kept. The age texts have their own
 * signal, raised after each changed and when the shared age clock moves them; changed also makes
 * that clock plan its next step.
 */
#include "UI/Strip/ClipCardModel.h"

#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Models/UnicodeText.h"
#include "Platform/ShortcutKeys.h"
#include "Settings/Model/ShortcutModifier.h"
#include "Settings/Model/ShortcutNames.h"
#include "Store/ClipPreviewProvider.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipAgeClock.h"
#include "UI/Strip/ClipDragProvider.h"
#include "UI/Strip/ClipRelativeDate.h"
#include "UI/Theme/QuillfenTypography.h"
#include "UI/Theme/Theme.h"
#include "Util/ClipStyledText.h"

#include <QLocale>

ClipCardModel::ClipCardModel(QObject* parent) : QObject(parent) {
    // Every text is looked up at render time.
    connect(&Localization::shared(), &Localization::languageDidChange, this, &ClipCardModel::changed);
    // The age follows the clock while the bar is up; a step that leaves both texts as they read
    // redraws nothing.
    ClipAgeClock& clock = ClipAgeClock::shared();
    // Read each time the clock plans a step, so it follows whichever clip the card holds by then;
    // an empty card gives no date and asks for no steps.
    clock.watch(this, [this] { return m_item ? std::optional(m_item->createdAt) : std::nullopt; });
    // Connected before reschedule below, and slots run in connection order. reschedule may emit
    // nowChanged and so call clockMoved, which must compare with texts that are already up to
    // date.
    connect(this, &ClipCardModel::changed, this, [this] {
        shownAge = {ageText(), ageTooltip()};
        Q_EMIT ageChanged();
    });
    connect(this, &ClipCardModel::changed, &clock, &ClipAgeClock::reschedule);
    connect(&clock, &ClipAgeClock::nowChanged, this, &ClipCardModel::clockMoved);
}

void ClipCardModel::clockMoved() {
    std::pair<QString, QString> now{ageText(), ageTooltip()};
    if (now != shownAge) {
        // Stored before the signal, so the next clock step compares with what was announced here.
        shownAge = std::move(now);
        Q_EMIT ageChanged();
    }
}

// Stopping on an equal value keeps bindings that write the same value again from redrawing the
// card.
template <typename T> void ClipCardModel::assign(T& member, const T& value) {
    if (member == value) {
        return;
    }
    member = value;
    Q_EMIT changed();
}

void ClipCardModel::setItem(const std::optional<ClipItem>& item) {
    // Taken before the item is replaced, since clipID() is derived from it. New content under the
    // same identifier emits changed alone; another clip emits changed and then clipIDChanged.
    const QString before = clipID();
    if (m_item != item) {
        m_item = item;
        // Comes before the signal, so the new clip is not shown with the markup of the previous
        // one.
        loadMarkup();
        Q_EMIT changed();
    }
    if (clipID() != before) {
        Q_EMIT clipIDChanged();
    }
}

QString ClipCardModel::clipID() const {
    // Upper case without braces is the form setClipID compares with. The same identifier in lower
    // case passes that check, but setItem then finds an equal item and emits nothing.
    return m_item ? m_item->id.toString(QUuid::WithoutBraces).toUpper() : QString();
}

void ClipCardModel::setClipID(const QString& id) {
    if (id == clipID()) {
        return;
    }
    // Text that is not a valid identifier, the empty string included, parses to a null QUuid and
    // clears the card.
    const QUuid uuid(id);
    setItem(uuid.isNull() ? std::nullopt : ClipboardStore::shared().item(uuid));
}

void ClipCardModel::setItemRevision(int revision) {
    // Tests for a difference, not for a larger number, so the revision may also go down.
    if (m_itemRevision == revision) {
        return;
    }
    m_itemRevision = revision;
    const QUuid uuid(clipID());
    if (!uuid.isNull()) {
        m_item = ClipboardStore::shared().item(uuid);
        loadMarkup();
    }
    // Emitted even if the clip reads the same as before or the card is empty, because itemRevision
    // itself reports through this signal.
    Q_EMIT changed();
}

void ClipCardModel::loadMarkup() {
    // Numbers each load, so that a late answer can be told apart. If clip A starts run 1 and clip
    // B run 2, A's answer carries 1, no longer matches markupRuns and is dropped. The count also
    // goes up for an empty card, which voids a load still under way.
    const quint64 run = ++markupRuns;
    // The old markup goes at once and bodyMarkup stays empty until an answer arrives; the callers
    // emit changed themselves.
    m_bodyMarkup.clear();
    if (!m_item) {
        return;
    }
    ClipStyledText::load(*m_item, previewGraphemeLimit, this, [this, run](const std::optional<QString>& markup) {
        if (run == markupRuns && markup && *markup != m_bodyMarkup) {
            m_bodyMarkup = *markup;
            Q_EMIT changed();
        }
    });
}

// This and the setters below keep raw values without checking them; range checks and fallbacks sit
// in the methods that read them, so the view can set them in any order.
void ClipCardModel::setIndex(int value) {
    assign(m_index, value);
}
void ClipCardModel::setSelected(bool value) {
    assign(m_selected, value);
}
void ClipCardModel::setHovering(bool value) {
    assign(m_hovering, value);
}
void ClipCardModel::setPreviewFailed(bool value) {
    assign(m_previewFailed, value);
}
void ClipCardModel::setFileMissing(bool value) {
    assign(m_fileMissing, value);
}
void ClipCardModel::setColorTheme(int value) {
    assign(m_colorTheme, value);
}
void ClipCardModel::setAccentHex(const QString& value) {
    assign(m_accentHex, value);
}
void ClipCardModel::setQuickPasteModifier(int value) {
    assign(m_quickPasteModifier, value);
}
void ClipCardModel::setDark(bool value) {
    assign(m_dark, value);
}
void ClipCardModel::setNow(std::optional<TimePoint> now) {
    assign(fixedNow, now);
}

void ClipCardModel::refreshAge() {
    // Goes through changed, whose handlers in the constructor renew both age texts and have the
    // clock plan again.
    Q_EMIT changed();
}

TimePoint ClipCardModel::currentTime() const {
    return fixedNow.value_or(ClipAgeClock::shared().now());
}

bool ClipCardModel::showsImageCanvas() const {
    // A failed preview turns this off, so a file clip shown as an image falls back to the file
    // layout, symbol and title.
    return m_item && ClipPreviewProvider::showsImage(*m_item) && !m_previewFailed;
}

QString ClipCardModel::layout() const {
    if (!m_item) {
        return QStringLiteral("text");
    }
    switch (m_item->type) {
    case ClipType::text:
    case ClipType::richText:
        return QStringLiteral("text");
    case ClipType::link:
        return QStringLiteral("link");
    case ClipType::image:
        return QStringLiteral("image");
    case ClipType::file:
        // Just file clips depend on the preview here; an image clip keeps the image layout even
        // after its preview failed.
        return showsImageCanvas() ? QStringLiteral("image") : QStringLiteral("file");
    case ClipType::color:
        return QStringLiteral("color");
    }
    return QStringLiteral("text");
}

QString ClipCardModel::typeSymbol() const {
    const ClipType type = m_item ? m_item->type : ClipType::text;
    // Code is looked for in plain text alone, so rich text that holds code keeps its own symbol.
    // An empty card counts as text but not as code.
    if (type == ClipType::text && codeText()) {
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    }
    if (type == ClipType::file && showsImageCanvas()) {
        return QStringLiteral("photo");
    }
    return typeSymbol(type);
}

QString ClipCardModel::typeSymbol(ClipType type) {
    switch (type) {
    case ClipType::text:
        return QStringLiteral("text.alignleft");
    case ClipType::richText:
        return QStringLiteral("doc.richtext");
    case ClipType::link:
        return QStringLiteral("link");
    case ClipType::image:
        return QStringLiteral("photo");
    case ClipType::file:
        return QStringLiteral("doc");
    case ClipType::color:
        return QStringLiteral("paintpalette");
    }
    return QString();
}

QString ClipCardModel::typeTitle() const {
    const ClipType type = m_item ? m_item->type : ClipType::text;
    switch (type) {
    case ClipType::text:
        return localized(codeText() ? QStringLiteral("Code") : QStringLiteral("Text"));
    case ClipType::richText:
        return localized(QStringLiteral("Rich Text"));
    case ClipType::link:
        return localized(QStringLiteral("Link"));
    case ClipType::image:
        return localized(QStringLiteral("Screenshot"));
    case ClipType::file:
        // A cut list says so, or the card would pass for the whole copy.
        if (m_item && m_item->fileListCut) {
            return localized(QStringLiteral("First %d Files")).replace(QLatin1String("%d"), countText(fileCount()));
        }
        // A complete list of three files reads "3 Files" in English; a single file goes on to be
        // named by whether its image can be shown.
        if (fileCount() > 1) {
            return localized(QStringLiteral("%d Files")).replace(QLatin1String("%d"), countText(fileCount()));
        }
        return localized(showsImageCanvas() ? QStringLiteral("Image") : QStringLiteral("File"));
    case ClipType::color:
        return localized(QStringLiteral("Color"));
    }
    return QString();
}

bool ClipCardModel::showsRecognizedTextBadge() const {
    return m_item && m_item->type == ClipType::image && !m_item->ocrText.value_or(QString()).isEmpty();
}

QString ClipCardModel::customTitle() const {
    return m_item ? m_item->customTitle.value_or(QString()) : QString();
}

QString ClipCardModel::bodyText() const {
    return m_item ? previewText(m_item->text.value_or(QString())) : QString();
}

bool ClipCardModel::codeText() const {
    // Judges the whole text, not the shortened preview that bodyText returns.
    return m_item && QuillfenTypography::isCode(m_item->text.value_or(QString()));
}

QString ClipCardModel::displayTitle() const {
    if (!m_item) {
        return QString();
    }
    // The first file's name alone would pass for a clip of one file.
    if (fileCount() > 1 && m_item->customTitle.value_or(QString()).isEmpty()) {
        // The number goes in before the name, so a file name that contains "%d" stays as it is.
        // Three files starting with a.txt give "a.txt and 2 more" in English.
        return localized(QStringLiteral("%@ and %d more"))
            .replace(QLatin1String("%d"), countText(fileCount() - 1))
            .replace(QLatin1String("%@"), m_item->displayTitle());
    }
    return m_item->displayTitle();
}

QString ClipCardModel::countText(int count) {
    // Uses the same locale as the age texts, so digits and grouping match them: 1200 becomes
    // "1,200" in US English.
    return QLocale(ClipRelativeDate::localeID()).toString(count);
}

int ClipCardModel::fileCount() const {
    return m_item && m_item->type == ClipType::file ? int(m_item->fileURLs.size()) : 0;
}

QString ClipCardModel::colorLabel() const {
    return m_item ? m_item->colorHex.value_or(QString()) : QString();
}

QColor ClipCardModel::swatchColor() const {
    const QString hex = m_item ? m_item->colorHex.value_or(QStringLiteral("#000")) : QStringLiteral("#000");
    // Black stands in both for a missing colour and for one that cannot be read.
    return colorFromHex(hex).value_or(QColor(Qt::black));
}

std::optional<QString> ClipCardModel::trimmed(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QString value = text->trimmed();
    // Blank text becomes none, so the value_or chain in sourceName and the choice of colour key
    // move on to the next source.
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<QString> ClipCardModel::sourceBundleID() const {
    return m_item ? trimmed(m_item->sourceBundleID) : std::nullopt;
}

std::optional<QString> ClipCardModel::sourceAppName() const {
    return m_item ? trimmed(m_item->sourceAppName) : std::nullopt;
}

QString ClipCardModel::sourceName() const {
    // The application name comes first, then the bundle identifier, then the general text.
    return sourceAppName().value_or(sourceBundleID().value_or(localized(QStringLiteral("Unknown Source"))));
}

QString ClipCardModel::sourceTooltip() const {
    return localized(QStringLiteral("Source · %@")).replace(QStringLiteral("%@"), sourceName());
}

QColor ClipCardModel::accent() const {
    const auto theme = ClipColorThemes::fromRawValue(m_colorTheme).value_or(ClipColorTheme::default_);
    // The identifier comes before the name here, the reverse of sourceName, so a changed name does
    // not change the key as long as there is an identifier. surface must pick the same key and
    // theme, or the two colours of a card would not belong together.
    const auto key = sourceBundleID() ? sourceBundleID() : sourceAppName();
    return Theme::cardColors(key, theme, m_accentHex).accent.resolved(m_dark);
}

QColor ClipCardModel::surface() const {
    const auto theme = ClipColorThemes::fromRawValue(m_colorTheme).value_or(ClipColorTheme::default_);
    const auto key = sourceBundleID() ? sourceBundleID() : sourceAppName();
    return Theme::cardColors(key, theme, m_accentHex).surface.resolved(m_dark);
}

QString ClipCardModel::quickPasteLabel() const {
    return quickPasteLabel(m_index, m_selected, m_hovering, m_quickPasteModifier);
}

QString ClipCardModel::quickPasteLabel(int index, bool selected, bool hovering, int modifierMask) {
    // The range check also keeps the sum below within the digit keys: index 0 gives Qt::Key_1 and
    // index 8 gives Qt::Key_9.
    if (index < 0 || index > 8 || !(selected || hovering)) {
        return QString();
    }
    // One modifier, shown the Linux way ("Ctrl+1"); an unknown or combined mask counts as Command.
    const ShortcutModifier modifier =
        ShortcutModifiers::fromCarbonValue(modifierMask).value_or(ShortcutModifier::command);
    // Translates the Qt key to the key code that describe expects, or -1 if there is none.
    const int digit = ShortcutKeys::keyCode(Qt::Key(Qt::Key_1 + index)).value_or(-1);
    return ShortcutNames::describe(digit, ShortcutModifiers::carbonValue(modifier));
}

QString ClipCardModel::ageText() const {
    return m_item ? ClipRelativeDate::shortText(m_item->createdAt, currentTime(), ClipRelativeDate::localeID())
                  : QString();
}

QString ClipCardModel::ageTooltip() const {
    if (!m_item) {
        return QString();
    }
    // The type title is part of this text, so it can change with no time passing, for example when
    // a preview fails; that is why changed also raises ageChanged.
    return typeTitle() + QStringLiteral(" · ") +
           ClipRelativeDate::longText(m_item->createdAt, currentTime(), ClipRelativeDate::localeID());
}

QString ClipCardModel::accessibilityLabel() const {
    QString format = localized(QStringLiteral("%@, %@"));
    const qsizetype first = format.indexOf(QStringLiteral("%@"));
    if (first >= 0) {
        format.replace(first, 2, sourceName());
        // The search starts after the inserted source name, so a "%@" inside that name is not
        // taken for the second placeholder. With source "Files" and title "a.txt", it starts at 5,
        // finds the mark at 7 and gives "Files, a.txt". A translation with fewer placeholders just
        // leaves out what has no place.
        const qsizetype second = format.indexOf(QStringLiteral("%@"), first + sourceName().size());
        if (second >= 0) {
            format.replace(second, 2, displayTitle());
        }
    }
    return format;
}

QString ClipCardModel::accessibilityValue() const {
    return localized(m_selected ? QStringLiteral("Selected") : QStringLiteral("Not Selected"));
}

QString ClipCardModel::accessibilityHint() const {
    return localized(QStringLiteral("Click to paste; right-click to ask AI; Command-click to select multiple"));
}

QString ClipCardModel::previewText(const QString& text, int limit) {
    // graphemesEnd gives a position in the string, so the cut falls between whole characters and
    // does not split an emoji or a letter with its accent.
    return text.left(UnicodeText::graphemesEnd(text, limit));
}

ClipCardModel::ClickAction ClipCardModel::clickAction(Qt::KeyboardModifiers modifiers) {
    // Tested first, so Ctrl and Shift held together toggle.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        return ClickAction::toggleSelection;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        return ClickAction::extendSelection;
    }
    return ClickAction::paste;
}

void ClipCardModel::startDrag() {
    if (m_item) {
        ClipDragProvider::startDrag(*m_item, this);
    }
}

void ClipCardModel::click(int modifiers) {
    if (!m_item) {
        return;
    }
    switch (clickAction(Qt::KeyboardModifiers(modifiers))) {
    case ClickAction::toggleSelection:
        // The card leaves m_selected alone; the new state has to come back through setSelected.
        ClipboardStore::shared().toggleSelection(m_item->id);
        break;
    case ClickAction::extendSelection:
        ClipboardStore::shared().extendSelection(m_item->id);
        break;
    case ClickAction::paste:
        // Pasting is left to whoever is connected to the signal; the card itself changes nothing.
        Q_EMIT pasteRequested(m_item->id);
        break;
    }
}
