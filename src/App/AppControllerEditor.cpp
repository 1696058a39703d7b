/*
 * Connects clip commands and rich text pasting to the editors, and ends the program. The text
 * editor runs from a hook and is noted in openEditor, through which quit() asks it to close first.
 */
#include "App/EditorHooks.h"

#include "Platform/RichTextPaste.h"
#include "UI/Editor/ClipEditorDialogs.h"
#include "UI/Editor/TextClipEditorController.h"
#include "Util/FormatConverter.h"
#include "Util/RichText.h"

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

void setRichTextPaste() {
    RichTextPaste::setImport([](const QByteArray& html) -> RichTextPaste::Insertion {
        // The size limit is checked before parsing, so oversized HTML is not loaded. Both that
        // case and a failed parse leave no text and return an empty insertion.
        std::optional<AttributedText> text = FormatConverter::withinLimit(html)
                                                 ? RichText::fromHTML(html, FormatConverter::htmlLoadTimeout)
                                                 : std::nullopt;
        if (!text) {
            return {};
        }
        return [text = std::move(*text)](QTextCursor& cursor) { RichText::insert(text, cursor); };
    });
}

void AppController::quit() {
    // A refusal from the open editor cancels the quit. endProgram, when set, replaces the
    // application's own quit.
    if (openEditor && !openEditor->closeBeforeQuit()) {
        return;
    }
    if (endProgram) {
        endProgram();
    } else {
        QApplication::quit();
    }
}
