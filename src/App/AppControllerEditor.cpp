#include "App/EditorHooks.h"

#include "UI/Editor/ClipEditorDialogs.h"
#include "UI/Editor/TextClipEditorController.h"

void setEditorHooks(ClipCommands::Hooks& hooks) {
    hooks.editText = [](const ClipItem& item, bool) -> std::optional<ClipCommands::TextEdit> {
        // The desktop has no Writing Tools: the editor opens as from "Edit".
        TextClipEditorController editor(item);
        return editor.run();
    };
    hooks.editColor = [](const ClipItem& item) { return ClipEditorDialogs::editColor(item); };
    hooks.showUnsupportedEditor = [](const ClipItem& item) { ClipEditorDialogs::showUnsupportedEditor(item); };
}
