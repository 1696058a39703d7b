#pragma once

#include "Util/FileAccessPrompter.h"

// The prompts as the desktop's modal message box and file dialog.
class FileAccessPromptDialogs : public FileAccessPrompter {
public:
    int runAlert(const Alert& alert) override;
    std::optional<QUrl> runOpenPanel(const OpenPanel& panel) override;
};
