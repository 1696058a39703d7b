#pragma once

#include "Models/ClipItem.h"
#include "Monitor/ClipCommands.h"
#include "UI/Editor/ClipEditorFormat.h"
#include "UI/Editor/ClipEditorStats.h"
#include "Util/AttributedText.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringList>
#include <QTextCharFormat>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickItem;
class QTextDocument;

// The clip editor's text: what it starts with, the statistics and whether it can be saved, the
// state of the formatting toggles for the selection or the typing format, the toggles themselves
// (one undoable step each), finding text, and what Save hands back. A rich text is read on a
// worker thread and put in with one edit once it is read; until then the editor is loading.
class ClipEditorDocument : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the clip editor")
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    // ClipEditorFormatState values in toolbar order.
    Q_PROPERTY(QVariantList formatStates READ formatStates NOTIFY formatsChanged)
    Q_PROPERTY(QStringList formatSymbols READ formatSymbols CONSTANT)
    Q_PROPERTY(QStringList formatTooltips READ formatTooltips NOTIFY chromeChanged)
    // Counted off the main thread: empty until the first count of a text, then the latest count.
    Q_PROPERTY(QString statsText READ statsText NOTIFY statsTextChanged)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY saveEnabledChanged)
    Q_PROPERTY(bool grouped READ isGrouped NOTIFY groupedChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString loadingTitle READ loadingTitle NOTIFY chromeChanged)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY chromeChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY chromeChanged)
    Q_PROPERTY(QString saveTooltip READ saveTooltip NOTIFY chromeChanged)
public:
    explicit ClipEditorDocument(QObject* parent = nullptr);

    QQuickTextDocument* textDocument() const { return m_textDocument; }
    void setTextDocument(QQuickTextDocument* document);
    // The document edited: the view's, else one of its own (tests).
    QTextDocument& document() const;

    // Rich-text clips open with their RTF, else their HTML; every other clip, and rich data that
    // cannot be read, opens as plain text. The caret goes to the start. Rich data is read off the
    // main thread: the document is loading, and empty, until it is in.
    void load(const ClipItem& clip);
    // True while a rich text is being read: nothing can be edited, toggled or saved meanwhile.
    bool isLoading() const { return m_loading; }

    // The view's selection; start == end is a caret at that position.
    Q_INVOKABLE void setSelection(int start, int end);
    int selectionStart() const { return m_selectionStart; }
    int selectionEnd() const { return m_selectionEnd; }
    // The format the next typed character gets.
    QTextCharFormat typingFormat() const;

    ClipEditorFormatState formatState(ClipEditorFormat format) const;
    QVariantList formatStates() const;
    // The first selected character (or the typing format) decides the direction for all of it.
    Q_INVOKABLE void toggle(int format);
    void toggle(ClipEditorFormat format);
    bool appliedRichFormatting() const { return m_appliedRichFormatting; }

    // The next match after the selection (before it when backwards), wrapping around; [start, end]
    // or empty when there is none.
    Q_INVOKABLE QVariantList find(const QString& text, bool backwards) const;

    // The text Save hands back, without its formatting.
    QString plainText() const;
    // True when the text is laid out in blocks of several lines or pieces of a long line; the view
    // then copies through copySelection, so that a break placed only for layout is not copied.
    bool isGrouped() const { return m_grouped; }
    // Puts the selection's text on the clipboard, and removes it (one undo step) when cutting.
    Q_INVOKABLE void copySelection(bool cut);
    // Undo and redo for a grouped text, so that what they restore is not read as new line breaks.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    QString statsText() const;
    // True while a count of the statistics is running or waiting for typing to pause.
    bool isCounting() const { return counting || countAfterEdits.isActive(); }
    bool saveEnabled() const { return m_saveEnabled; }
    // The text or its formatting was changed since it was loaded (and not undone back to it).
    bool isModified() const;
    // None for a blank text. HTML of the whole text for a rich-text clip opened from its HTML, else RTF of it for a
    // rich-text clip or once a toggle was used.
    std::optional<ClipCommands::TextEdit> saveResult() const;

    QStringList formatSymbols() const;
    QStringList formatTooltips() const;
    QString cancelTitle() const;
    QString saveTitle() const;
    QString loadingTitle() const;
    QString saveTooltip() const;

Q_SIGNALS:
    void textDocumentChanged();
    void formatsChanged();
    void statsTextChanged();
    void saveEnabledChanged();
    void groupedChanged();
    void loadingChanged();
    void chromeChanged();

private:
    // The length above which Qt's TextEdit draws only what is in view, when told through its text.
    static constexpr int largeTextCharacters = 10000;

    // What a reading of a rich text gave: none when it could not be read.
    struct ReadText {
        quint64 generation = 0;
        std::optional<AttributedText> rich;
        bool html = false;
    };
    // Hands what `reading` gives to readDone, unless another load came since.
    void read(QFuture<std::optional<AttributedText>> reading, bool html);
    void readDone();
    void showPlain(const QString& plain);
    void showRich(const AttributedText& rich);
    // The text is in: its state starts over, the caret at the start.
    void textIsIn();
    void setLoading(bool loading);
    void contentsChanged(int position, int removed, int added);
    void attach(QTextDocument* document);
    void textReplaced();
    // The text view whose document this is, if any.
    QQuickItem* textView() const;
    void observeViewportWhenLarge();
    void endContinuationsIn(int position, int added);
    // The text from `start` to `end` as the clip holds it.
    QString plainTextBetween(int start, int end) const;
    void countStats();
    // The first character at or after the position that keeps the text from being blank.
    std::optional<int> firstVisible(int from) const;
    void updateSaveEnabled(int position);

    QPointer<QQuickTextDocument> m_textDocument;
    QTextDocument* own = nullptr;
    QMetaObject::Connection contentsConnection;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    bool richKind = false;
    bool m_grouped = false;
    bool fromHTML = false;
    bool m_appliedRichFormatting = false;
    bool m_loading = false;
    // Counts loads, so that a reading finished for an earlier one is dropped.
    quint64 loadGeneration = 0;
    // What a rich text that cannot be read opens as.
    QString plainFallback;
    // The HTML to read when the RTF read first cannot be.
    std::optional<QByteArray> unreadHTML;
    QFutureWatcher<ReadText> reader;
    // A toggle at a caret: the format the characters typed there get.
    std::optional<QTextCharFormat> typingOverride;
    int typingOverridePosition = 0;
    bool applyingTyping = false;
    // Set while the document changes its own text or formats, or undoes: new blocks then are not
    // line breaks the user typed.
    bool ownEdit = false;
    // Kept per edit so that a keystroke never reads the whole text on the main thread.
    std::optional<int> visibleAt;
    bool m_saveEnabled = false;
    std::optional<ClipEditorStats> stats;
    QFutureWatcher<ClipEditorStats> counter;
    // Edits are counted once typing pauses: each count copies the whole text on the main thread.
    QTimer countAfterEdits;
    bool counting = false;
    bool countAgain = false;
    quint64 textGeneration = 0;
    quint64 countedText = 0;
};
