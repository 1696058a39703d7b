/*
 * Intercepts paste gestures across the application and inserts the text later, once it has been
 * fetched without blocking the interface. eventFilter() leads keys, middle clicks and context
 * menus to request(), which records the field, its state and a generation number, then takes the
 * program's own content directly or goes through read(). Answers reach import(), which may hand
 * HTML to a worker, and end in deliver(). Both compare their number with the current generation,
 * which drop() raises, so at most one paste is waiting and late answers fall away.
 */
#include "Platform/X11/X11TextPaste.h"

#include "Platform/Pasteboard.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// TextEdit.PlainText, and TextInput.Normal of echoMode.
constexpr int plainTextFormat = 0;
constexpr int normalEcho = 0;

// A property the object lacks reads as 0, the same as the first value of an enumeration.
int intProperty(const QObject* item, const char* name) {
    return item->property(name).toInt();
}

// The line edit that typing into a widget goes to: its own, a spin box's or an editable combo box's.
QLineEdit* lineEditOf(QObject* object) {
    if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        return edit;
    }
    // QAbstractSpinBox keeps its lineEdit() protected, so the edit is looked up as a direct child.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(object)) {
        return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    }
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo ? combo->lineEdit() : nullptr;
}

QTextDocument* documentOf(const QObject* item) {
    const auto* document = item->property("textDocument").value<QQuickTextDocument*>();
    return document ? document->textDocument() : nullptr;
}

// A TextEdit has no echoMode; the missing property reads as 0, equal to normalEcho, so it counts
// as showing its text.
bool echoesNormally(const QObject* field) {
    const auto* edit = qobject_cast<const QLineEdit*>(field);
    return edit ? edit->echoMode() == QLineEdit::Normal : intProperty(field, "echoMode") == normalEcho;
}

bool hasFocus(const QObject* field) {
    if (const auto* widget = qobject_cast<const QWidget*>(field)) {
        // The line edit inside a spin box or combo box has the box as its focus proxy, and
        // hasFocus() follows that proxy, so focus on the box counts here.
        return widget->hasFocus() && widget->isVisible();
    }
    const auto* item = qobject_cast<const QQuickItem*>(field);
    return item && item->hasActiveFocus() && item->window() && item->window()->isVisible();
}

// A menu shows what follows the tab in its shortcut column, as in "&Undo\tCtrl+Z", without
// registering a shortcut that could fire.
QString withShortcut(const QString& title, QKeySequence::StandardKey key) {
    return title + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

X11TextPaste::X11TextPaste(Pasteboard& pasteboard, QObject* parent) : QObject(parent), pasteboard(pasteboard) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

X11TextPaste::~X11TextPaste() {
    // The application object can be gone before this one, and then there is no filter left to
    // remove.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    drop();
}

X11TextPaste::Kind X11TextPaste::kindOf(const QObject* object) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(object)) {
        return edit->isReadOnly() ? Kind::none : Kind::plainText;
    }
    if (!object || object->property("readOnly").toBool()) {
        return Kind::none;
    }
    // The Qt Quick text items are private classes without a public header, so they are told apart
    // by class name.
    if (object->inherits("QQuickTextInput")) {
        return Kind::plainText;
    }
    if (!object->inherits("QQuickTextEdit")) {
        return Kind::none;
    }
    // Any format but plain text counts as rich, including the automatic one, as it can turn into
    // HTML with the next content.
    return intProperty(object, "textFormat") == plainTextFormat ? Kind::plainText : Kind::richText;
}

bool X11TextPaste::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here; false passes it on to its receiver. A window sees a key
    // before its focus item does, but has no field kind and lets it through.
    switch (event->type()) {
    case QEvent::KeyPress:
        return pasteKey(watched, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonRelease:
        return middleClick(watched, event);
    case QEvent::ContextMenu:
        return contextMenu(watched, *static_cast<QContextMenuEvent*>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // A drag from within the program is Qt's to read, from memory.
        auto* drop = static_cast<QDropEvent*>(event);
        // source() is null for a drag that began in another program. A receiver without a line
        // edit yields Kind::none and stays with Qt.
        if (drop->source() || kindOf(lineEditOf(watched)) == Kind::none) {
            return false;
        }
        drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

bool X11TextPaste::pasteKey(QObject* watched, const QKeyEvent& key) {
    if (!key.matches(QKeySequence::Paste)) {
        return false;
    }
    // Keys typed into a spin box or an editable combo box arrive at the box, so its line edit has
    // to be found before the kind is judged.
    QObject* field = lineEditOf(watched) ? lineEditOf(watched) : watched;
    if (kindOf(field) == Kind::none) {
        return false;
    }
    // As Qt reads the keys: Ctrl+Shift+Insert pastes the primary selection into a field that shows what it holds.
    const bool primary = key.key() == Qt::Key_Insert && key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                         echoesNormally(field);
    // When request() declines, false lets the key go on, and Qt pastes the program's own content
    // itself.
    return request(field, primary ? QClipboard::Selection : QClipboard::Clipboard);
}

bool X11TextPaste::middleClick(QObject* watched, QEvent* event) {
    auto* click = static_cast<QMouseEvent*>(event);
    if (click->button() != Qt::MiddleButton) {
        return false;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const Kind kind = kindOf(watched);
    // Decided before focus and caret are touched: request() would also decline own content in a
    // plain field, but the field would already have been changed by then.
    if (kind == Kind::none || !clipboard || !clipboard->supportsSelection() ||
        (kind == Kind::plainText && clipboard->ownsSelection())) {
        return false;
    }
    // Where Qt puts the text: at the caret the press placed, or (a TextEdit) where the button was let go.
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        // A selection left standing would be recorded by request() and replaced by the pasted
        // text, while a middle click only inserts at the caret.
        edit->deselect();
        edit->setFocus(Qt::MouseFocusReason);
    } else if (auto* item = qobject_cast<QQuickItem*>(watched)) {
        if (item->inherits("QQuickTextEdit")) {
            int position = 0;
            // positionAt is called by name, as the class is private, and takes the item's own
            // coordinates. It has to run before request() records the caret.
            QMetaObject::invokeMethod(item, "positionAt", Q_RETURN_ARG(int, position),
                                      Q_ARG(qreal, click->position().x()), Q_ARG(qreal, click->position().y()));
            item->setProperty("cursorPosition", position);
        } else {
            QMetaObject::invokeMethod(item, "deselect");
        }
        // Focus comes before request(): its focus watch would take this very change for a loss and
        // drop the paste, and stillAsked() requires the focus.
        item->forceActiveFocus(Qt::MouseFocusReason);
    }
    click->accept();
    return request(watched, QClipboard::Selection);
}

bool X11TextPaste::contextMenu(QObject* watched, const QContextMenuEvent& event) {
    QLineEdit* edit = lineEditOf(watched);
    if (!edit || !edit->isEnabled()) {
        return false;
    }
    // The menu runs its own event loop, during which the field can be destroyed; the guarded
    // pointer then turns null.
    const QPointer<QLineEdit> field = edit;
    const QPointer<QAbstractSpinBox> spin = qobject_cast<QAbstractSpinBox*>(edit->parentWidget());
    const bool editable = !edit->isReadOnly();
    const bool selected = edit->hasSelectedText();
    // A field that masks its text offers neither Cut nor Copy, so a password cannot reach the
    // clipboard this way.
    const bool shown = edit->echoMode() == QLineEdit::Normal;
    // Qt's own menu, in its own words; its Paste is ours, on offer whenever the clipboard lists text.
    QMenu menu;
    // The actions are only recorded here and run after the menu has closed, so a paste starts
    // outside the menu's event loop.
    QList<std::pair<const QAction*, std::function<void()>>> choices;
    const auto entry = [&](const char* context, const char* title, std::optional<QKeySequence::StandardKey> key,
                           bool enabled, std::function<void()> choice) {
        const QString text = QCoreApplication::translate(context, title);
        QAction* action = menu.addAction(key ? withShortcut(text, *key) : text);
        action->setEnabled(enabled);
        choices.append({action, std::move(choice)});
    };
    entry("QLineEdit", "&Undo", QKeySequence::Undo, editable && edit->isUndoAvailable(), [field] { field->undo(); });
    entry("QLineEdit", "&Redo", QKeySequence::Redo, editable && edit->isRedoAvailable(), [field] { field->redo(); });
    menu.addSeparator();
    entry("QLineEdit", "Cu&t", QKeySequence::Cut, editable && selected && shown, [field] { field->cut(); });
    entry("QLineEdit", "&Copy", QKeySequence::Copy, selected && shown, [field] { field->copy(); });
    entry("QLineEdit", "&Paste", QKeySequence::Paste, editable && pasteboard.hasType(Pasteboard::plainTextType),
          [this, field] {
              // A declined request means that the text is the program's own, or that the field no
              // longer takes any; the line edit's own paste() handles both.
              if (!request(field, QClipboard::Clipboard)) {
                  field->paste();
              }
          });
    entry("QLineEdit", "Delete", std::nullopt, editable && selected, [field] { field->del(); });
    menu.addSeparator();
    entry("QLineEdit", "Select All", QKeySequence::SelectAll,
          !edit->text().isEmpty() && edit->selectedText() != edit->text(), [field] { field->selectAll(); });
    if (spin) {
        menu.addSeparator();
        entry("QAbstractSpinBox", "&Step up", std::nullopt, true, [spin] { spin->stepUp(); });
        entry("QAbstractSpinBox", "Step &down", std::nullopt, true, [spin] { spin->stepDown(); });
    }
    // exec() returns null when the menu is dismissed; no recorded action equals null, so nothing
    // runs.
    const QAction* chosen = menu.exec(event.globalPos());
    for (const auto& [action, choice] : std::as_const(choices)) {
        if (action == chosen && field) {
            choice();
        }
    }
    // True even without a choice, otherwise Qt would open its own menu after this one.
    return true;
}

std::optional<X11TextPaste::FieldState> X11TextPaste::stateOf(const QObject* field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(field)) {
        const bool selected = edit->hasSelectedText();
        // Without a selection both ends are the caret, so a moved caret also counts as a change.
        // In "hello", a caret after the third letter gives 3 and 3, while selecting "ell" gives 1
        // and 4.
        return FieldState{edit->text(), 0, selected ? edit->selectionStart() : edit->cursorPosition(),
                          selected ? edit->selectionEnd() : edit->cursorPosition()};
    }
    if (!field) {
        return std::nullopt;
    }
    FieldState state{QString(), 0, intProperty(field, "selectionStart"), intProperty(field, "selectionEnd")};
    // A rich text's "text" is its whole HTML, made afresh at each reading.
    if (const QTextDocument* document = documentOf(field)) {
        // The revision and the character count stand in for the content, so comparing two states
        // of a long document stays cheap.
        state.revision = document->revision();
        state.text = QString::number(document->characterCount());
    } else {
        state.text = field->property("text").toString();
    }
    return state;
}

bool X11TextPaste::request(QObject* field, QClipboard::Mode mode) {
    const Kind kind = kindOf(field);
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool own =
        clipboard && (mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection());
    if (kind == Kind::none || (own && kind == Kind::plainText)) {
        return false;
    }
    // This must precede the assignments below, as it clears the same members and ends the former
    // focus watch.
    drop();
    const quint64 asked = ++generation;
    target = field;
    // kindOf() has already turned away null, the one input for which stateOf() returns nothing.
    stateAsked = *stateOf(field);
    modeAsked = mode;
    changeCountAsked = pasteboard.changeCount();
    // The window closing or another field taking the keyboard ends the wait.
    if (auto* item = qobject_cast<QQuickItem*>(field)) {
        // The item has the focus when asked, so any change of it is a loss. The application's
        // signal below reports changes between all widgets and therefore needs a test of the
        // field.
        focusWatch = connect(item, &QQuickItem::activeFocusChanged, this, [this] { drop(); });
    } else if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        focusWatch = connect(application, &QApplication::focusChanged, this, [this] {
            if (!target || !hasFocus(target)) {
                drop();
            }
        });
    }
    // Only a rich-text item gets here with own content. It is read directly from memory, and
    // without HTML import() delivers it before request() returns.
    if (own) {
        const QMimeData* mime = clipboard->mimeData(mode);
        // Kept only to recognise the same object later in stillAsked(); QPointer needs it without
        // const, and nothing is changed through it.
        ownContentAsked = const_cast<QMimeData*>(mime);
        Answer answer;
        if (mime && mime->hasText()) {
            answer.text = mime->text();
        }
        if (mime && mime->hasHtml()) {
            answer.html = mime->html().toUtf8();
        }
        import(asked, answer);
        return true;
    }
    read(asked, mode, kind == Kind::richText);
    return true;
}

void X11TextPaste::read(quint64 asked, QClipboard::Mode mode, bool rich) {
    QStringList types{Pasteboard::plainTextType};
    if (rich) {
        types.append(Pasteboard::htmlType);
    }
    const QPointer<X11TextPaste> self(this);
    const Pasteboard::Selection selection =
        mode == QClipboard::Selection ? Pasteboard::Selection::primary : Pasteboard::Selection::clipboard;
    // The callback can outlive this object, hence the guarded pointer. It carries the number
    // asked, by which import() recognises an outdated answer.
    pasteboard.loadForPaste(selection, types, [self, asked](const QList<Pasteboard::Representation>& forms) {
        // A form that did not come stays unset, which differs from one that came empty.
        Answer answer;
        for (const Pasteboard::Representation& form : forms) {
            if (form.mimeType == Pasteboard::plainTextType) {
                answer.text = QString::fromUtf8(form.data);
            } else if (form.mimeType == Pasteboard::htmlType) {
                answer.html = form.data;
            }
        }
        if (self) {
            self->import(asked, answer);
        }
    });
}

void X11TextPaste::import(quint64 asked, Answer answer) {
    if (asked != generation) {
        return;
    }
    const RichTextPaste::Import importer = RichTextPaste::import();
    // Plain text is the way out when there is no HTML, no importer, or a field that is no longer
    // rich. A destroyed target also ends here, and deliver() discards it.
    if (!answer.html || !importer || kindOf(target) != Kind::richText) {
        deliver(asked, answer.text, {});
        return;
    }
    // Outside HTML never meets Qt's importer unguarded; the import's own limits keep the worker's share short.
    QtConcurrent::run([importer, html = std::move(*answer.html)] {
        // The worker uses only its own copies of the importer and the HTML and touches no member.
        return importer(html);
    }).then(this, [this, asked, text = std::move(answer.text)](const RichTextPaste::Insertion& insertion) {
        // Given this object as context, the continuation runs on its thread, where the field's
        // document may be edited, and does not run once the object is destroyed.
        deliver(asked, text, insertion);
    });
}

bool X11TextPaste::stillAsked(QObject* field) const {
    // One typed character, a moved caret or a changed selection makes the states differ, and the
    // answer no longer fits.
    if (!hasFocus(field) || kindOf(field) == Kind::none || stateOf(field) != stateAsked) {
        return false;
    }
    if (ownContentAsked) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // Own content is compared by object: new content set meanwhile is another QMimeData, even
        // if its text is equal.
        return clipboard && clipboard->mimeData(modeAsked) == ownContentAsked.data();
    }
    // The primary selection has no change count: a click pastes what it held when the answer was read.
    return modeAsked == QClipboard::Selection || pasteboard.changeCount() == changeCountAsked;
}

void X11TextPaste::deliver(quint64 asked, const std::optional<QString>& text,
                           const RichTextPaste::Insertion& insertion) {
    // A newer paste's wait goes on.
    if (asked != generation) {
        return;
    }
    QObject* field = target;
    // Copied, together with the target, before drop() clears both. The check has to come before it
    // too, as it reads the same members.
    const FieldState state = stateAsked;
    const bool current = field && stillAsked(field);
    drop();
    if (!current || (!insertion && (!text || text->isEmpty()))) {
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // import() passes a line edit no insertion, so the test above has ensured a text. insert()
        // replaces the selection and applies the field's validator and length limit.
        edit->insert(*text);
        return;
    }
    // An insertion needs a field that is still rich and has a document; otherwise the plain text
    // is used.
    QTextDocument* document = insertion && kindOf(field) == Kind::richText ? documentOf(field) : nullptr;
    if (document) {
        QTextCursor cursor(document);
        // stillAsked() found the recorded selection equal to the present one, so both positions
        // exist in the document. Ends 4 and 9 replace five characters; equal ends only insert.
        cursor.setPosition(state.selectionStart);
        cursor.setPosition(state.selectionEnd, QTextCursor::KeepAnchor);
        // One step to undo, as a paste is.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insertion(cursor);
        cursor.endEditBlock();
        return;
    }
    // Needed again, because an insertion lets the first test pass without any text.
    if (!text || text->isEmpty()) {
        return;
    }
    // Committed as an input method commits typed text: it takes the selection's place, and the item reports the edit
    // as the user's.
    QInputMethodEvent commit;
    commit.setCommitString(*text);
    QCoreApplication::sendEvent(field, &commit);
}

void X11TextPaste::drop() {
    // Raising the number is what invalidates answers on their way, since neither the read nor the
    // worker is cancelled. With nothing waiting, the rest has no effect.
    ++generation;
    disconnect(focusWatch);
    target = nullptr;
    ownContentAsked = nullptr;
    stateAsked = {};
}
