#pragma once

#include <QString>
#include <optional>

// Where the program keeps its data.
namespace DataFolders {

// True when the process was started with "--demo".
bool isDemoMode();
// True when APP_SANDBOX_CONTAINER_ID is set.
bool isSandboxed();
// $XDG_DATA_HOME/Norvash, or $XDG_DATA_HOME/Quillfen-Demo in demo mode. Not created here.
QString localBase();
// The same before the application object exists, for a process started with "--demo" or not.
QString localBase(bool demo);
// "Norvash" inside the folder a file-sync service keeps in step (QUILLFEN_SYNC_FOLDER); absent when
// sandboxed, in demo mode, unset, or the sync folder itself does not exist.
std::optional<QString> syncBase();
bool syncAvailable();

} // namespace DataFolders
