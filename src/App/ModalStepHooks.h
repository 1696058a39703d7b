#pragma once

#include "App/AppController.h"
#include "Util/FileAccessPrompt.h"
#include "Util/FileAccessStore.h"

#include <QPointer>

// What every command object asks of the controller around a modal step: the manual auto-hide flag
// it sets and restores, the prompt for a file clip's files and, where it takes one, the lease on them.
template <typename Hooks> void setModalStepHooks(Hooks& hooks, QPointer<AppController> weak) {
    hooks.isAutoHideSuppressed = [weak] { return weak && weak->manualAutoHideSuppression; };
    hooks.setManualAutoHideSuppression = [weak](bool on) {
        if (weak) {
            weak->manualAutoHideSuppression = on;
        }
    };
    hooks.ensureFileAccess = [](const ClipItem& item) { return FileAccessPrompt::ensure(item); };
    if constexpr (requires { hooks.beginFileAccess; }) {
        hooks.beginFileAccess = [](const QStringList& urls) { return FileAccessStore::shared().beginAccess(urls); };
    }
}
