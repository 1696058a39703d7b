#pragma once

#include "Models/ClipItem.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

// Everything one clip card shows, decided from the clip, its place in the strip, its selection
// and hover state and the card settings. The view only lays it out.
class ClipCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString clipID READ clipID WRITE setClipID NOTIFY clipIDChanged)
    Q_PROPERTY(int itemRevision READ itemRevision WRITE setItemRevision NOTIFY changed)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY changed)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool previewFailed READ previewFailed WRITE setPreviewFailed NOTIFY changed)
    Q_PROPERTY(bool fileMissing READ fileMissing WRITE setFileMissing NOTIFY changed)
    Q_PROPERTY(int colorTheme READ colorTheme WRITE setColorTheme NOTIFY changed)
    Q_PROPERTY(QString accentHex READ accentHex WRITE setAccentHex NOTIFY changed)
    Q_PROPERTY(int quickPasteModifier READ quickPasteModifier WRITE setQuickPasteModifier NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)

    Q_PROPERTY(QString layout READ layout NOTIFY changed)
    Q_PROPERTY(QString typeSymbol READ typeSymbol NOTIFY changed)
    Q_PROPERTY(QString typeTitle READ typeTitle NOTIFY changed)
    Q_PROPERTY(bool showsRecognizedTextBadge READ showsRecognizedTextBadge NOTIFY changed)
    Q_PROPERTY(QString customTitle READ customTitle NOTIFY changed)
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY changed)
    // The body's formatted markup for rich text once read (ClipStyledText); empty otherwise.
    Q_PROPERTY(QString bodyMarkup READ bodyMarkup NOTIFY changed)
    Q_PROPERTY(bool codeText READ codeText NOTIFY changed)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY changed)
    Q_PROPERTY(QString colorLabel READ colorLabel NOTIFY changed)
    Q_PROPERTY(QColor swatchColor READ swatchColor NOTIFY changed)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed)
    Q_PROPERTY(QString sourceTooltip READ sourceTooltip NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QString quickPasteLabel READ quickPasteLabel NOTIFY changed)
    Q_PROPERTY(QString ageText READ ageText NOTIFY ageChanged)
    Q_PROPERTY(QString ageTooltip READ ageTooltip NOTIFY ageChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY changed)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)
    Q_PROPERTY(QString accessibilityHint READ accessibilityHint CONSTANT)

public:
    enum class ClickAction { toggleSelection, extendSelection, paste };
    Q_ENUM(ClickAction)

    // Longest text preview, in user-perceived characters; the card shows at most five lines.
    static constexpr int previewGraphemeLimit = 400;

    explicit ClipCardModel(QObject* parent = nullptr);

    std::optional<ClipItem> item() const { return m_item; }
    void setItem(const std::optional<ClipItem>& item);
    QString clipID() const;
    // Looks the clip up in the shared store; an unknown identifier clears the card.
    void setClipID(const QString& id);
    // Raised by the strip when the clip changed under the same identifier: reads it again.
    int itemRevision() const { return m_itemRevision; }
    void setItemRevision(int revision);

    int index() const { return m_index; }
    void setIndex(int value);
    bool selected() const { return m_selected; }
    void setSelected(bool value);
    bool hovering() const { return m_hovering; }
    void setHovering(bool value);
    bool previewFailed() const { return m_previewFailed; }
    void setPreviewFailed(bool value);
    bool fileMissing() const { return m_fileMissing; }
    void setFileMissing(bool value);
    int colorTheme() const { return m_colorTheme; }
    void setColorTheme(int value);
    QString accentHex() const { return m_accentHex; }
    void setAccentHex(const QString& value);
    int quickPasteModifier() const { return m_quickPasteModifier; }
    void setQuickPasteModifier(int value);
    bool dark() const { return m_dark; }
    void setDark(bool value);
    // Tests only: the time the age texts count from; none means the clock.
    void setNow(std::optional<TimePoint> now);

    // "text", "link", "image", "file" or "color".
    QString layout() const;
    QString typeSymbol() const;
    QString typeTitle() const;
    bool showsRecognizedTextBadge() const;
    QString customTitle() const;
    QString bodyText() const;
    QString bodyMarkup() const { return m_bodyMarkup; }
    bool codeText() const;
    QString displayTitle() const;
    QString colorLabel() const;
    QColor swatchColor() const;
    std::optional<QString> sourceBundleID() const;
    std::optional<QString> sourceAppName() const;
    QString sourceName() const;
    QString sourceTooltip() const;
    QColor accent() const;
    QColor surface() const;
    QString quickPasteLabel() const;
    QString ageText() const;
    QString ageTooltip() const;
    QString accessibilityLabel() const;
    QString accessibilityValue() const;
    QString accessibilityHint() const;

    // Ctrl (the Command key of the stored masks) toggles, else Shift extends, else the clip pastes.
    static ClickAction clickAction(Qt::KeyboardModifiers modifiers);
    // Empty past the ninth card and when the card is neither selected nor hovered.
    static QString quickPasteLabel(int index, bool selected, bool hovering, int modifierMask);
    // The text cut after `limit` graphemes.
    static QString previewText(const QString& text, int limit = previewGraphemeLimit);
    static std::optional<QString> trimmed(const std::optional<QString>& text);
    // The symbol of a clip kind; a card refines it for code and image files.
    static QString typeSymbol(ClipType type);

    // Acts on a click: the selection changes go to the shared store, a paste is asked for.
    Q_INVOKABLE void click(int modifiers);
    Q_INVOKABLE void refreshAge();
    // Drags the clip's content out of the bar; returns when the drop is over.
    Q_INVOKABLE void startDrag();

Q_SIGNALS:
    void changed();
    // Its own signal, so bindings on the identifier do not re-run for every other change.
    void clipIDChanged();
    // The age texts may read differently: on every change and as the age clock moves on.
    void ageChanged();
    // The card's clip should be pasted as copied (format 0).
    void pasteRequested(const QUuid& id);

private:
    void clockMoved();
    template <typename T> void assign(T& member, const T& value);
    bool showsImageCanvas() const;
    // The files of a file clip; 0 for other clips.
    int fileCount() const;
    // A number in the interface language.
    static QString countText(int count);
    TimePoint currentTime() const;
    void loadMarkup();

    std::optional<ClipItem> m_item;
    int m_itemRevision = 0;
    int m_index = 0;
    bool m_selected = false;
    bool m_hovering = false;
    bool m_previewFailed = false;
    bool m_fileMissing = false;
    int m_colorTheme = 0;
    QString m_accentHex;
    int m_quickPasteModifier = 256;
    bool m_dark = false;
    std::optional<TimePoint> fixedNow;
    // The age texts as last announced.
    std::pair<QString, QString> shownAge;
    QString m_bodyMarkup;
    quint64 markupRuns = 0;
};
