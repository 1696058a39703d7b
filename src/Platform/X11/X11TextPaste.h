#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class Pasteboard;
class QQuickItem;

// Pastes into the program's plain-text items (Qt Quick's TextInput, and TextEdit holding plain text) through the
// pasteboard's own reader. Asked to paste, Qt's items read another client's clipboard on the interface thread: they
// name every target the owner lists, one round trip each, and wait seconds for a slow owner, so an owner listing tens
// of thousands of targets froze the window for as long. While another client holds the clipboard, the paste keys are
// taken from such an item, its plain text is read off the interface thread, and it is put in where the selection was,
// as typed text is. An answer that comes after the item lost the keyboard or was edited, or after a newer paste, is
// dropped. The program's own content and rich-text items stay with Qt: it reads its own content in-process.
class X11TextPaste : public QObject {
    Q_OBJECT
public:
    // Watches every item of the application while it lives.
    explicit X11TextPaste(Pasteboard& pasteboard, QObject* parent = nullptr);
    ~X11TextPaste() override;

    // The item takes a paste as plain text: an editable TextInput, or an editable TextEdit holding plain text.
    static bool takesPlainText(const QObject* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void request(QQuickItem* item);
    void deliver(quint64 generation);
    // Forgets the paste asked for last: its answer is dropped.
    void drop();

    Pasteboard& pasteboard;
    quint64 generation = 0;
    // What the item held when the paste was asked for; the answer goes in only while it still does.
    QPointer<QQuickItem> target;
    QString textAsked;
    int selectionStartAsked = 0;
    int selectionEndAsked = 0;
    int changeCountAsked = 0;
    QMetaObject::Connection focusWatch;
};
