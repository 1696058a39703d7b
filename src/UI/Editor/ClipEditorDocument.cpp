#include "ClipEditorDocument.h"

#include "ClipEditorStats.h"
#include "FormatConverter.h"
#include "Localization.h"
#include "RichText.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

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
    richKind = clip.type == ClipType::richText;
    std::optional<AttributedText> rich;
    if (richKind && FormatConverter::withinLimit(clip.rtfData)) {
        rich = RichText::fromRTF(*clip.rtfData);
    }
    // A clip that came with HTML alone keeps its formatting too.
    if (richKind && !rich && FormatConverter::withinLimit(clip.htmlData)) {
        rich = RichText::fromHTML(*clip.htmlData, FormatConverter::htmlLoadTimeout);
        // Saved as HTML again: that is what the programs it came from and goes back to read.
        fromHTML = rich.has_value();
    } else {
        fromHTML = false;
    }
    QTextDocument& target = document();
    if (rich) {
        RichText::toDocument(*rich, target);
    } else {
        target.setPlainText(clip.text.value_or(QString()));
    }
    target.clearUndoRedoStacks();
    typingOverride.reset();
    m_selectionStart = m_selectionEnd = 0;
    textReplaced();
    Q_EMIT formatsChanged();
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
    const QTextDocument& doc = document();
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(std::clamp(m_selectionEnd, 0, std::max(0, doc.characterCount() - 1)));
    return cursor.charFormat();
}

ClipEditorFormatState ClipEditorDocument::formatState(ClipEditorFormat format) const {
    return ClipEditorFormats::state(format, document(), m_selectionStart, m_selectionEnd, typingFormat());
}

QVariantList ClipEditorDocument::formatStates() const {
    // One look-up of the typing format for all toggles: each places a cursor, which lays out the text up to it.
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
        cursor.beginEditBlock();
        cursor.mergeCharFormat(ClipEditorFormats::toggled(format, !on));
        cursor.endEditBlock();
    }
    m_appliedRichFormatting = true;
    Q_EMIT formatsChanged();
}

void ClipEditorDocument::contentsChanged(int position, int, int added) {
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
    updateSaveEnabled(position);
    countAfterEdits.start();
    Q_EMIT formatsChanged();
}

void ClipEditorDocument::textReplaced() {
    ++textGeneration;
    visibleAt = firstVisible(0);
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
        const QString text = block.text();
        for (qsizetype i = std::max(0, from - block.position()); i < text.size(); ++i) {
            if (!text.at(i).isSpace() && text.at(i) != QChar::ObjectReplacementCharacter) {
                return block.position() + int(i);
            }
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
    QString text;
    for (QTextBlock block = document().begin(); block.isValid(); block = block.next()) {
        if (block != document().begin()) {
            text.append(QLatin1Char('\n'));
        }
        text.append(block.text().remove(QChar::ObjectReplacementCharacter));
    }
    return text;
}

QString ClipEditorDocument::statsText() const {
    return stats ? stats->line(Localization::shared().resolvedLanguage()) : QString();
}

std::optional<ClipCommands::TextEdit> ClipEditorDocument::saveResult() const {
    const AttributedText text = RichText::fromDocument(document());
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

QString ClipEditorDocument::saveTooltip() const {
    return localized(QStringLiteral("Save (⌘↩)"));
}
