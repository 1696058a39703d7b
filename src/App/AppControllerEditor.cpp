#include "App/EditorHooks.h"

#include "UI/Editor/ClipEditorDialogs.h"
#include "UI/Editor/TextClipEditorController.h"

#include <QApplication>

void setEditorHooks(ClipCommands::Hooks& hooks, QPointer<AppController> controller) {
    hooks.editText = [controller](const ClipItem& item, bool) -> std::optional<ClipCommands::TextEdit> {
        // The desktop has no Writing Tools: the editor opens as from "Edit".
        TextClipEditorController editor(item);
        if (controller) {
            controller->openEditor = &editor;
        }
        return editor.run();
    };
    hooks.editColor = [](const ClipItem& item) { return ClipEditorDialogs::editColor(item); };
    hooks.showUnsupportedEditor = [](const ClipItem& item) { ClipEditorDialogs::showUnsupportedEditor(item); };
}

void AppController::quit() {
    if (openEditor && !openEditor->closeBeforeQuit()) {
        return;
    }
    if (endProgram) {
        endProgram();
    } else {
        QApplication::quit();
    }
}
