#pragma once

#include "Models/ClipItem.h"

#include <QString>
#include <memory>

class FileAccessPrompter;
class FileAccessStore;

// Makes sure a file clip's documents can be used, asking the user to point at a file again when its
// saved access no longer works. Modal; main thread only.
namespace FileAccessPrompt {

// True when the clip may be used now; clips other than file clips always may.
bool ensure(const ClipItem& item);
// True when access to the file the string names was restored through the open panel.
bool reselect(const QString& fileURLString);

bool ensure(const ClipItem& item, FileAccessStore& store, FileAccessPrompter& prompter);
bool reselect(const QString& fileURLString, FileAccessStore& store, FileAccessPrompter& prompter);

// The dialogs the shared operations use: the desktop's unless replaced (tests).
FileAccessPrompter& prompter();
void setPrompter(std::shared_ptr<FileAccessPrompter> replacement);

} // namespace FileAccessPrompt
