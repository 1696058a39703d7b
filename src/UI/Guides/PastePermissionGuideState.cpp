/*
 * Keeps the last known answer to the permission check and stores in the user defaults that the
 * guide is done. refresh() is where a later answer replaces the first one, and the launch check,
 * finish() and dismiss() all go through it before they decide. The shared instance and the
 * show-guide action live in function-local statics, so both can be replaced at run time.
 */
#include "UI/Guides/PastePermissionGuideState.h"

#include "Platform/AccessibilityTrust.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"

#include <QQmlEngine>

namespace {

PastePermissionGuideState*& sharedSlot() {
    static PastePermissionGuideState* instance = nullptr;
    return instance;
}

std::function<void()>& showGuideAction() {
    static std::function<void()> action;
    return action;
}

} // namespace

PastePermissionGuideState::PastePermissionGuideState(std::shared_ptr<UserDefaults> defaults,
                                                     std::function<bool()> checkPermission, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), checkPermission(std::move(checkPermission)) {
    // An empty check function counts as not granted, here and in refresh().
    m_isGranted = this->checkPermission && this->checkPermission();
}

PastePermissionGuideState& PastePermissionGuideState::shared() {
    PastePermissionGuideState*& instance = sharedSlot();
    if (!instance) {
        instance = new PastePermissionGuideState(Platform::services().userDefaults, [] {
            const auto& trust = Platform::services().accessibilityTrust;
            return trust && trust->isTrusted(false);
        });
    }
    return *instance;
}

void PastePermissionGuideState::setShared(std::unique_ptr<PastePermissionGuideState> replacement) {
    // References handed out earlier by shared() end here. A null replacement leaves the slot
    // empty, and the next shared() call makes a new default instance.
    delete sharedSlot();
    sharedSlot() = replacement.release();
}

PastePermissionGuideState* PastePermissionGuideState::create(QQmlEngine*, QJSEngine*) {
    PastePermissionGuideState* state = &shared();
    // Without this the QML engine could take ownership of the singleton and delete an object that
    // C++ code still uses.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

void PastePermissionGuideState::setShowGuideAction(std::function<void()> action) {
    showGuideAction() = std::move(action);
}

void PastePermissionGuideState::showGuide() {
    if (const auto& action = showGuideAction()) {
        action();
    }
}

void PastePermissionGuideState::refresh() {
    const bool granted = checkPermission && checkPermission();
    if (granted != m_isGranted) {
        // Stored before the signal, since observers read isGranted() while handling it.
        m_isGranted = granted;
        Q_EMIT isGrantedChanged();
    }
}

bool PastePermissionGuideState::shouldPresentOnLaunch() {
    refresh();
    if (m_isGranted) {
        markDone();
        return false;
    }
    // A missing value reads as 0 and is due; markDone() stores 1, which is not.
    return m_defaults->integerOr(progressKey, 0) < 1;
}

bool PastePermissionGuideState::finish() {
    refresh();
    if (m_isGranted) {
        markDone();
    }
    return m_isGranted;
}

void PastePermissionGuideState::dismiss() {
    refresh();
    markDone();
}

void PastePermissionGuideState::markDone() {
    m_defaults->setValue(progressKey, 1);
}

void PastePermissionGuideState::noteSettingsRequested() {
    if (!m_requestedSettings) {
        m_requestedSettings = true;
        Q_EMIT requestedSettingsChanged();
    }
}
