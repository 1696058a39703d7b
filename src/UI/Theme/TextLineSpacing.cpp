/*
 * Keeps one line distance on all blocks of a document by merging it into their format when the
 * document, the distance or the contents change.
 */
#include "UI/Theme/TextLineSpacing.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

TextLineSpacing::TextLineSpacing(QObject* parent) : QObject(parent) {}

void TextLineSpacing::setDocument(QQuickTextDocument* document) {
    if (m_document == document)
        return;
    // Otherwise edits in the previous document would go on triggering apply().
    disconnect(contentsConnection);
    m_document = document;
    if (document && document->textDocument())
        contentsConnection =
            connect(document->textDocument(), &QTextDocument::contentsChanged, this, &TextLineSpacing::apply);
    apply();
    Q_EMIT documentChanged();
}

void TextLineSpacing::setExtra(qreal extra) {
    // qFuzzyCompare is unreliable against 0, the initial value; adding 1 to both sides avoids
    // that.
    if (qFuzzyCompare(m_extra + 1, extra + 1))
        return;
    m_extra = extra;
    apply();
    Q_EMIT extraChanged();
}

void TextLineSpacing::apply() {
    // Formatting the blocks changes the document's contents too.
    if (applying || !m_document || !m_document->textDocument())
        return;
    // Without this flag contentsChanged would call apply() again from within the merge.
    applying = true;
    QTextCursor cursor(m_document->textDocument());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_extra, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    applying = false;
}
