#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// Extra space between the lines of a TextEdit, which has no line height of its own: every block
// of its document gets `extra` points more between its lines, also after the text is replaced.
class TextLineSpacing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(qreal extra READ extra WRITE setExtra NOTIFY extraChanged)
public:
    explicit TextLineSpacing(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    qreal extra() const { return m_extra; }
    void setExtra(qreal extra);

Q_SIGNALS:
    void documentChanged();
    void extraChanged();

private:
    void apply();

    QPointer<QQuickTextDocument> m_document;
    QMetaObject::Connection contentsConnection;
    qreal m_extra = 0;
    bool applying = false;
};
