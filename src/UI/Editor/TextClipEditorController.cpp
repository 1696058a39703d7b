/*
 * Runs a clip editor window as a blocking call: run() shows the window and waits in a local event
 * loop until finished() is emitted. save(), cancel() and finishKeepingEdit() are the ways to end
 * it; they set the result, mark the editor done, close the window and emit, in that order. The
 * done flag lets only the first of them take effect. closeBeforeQuit() settles unsaved changes and
 * then ends through the same paths.
 */
#include "UI/Editor/TextClipEditorController.h"

#include "Language/Localization.h"
#include "UI/Editor/ClipEditorDocument.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QEventLoop>
#include <QQuickTextDocument>
#include <QQuickWindow>

TextClipEditorController::TextClipEditorController(const ClipItem& item, QObject* parent)
    : QObject(parent), item(item), m_document(new ClipEditorDocument(this)) {
    SecondaryWindowController::Options options;
    options.source = SecondaryWindowController::moduleUrl(QStringLiteral("UI/Editor/ClipEditorWindow.qml"));
    options.title = title(item.type);
    // Both properties must be in the options before these are moved into the window controller
    // below.
    options.properties.insert(QStringLiteral("editor"), QVariant::fromValue(this));
    options.properties.insert(QStringLiteral("document"), QVariant::fromValue(m_document));
    m_window = new SecondaryWindowController(std::move(options), this);
    // The view hands its text document over while it is made; the content goes into it.
    m_document->load(item);
    // A close request counts as Cancel. When save() closes the window itself, done is already
    // true, so a cancel() arriving from here cannot wipe the result.
    connect(m_window, &SecondaryWindowController::closed, this, &TextClipEditorController::cancel);
    connect(&Localization::shared(), &Localization::languageDidChange, this,
            [this] { m_window->setTitle(title(this->item.type)); });
}

TextClipEditorController::~TextClipEditorController() {
    // The view binds to the document: it goes first.
    delete m_window;
}

QString TextClipEditorController::title(ClipType type) {
    return localized(QStringLiteral("Edit %@")).replace(QStringLiteral("%@"), label(type));
}

std::optional<ClipCommands::TextEdit> TextClipEditorController::run() {
    if (!m_window->window()) {
        return std::nullopt;
    }
    QEventLoop loop;
    connect(this, &TextClipEditorController::finished, &loop, &QEventLoop::quit);
    m_window->present();
    // If the editor ended during present(), finished() has already fired; a quit() sent before
    // exec() has no effect, so entering the loop would wait for a signal that is gone.
    if (!done) {
        loop.exec();
    }
    // Ended from outside: the program is quitting (a logout, a termination signal) and cannot ask.
    if (!done) {
        finishKeepingEdit();
    }
    return result;
}

bool TextClipEditorController::closeBeforeQuit() {
    if (done) {
        return true;
    }
    // A second quit request while the question is still open is refused instead of asking twice.
    if (askingToQuit) {
        return false;
    }
    if (!m_document->isModified()) {
        cancel();
        return true;
    }
    askingToQuit = true;
    const ClipEditorDialogs::QuitAnswer answer =
        quitQuestion ? quitQuestion() : ClipEditorDialogs::askToSaveBeforeQuit();
    askingToQuit = false;
    switch (answer) {
    case ClipEditorDialogs::QuitAnswer::cancel:
        return false;
    case ClipEditorDialogs::QuitAnswer::discard:
        cancel();
        return true;
    case ClipEditorDialogs::QuitAnswer::save:
        break;
    }
    finishKeepingEdit();
    return true;
}

void TextClipEditorController::finishKeepingEdit() {
    if (done) {
        return;
    }
    // A blank text is no edit the editor would save.
    result = m_document->isModified() ? m_document->saveResult() : std::nullopt;
    done = true;
    m_window->close();
    Q_EMIT finished();
}

void TextClipEditorController::save() {
    if (done) {
        return;
    }
    const std::optional<ClipCommands::TextEdit> edit = m_document->saveResult();
    if (!edit) {
        return;
    }
    // The result and done are set before close(), since closing may lead back into cancel().
    result = edit;
    done = true;
    m_window->close();
    Q_EMIT finished();
}

void TextClipEditorController::cancel() {
    if (done) {
        return;
    }
    result.reset();
    done = true;
    m_window->close();
    Q_EMIT finished();
}
