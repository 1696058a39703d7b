#pragma once

#include "Platform/RichTextPaste.h"

#include <QClipboard>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class Pasteboard;
class QContextMenuEvent;
class QKeyEvent;

// The one way text from other programs comes into the program's text fields: Qt Quick's TextInput and TextEdit (plain
// or rich) and the line edits of its Widgets dialogs. Asked to paste, Qt reads another client's selection on the
// interface thread: it names every target the owner lists, one round trip each, and waits seconds for an owner that
// does not answer, so an owner listing tens of thousands of targets froze the window for as long; a rich-text item
// then imports the owner's HTML there too, which can take minutes. So every way in goes through the pasteboard's
// read for pastes (Pasteboard::loadForPaste), off the interface thread and apart from capture:
// - the paste keys: Ctrl+V and Shift+Insert paste the clipboard, Ctrl+Shift+Insert the primary selection (as Qt does);
// - a middle click pastes the primary selection where it was made;
// - a line edit's context menu, whose Paste is the same paste (Qt's own menu reads the clipboard to set itself up);
// - a drop from another program onto a line edit is refused: Qt reads it on the interface thread, and the protocol
//   wants it read before the drop ends. Qt Quick's text items take no drops.
// The text goes in where the selection was, as typed text does, and only while the field is as it was when asked: an
// answer that comes after the field lost the keyboard or was edited, after the clipboard changed, or after a newer
// paste, is dropped. A rich-text item takes HTML only as the program's import (RichTextPaste) lets it in, and the plain
// text when that refuses it. The program's own content stays with Qt in plain-text fields, which read it
// in-process; a rich-text item takes even that through the import, as it may hold HTML copied from elsewhere.
class X11TextPaste : public QObject {
    Q_OBJECT
public:
    // Watches every item and widget of the application while it lives.
    explicit X11TextPaste(Pasteboard& pasteboard, QObject* parent = nullptr);
    ~X11TextPaste() override;

    enum class Kind { none, plainText, richText };
    // What a paste into the object puts in: plain text (an editable TextInput, TextEdit holding plain text or line
    // edit), rich text (an editable TextEdit holding rich text), or nothing.
    static Kind kindOf(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a field held when a paste was asked for; the answer goes in only while it still does.
    struct FieldState {
        QString text;
        int revision = 0;
        int selectionStart = 0;
        int selectionEnd = 0;
        bool operator==(const FieldState&) const = default;
    };
    // Ahead of the paste, the form the answer goes into: plain text, and rich text for a rich-text item.
    struct Answer {
        std::optional<QString> text;
        std::optional<QByteArray> html;
    };

    bool pasteKey(QObject* watched, const QKeyEvent& key);
    bool middleClick(QObject* watched, QEvent* event);
    bool contextMenu(QObject* watched, const QContextMenuEvent& event);
    // Starts a paste into the field; false when it is Qt's to make (the program's own content in a plain-text field)
    // or the field takes none.
    bool request(QObject* field, QClipboard::Mode mode);
    void read(quint64 asked, QClipboard::Mode mode, bool rich);
    void import(quint64 asked, Answer answer);
    void deliver(quint64 asked, const std::optional<QString>& text, const RichTextPaste::Insertion& insertion);
    bool stillAsked(QObject* field) const;
    // Forgets the paste asked for last: its answer is dropped.
    void drop();
    static std::optional<FieldState> stateOf(const QObject* field);

    Pasteboard& pasteboard;
    quint64 generation = 0;
    QPointer<QObject> target;
    FieldState stateAsked;
    QClipboard::Mode modeAsked = QClipboard::Clipboard;
    int changeCountAsked = 0;
    // The program's own content that a rich-text item was asked to take: it is still on offer while this lives.
    QPointer<QObject> ownContentAsked;
    QMetaObject::Connection focusWatch;
};
