#include "UI/Editor/ClipEditorDocument.h"

#include "Language/Localization.h"
#include "UI/Editor/ClipEditorStats.h"
#include "Util/FormatConverter.h"
#include "Util/RichText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Qt's text layout walks every block of the text on each keystroke and lays out again the whole
// block typed in. A long plain text is therefore laid out in blocks of about this many characters:
// short lines are joined into one block by U+2028, a long line is cut into several blocks.
constexpr qsizetype groupedBlockCharacters = 4096;
// Texts longer than this, or with a line longer than the block size, are grouped.
constexpr qsizetype groupedTextCharacters = 65536;
// A long line is cut after a space found this close to the block size, else at the size.
constexpr qsizetype cutSearchCharacters = 512;

struct GroupedText {
    QString text;
    // Numbers of the blocks that continue the line before them.
    QList<int> continuations;
};

bool needsGrouping(const QString& text) {
    if (text.size() > groupedTextCharacters) {
        return true;
    }
    qsizetype lineStart = 0;
    for (qsizetype end = text.indexOf(QLatin1Char('\n')); end >= 0; end = text.indexOf(QLatin1Char('\n'), lineStart)) {
        if (end - lineStart > groupedBlockCharacters) {
            return true;
        }
        lineStart = end + 1;
    }
    return text.size() - lineStart > groupedBlockCharacters;
}

// Where to end a piece of a long line that starts at `start`: after a space near the block size,
// never inside a surrogate pair.
qsizetype pieceEnd(QStringView line, qsizetype start) {
    qsizetype end = start + groupedBlockCharacters;
    if (end >= line.size()) {
        return line.size();
    }
    for (qsizetype at = end; at > end - cutSearchCharacters; --at) {
        if (line.at(at - 1).isSpace()) {
            return at;
        }
    }
    return line.at(end - 1).isHighSurrogate() ? end - 1 : end;
}

GroupedText grouped(const QString& text) {
    GroupedText result;
    result.text.reserve(text.size() + text.size() / groupedBlockCharacters + 1);
    int block = 0;
    qsizetype blockLength = 0;
    qsizetype lineStart = 0;
    for (;;) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        const bool last = lineEnd < 0;
        if (last) {
            lineEnd = text.size();
        }
        if (lineStart > 0) {
            if (blockLength >= groupedBlockCharacters) {
                result.text.append(QLatin1Char('\n'));
                ++block;
                blockLength = 0;
            } else {
                result.text.append(QChar::LineSeparator);
                ++blockLength;
            }
        }
        QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        // A text view takes "\r\n" as one line break, as it does when the text is not grouped.
        if (!last && line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        for (qsizetype start = 0; start < line.size();) {
            if (start > 0) {
                result.text.append(QLatin1Char('\n'));
                result.continuations.append(++block);
                blockLength = 0;
            }
            const qsizetype end = pieceEnd(line, start);
            result.text.append(line.mid(start, end - start));
            blockLength += end - start;
            start = end;
        }
        if (last) {
            return result;
        }
        lineStart = lineEnd + 1;
    }
}

bool continuesLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(RichText::continuesLineProperty);
}

// The first character of `text` at or after `from` that keeps a text from being blank.
std::optional<qsizetype> firstVisibleIn(QStringView text, qsizetype from) {
    for (qsizetype i = std::max<qsizetype>(0, from); i < text.size(); ++i) {
        if (!text.at(i).isSpace() && text.at(i) != QChar::ObjectReplacementCharacter) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

ClipEditorDocument::ClipEditorDocument(QObject* parent) : QObject(parent), own(new QTextDocument(this)) {
    // A document reports its changes only once it has a layout.
    own->documentLayout();
    attach(own);
    connect(&Localization::shared(), &Localization::languageDidChange, this, [this] {
        Q_EMIT chromeChanged();
        Q_EMIT statsTextChanged();
    });
    connect(&counter, &QFutureWatcher<ClipEditorStats>::finished, this, [this] {
        counting = false;
        // A count of a text since replaced is of no use; one of an earlier edit shows until the next.
        if (countedText == textGeneration) {
            stats = counter.result();
            Q_EMIT statsTextChanged();
        }
        if (std::exchange(countAgain, false)) {
            countStats();
        }
    });
    countAfterEdits.setSingleShot(true);
    countAfterEdits.setInterval(300);
    connect(&countAfterEdits, &QTimer::timeout, this, &ClipEditorDocument::countStats);
    connect(&reader, &QFutureWatcher<ReadText>::finished, this, &ClipEditorDocument::readDone);
}

void ClipEditorDocument::setTextDocument(QQuickTextDocument* document) {
    if (m_textDocument == document) {
        return;
    }
    m_textDocument = document;
    attach(&this->document());
    textReplaced();
    Q_EMIT textDocumentChanged();
    Q_EMIT formatsChanged();
}

QQuickItem* ClipEditorDocument::textView() const {
    return m_textDocument ? qobject_cast<QQuickItem*>(m_textDocument->parent()) : nullptr;
}

QTextDocument& ClipEditorDocument::document() const {
    return m_textDocument && m_textDocument->textDocument() ? *m_textDocument->textDocument() : *own;
}

void ClipEditorDocument::attach(QTextDocument* document) {
    disconnect(contentsConnection);
    contentsConnection =
        connect(document, &QTextDocument::contentsChange, this,
                [this](int position, int removed, int added) { contentsChanged(position, removed, added); });
}

void ClipEditorDocument::load(const ClipItem& clip) {
    ++loadGeneration;
    unreadHTML.reset();
    richKind = clip.type == ClipType::richText;
    fromHTML = false;
    const QString plain = clip.text.value_or(QString());
    std::optional<QByteArray> rtf;
    std::optional<QByteArray> html;
    if (richKind) {
        rtf = FormatConverter::withinLimit(clip.rtfData) ? clip.rtfData : std::nullopt;
        html = FormatConverter::withinLimit(clip.htmlData) ? clip.htmlData : std::nullopt;
    }
    if (!rtf && !html) {
        setLoading(false);
        showPlain(plain);
        return;
    }
    // Reading a long rich text takes far longer than a frame: the window shows meanwhile, and the text goes in with
    // one edit once it is read, which the view lays out once.
    plainFallback = plain;
    setLoading(true);
    if (!document().isEmpty()) {
        document().setPlainText(QString());
    }
    // A clip that came with HTML alone, or with RTF that cannot be read, keeps its formatting too.
    unreadHTML = rtf ? html : std::nullopt;
    if (rtf) {
        read(QtConcurrent::run([rtf = *rtf] { return RichText::fromRTF(rtf); }), false);
    } else {
        read(RichText::fromHTMLAsync(*html, FormatConverter::htmlLoadTimeout), true);
    }
}

void ClipEditorDocument::read(QFuture<std::optional<AttributedText>> reading, bool html) {
    // The watcher hands the result over from the event loop, also when the reading is already done.
    reader.setFuture(reading.then([generation = loadGeneration, html](std::optional<AttributedText> rich) {
        return ReadText{generation, std::move(rich), html};
    }));
}

void ClipEditorDocument::readDone() {
    QFuture<ReadText> done = reader.future();
    // A reading that gave nothing could not read the text.
    const ReadText got = done.resultCount() > 0 ? done.takeResult() : ReadText{loadGeneration, std::nullopt, false};
    if (got.generation != loadGeneration) {
        return;
    }
    if (!got.rich && unreadHTML) {
        read(RichText::fromHTMLAsync(*std::exchange(unreadHTML, std::nullopt), FormatConverter::htmlLoadTimeout), true);
        return;
    }
    // Saved as HTML again: that is what the programs it came from and goes back to read.
    fromHTML = got.html && got.rich;
    if (got.rich) {
        showRich(*got.rich);
    } else {
        showPlain(plainFallback);
    }
    plainFallback.clear();
    setLoading(false);
}

void ClipEditorDocument::showPlain(const QString& plain) {
    QTextDocument& target = document();
    const bool group = needsGrouping(plain);
    // Set once the text is in: the marks placed below must not read as the user's line breaks.
    m_grouped = false;
    if (group) {
        const GroupedText text = grouped(plain);
        target.setPlainText(text.text);
        QTextBlockFormat continues;
        continues.setProperty(RichText::continuesLineProperty, true);
        QTextCursor cursor(&target);
        // One edit: a cursor moved outside an edit lays out the text up to where it goes.
        cursor.beginEditBlock();
        for (const int number : text.continuations) {
            cursor.setPosition(target.findBlockByNumber(number).position());
            cursor.mergeBlockFormat(continues);
        }
        cursor.endEditBlock();
    } else {
        target.setPlainText(plain);
    }
    m_grouped = group;
    Q_EMIT groupedChanged();
    textIsIn();
}

void ClipEditorDocument::showRich(const AttributedText& rich) {
    QTextDocument& target = document();
    m_grouped = false;
    Q_EMIT groupedChanged();
    // Undo starts once the text is in, so no step is kept for each piece of it.
    const bool undo = target.isUndoRedoEnabled();
    target.setUndoRedoEnabled(false);
    RichText::toDocument(rich, target);
    target.setUndoRedoEnabled(undo);
    textIsIn();
}

void ClipEditorDocument::textIsIn() {
    QTextDocument& target = document();
    target.clearUndoRedoStacks();
    target.setModified(false);
    typingOverride.reset();
    // The view's caret was carried to the end of what was put in; it starts at the start.
    if (QQuickItem* view = textView()) {
        view->setProperty("cursorPosition", 0);
    }
    m_selectionStart = m_selectionEnd = 0;
    textReplaced();
    Q_EMIT formatsChanged();
}

void ClipEditorDocument::setLoading(bool loading) {
    if (m_loading != loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
        Q_EMIT statsTextChanged();
    }
}

void ClipEditorDocument::setSelection(int start, int end) {
    const int from = std::min(start, end);
    const int to = std::max(start, end);
    if (from == m_selectionStart && to == m_selectionEnd) {
        return;
    }
    m_selectionStart = from;
    m_selectionEnd = to;
    if (from != to || from != typingOverridePosition) {
        typingOverride.reset();
    }
    Q_EMIT formatsChanged();
}

QTextCharFormat ClipEditorDocument::typingFormat() const {
    if (typingOverride) {
        return *typingOverride;
    }
    // What a cursor placed there would report, read from the fragments: placing a cursor lays out
    // the text up to it, which takes tens of milliseconds in a long text.
    const QTextDocument& doc = document();
    const int position = std::clamp(m_selectionEnd, 0, std::max(0, doc.characterCount() - 1));
    const QTextBlock block = doc.findBlock(position);
    // At the start of a non-empty line the character after the caret decides, elsewhere the one before.
    const int at = position == block.position() && block.length() > 1 ? position : position - 1;
    if (at < block.position()) {
        return block.charFormat();
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (at < fragment.position() + fragment.length()) {
            QTextCharFormat format = fragment.charFormat();
            format.clearProperty(QTextFormat::ObjectIndex);
            return format;
        }
    }
    return block.charFormat();
}

ClipEditorFormatState ClipEditorDocument::formatState(ClipEditorFormat format) const {
    return ClipEditorFormats::state(format, document(), m_selectionStart, m_selectionEnd, typingFormat());
}

QVariantList ClipEditorDocument::formatStates() const {
    // One look-up of the typing format for all toggles.
    const QTextCharFormat typing = typingFormat();
    QVariantList states;
    for (const ClipEditorFormat format : ClipEditorFormats::allCases()) {
        states.append(int(ClipEditorFormats::state(format, document(), m_selectionStart, m_selectionEnd, typing)));
    }
    return states;
}

void ClipEditorDocument::toggle(int format) {
    const auto& cases = ClipEditorFormats::allCases();
    if (format >= 0 && format < cases.size()) {
        toggle(cases.at(format));
    }
}

void ClipEditorDocument::toggle(ClipEditorFormat format) {
    if (m_loading) {
        return;
    }
    QTextDocument& doc = document();
    const int length = std::max(0, doc.characterCount() - 1);
    const int start = std::clamp(m_selectionStart, 0, length);
    const int end = std::clamp(m_selectionEnd, 0, length);
    if (start == end) {
        const QTextCharFormat typing = typingFormat();
        QTextCharFormat next = typing;
        next.merge(ClipEditorFormats::toggled(format, !ClipEditorFormats::isEnabled(format, typing)));
        typingOverride = next;
        typingOverridePosition = start;
    } else {
        QTextCursor first(&doc);
        first.setPosition(start);
        first.setPosition(start + 1, QTextCursor::KeepAnchor);
        const bool on = ClipEditorFormats::isEnabled(format, first.charFormat());
        QTextCursor cursor(&doc);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        const QScopedValueRollback guard(ownEdit, true);
        cursor.beginEditBlock();
        cursor.mergeCharFormat(ClipEditorFormats::toggled(format, !on));
        cursor.endEditBlock();
    }
    m_appliedRichFormatting = true;
    Q_EMIT formatsChanged();
}

void ClipEditorDocument::contentsChanged(int position, int, int added) {
    // The text a load puts in is taken stock of once it is all in.
    if (m_loading) {
        return;
    }
    if (!applyingTyping && typingOverride && added > 0 && position == typingOverridePosition) {
        applyingTyping = true;
        QTextCursor cursor(&document());
        cursor.joinPreviousEditBlock();
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(*typingOverride);
        cursor.endEditBlock();
        typingOverridePosition = position + added;
        applyingTyping = false;
    }
    if (m_grouped && added > 0 && !applyingTyping && !ownEdit) {
        endContinuationsIn(position, added);
    }
    updateSaveEnabled(position);
    observeViewportWhenLarge();
    countAfterEdits.start();
    Q_EMIT formatsChanged();
}

void ClipEditorDocument::endContinuationsIn(int position, int added) {
    // A block that starts inside typed or pasted text follows a line break the user made, though
    // it takes the format of the block it was split from.
    QTextDocument& doc = document();
    QTextBlock block = doc.findBlock(position);
    if (block.isValid() && block.position() <= position) {
        block = block.next();
    }
    QTextCursor cursor(&doc);
    bool editing = false;
    const QScopedValueRollback guard(ownEdit, true);
    for (; block.isValid() && block.position() <= position + added; block = block.next()) {
        if (continuesLine(block)) {
            if (!std::exchange(editing, true)) {
                cursor.joinPreviousEditBlock();
            }
            QTextBlockFormat format = block.blockFormat();
            format.clearProperty(RichText::continuesLineProperty);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    if (editing) {
        cursor.endEditBlock();
    }
}

void ClipEditorDocument::undo() {
    const QScopedValueRollback guard(ownEdit, true);
    document().undo();
}

void ClipEditorDocument::redo() {
    const QScopedValueRollback guard(ownEdit, true);
    document().redo();
}

QString ClipEditorDocument::plainTextBetween(int start, int end) const {
    const QTextDocument& doc = document();
    QString text;
    for (QTextBlock block = doc.findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
        const int from = std::max(start, block.position());
        const int to = std::min(end, block.position() + block.length() - 1);
        if (block.position() > start && !(m_grouped && continuesLine(block))) {
            text.append(QLatin1Char('\n'));
        }
        if (to > from) {
            text.append(block.text().mid(from - block.position(), to - from));
        }
    }
    text.remove(QChar::ObjectReplacementCharacter);
    if (m_grouped) {
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    return text;
}

void ClipEditorDocument::copySelection(bool cut) {
    const int length = std::max(0, document().characterCount() - 1);
    const int start = std::clamp(m_selectionStart, 0, length);
    const int end = std::clamp(m_selectionEnd, 0, length);
    if (start == end) {
        return;
    }
    QGuiApplication::clipboard()->setText(plainTextBetween(start, end));
    if (cut) {
        const QScopedValueRollback guard(ownEdit, true);
        QTextCursor cursor(&document());
        cursor.beginEditBlock();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
}

void ClipEditorDocument::observeViewportWhenLarge() {
    // Qt's TextEdit builds scene nodes only for the lines in view once its text is long, but it
    // decides so only when its text property is set. This text is loaded and edited through the
    // document, so the same decision is made here; without it every keystroke rebuilt the nodes of
    // the whole text (about 0.8 s for 4 MiB).
    QQuickItem* view = textView();
    if (view && !view->flags().testFlag(QQuickItem::ItemObservesViewport) &&
        document().characterCount() > largeTextCharacters) {
        view->setFlag(QQuickItem::ItemObservesViewport);
    }
}

void ClipEditorDocument::textReplaced() {
    ++textGeneration;
    observeViewportWhenLarge();
    // Read in one piece: block by block, a long blank text costs a string for each of its lines.
    const std::optional<qsizetype> visible = firstVisibleIn(document().toRawText(), 0);
    visibleAt = visible ? std::optional<int>(int(*visible)) : std::nullopt;
    if (m_saveEnabled != visibleAt.has_value()) {
        m_saveEnabled = visibleAt.has_value();
        Q_EMIT saveEnabledChanged();
    }
    stats.reset();
    Q_EMIT statsTextChanged();
    countAfterEdits.stop();
    countStats();
}

std::optional<int> ClipEditorDocument::firstVisible(int from) const {
    const QTextDocument& doc = document();
    for (QTextBlock block = doc.findBlock(std::max(0, from)); block.isValid(); block = block.next()) {
        if (const auto at = firstVisibleIn(block.text(), from - block.position())) {
            return block.position() + int(*at);
        }
    }
    return std::nullopt;
}

void ClipEditorDocument::updateSaveEnabled(int position) {
    // visibleAt is the first such character, so everything before it is blank: an edit after it
    // changes nothing, any other is searched from where it starts.
    if (!visibleAt || position <= *visibleAt) {
        visibleAt = firstVisible(position);
    }
    const bool enabled = visibleAt.has_value();
    if (enabled != m_saveEnabled) {
        m_saveEnabled = enabled;
        Q_EMIT saveEnabledChanged();
    }
}

void ClipEditorDocument::countStats() {
    if (counting) {
        countAgain = true;
        return;
    }
    counting = true;
    countedText = textGeneration;
    // The count runs on a copy; edits made meanwhile are counted once it is done.
    counter.setFuture(QtConcurrent::run([text = plainText()] { return ClipEditorStats::count(text); }));
}

QVariantList ClipEditorDocument::find(const QString& text, bool backwards) const {
    if (text.isEmpty()) {
        return {};
    }
    const QTextDocument& doc = document();
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = doc.find(text, backwards ? m_selectionStart : m_selectionEnd, flags);
    if (found.isNull()) {
        found = doc.find(text, backwards ? doc.characterCount() - 1 : 0, flags);
    }
    if (found.isNull()) {
        return {};
    }
    return {found.selectionStart(), found.selectionEnd()};
}

QString ClipEditorDocument::plainText() const {
    if (m_grouped) {
        return plainTextBetween(0, std::max(0, document().characterCount() - 1));
    }
    // Read in one piece, blocks parted by U+2029: block by block costs a string for each line.
    QString text = document().toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QString ClipEditorDocument::statsText() const {
    return stats && !m_loading ? stats->line(Localization::shared().resolvedLanguage()) : QString();
}

bool ClipEditorDocument::isModified() const {
    return document().isModified();
}

std::optional<ClipCommands::TextEdit> ClipEditorDocument::saveResult() const {
    if (m_loading) {
        return std::nullopt;
    }
    const AttributedText text = RichText::fromDocument(
        document(), m_grouped ? RichText::DocumentLines::grouped : RichText::DocumentLines::oneBlockPerLine);
    ClipCommands::TextEdit edit{text.string(), std::nullopt};
    if (edit.text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (fromHTML) {
        edit.htmlData = RichText::toHTML(text);
    } else if (richKind || m_appliedRichFormatting) {
        edit.richTextData = RichText::toRTF(text, document().defaultFont().family());
    }
    return edit;
}

QStringList ClipEditorDocument::formatSymbols() const {
    QStringList symbols;
    for (const ClipEditorFormat format : ClipEditorFormats::allCases()) {
        symbols << ClipEditorFormats::symbol(format);
    }
    return symbols;
}

QStringList ClipEditorDocument::formatTooltips() const {
    QStringList tooltips;
    for (const ClipEditorFormat format : ClipEditorFormats::allCases()) {
        tooltips << localized(ClipEditorFormats::tooltipKey(format));
    }
    return tooltips;
}

QString ClipEditorDocument::cancelTitle() const {
    return localized(QStringLiteral("Cancel"));
}

QString ClipEditorDocument::saveTitle() const {
    return localized(QStringLiteral("Save"));
}

QString ClipEditorDocument::loadingTitle() const {
    return localized(QStringLiteral("Loading…"));
}

QString ClipEditorDocument::saveTooltip() const {
    return localized(QStringLiteral("Save (⌘↩)"));
}
