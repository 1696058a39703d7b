#pragma once

#include "Models/ClipItem.h"
#include "Monitor/ClipCommands.h"
#include "UI/Editor/ClipEditorDialogs.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ClipEditorDocument;
class SecondaryWindowController;

// The modal editor of a text, rich-text or link clip: a program window over the bar with the
// formatting toggles, a find row and the statistics line. run() blocks until Save, Cancel or a
// close request and hands back the edit, or none.
class TextClipEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application controller")
public:
    explicit TextClipEditorController(const ClipItem& item, QObject* parent = nullptr);
    ~TextClipEditorController() override;

    // "Edit %@" with the clip kind's label.
    static QString title(ClipType type);

    std::optional<ClipCommands::TextEdit> run();

    ClipEditorDocument& document() const { return *m_document; }
    SecondaryWindowController* window() const { return m_window; }

    // Blank text: nothing happens and the editor stays.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    // The user asked the program to quit: an unsaved edit asks Save, Don't Save or Cancel, as an
    // editor does. True when the editor has closed (keeping the edit after Save); false when the
    // user went back to editing. A program that ends without asking (the session logs out) keeps
    // the edit too: run() then hands it back as if saved.
    bool closeBeforeQuit();
    // Asks the question of closeBeforeQuit(); a message box unless replaced (tests).
    void setQuitQuestion(std::function<ClipEditorDialogs::QuitAnswer()> question) {
        quitQuestion = std::move(question);
    }

Q_SIGNALS:
    void finished();

private:
    // Ends the editor with what the text holds now when it was changed, else with no edit.
    void finishKeepingEdit();

    ClipItem item;
    std::function<ClipEditorDialogs::QuitAnswer()> quitQuestion;
    bool askingToQuit = false;
    ClipEditorDocument* m_document = nullptr;
    SecondaryWindowController* m_window = nullptr;
    std::optional<ClipCommands::TextEdit> result;
    bool done = false;
};
