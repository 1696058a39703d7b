/*
 * Builds the application's long-lived parts, wires them to each other and to platform events, and
 * winds them down at exit. The constructor makes only the clipboard monitor and the bar's
 * commands; start() then connects the store, workspace, screens, paste service and hot keys, and
 * last decides what the launch shows. Activations reported by the workspace keep lastActiveApp
 * current, and the monitor reads it back through its environment. Waking and screen changes share
 * one immediate hide of the bar. shutdown() stops pending work before it saves the store.
 */
#include "App/AppController.h"

#include "App/AnalyticsReporting.h"
#include "App/AppBarCommands.h"
#include "App/AppBarKeyContext.h"
#include "App/AppStoreNotices.h"
#include "App/EditorHooks.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Hotkey/HotKeyCenter.h"
#include "Monitor/ClipboardMonitor.h"
#include "Monitor/PasteCommands.h"
#include "Monitor/PasteService.h"
#include "Platform/InfoDictionary.h"
#include "Platform/InstanceChannel.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/SettingsWindowController.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarEventMonitor.h"
#include "UI/Bar/BarKeyHandler.h"
#include "UI/Bar/BarViewModel.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"
#include "UI/Conversation/ConversationWindowController.h"
#include "UI/PrivacySupport/PrivacySupportWindowController.h"
#include "UI/Theme/CopyToastController.h"
#include "UI/Theme/QuillfenAppearance.h"
#include "UI/Theme/Theme.h"
#include "UI/Windows/PinboardTextPrompt.h"
#include "UI/Windows/WindowsAboveBar.h"
#include "Util/LaunchAtLogin.h"

#include "Monitor/ClipCommands.h"
#include "Monitor/PasteQueue.h"
#include "UI/Guides/PastePermissionGuideState.h"
#include "UI/Guides/ShortcutHelpController.h"
#include "UI/Menus/AppMenuCommands.h"
#include "UI/Menus/ClipCardMenu.h"
#include "UI/Menus/StatusItemMenu.h"
#include "UI/PasteQueue/PasteQueueWindowController.h"
#include "UI/Preview/ClipPreviewController.h"
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>

// Made on the first call and held by a plain pointer, so static destruction never runs the
// destructor; the end-of-run work belongs in shutdown().
AppController& AppController::shared() {
    static AppController* instance = new AppController();
    return *instance;
}

AppController::AppController() {
    ClipboardMonitor::Environment environment = ClipboardMonitor::defaultEnvironment();
    // Reads the field at the time of the call, so the monitor sees the latest activation rather
    // than the empty value present at construction.
    environment.lastActiveApp = [this] { return lastActiveApp; };
    monitor = std::make_unique<ClipboardMonitor>(std::move(environment),
                                                 [](const ClipItem& item) { storeCapturedClip(item); });
    barCommands = std::make_unique<AppBarCommands>(*this);
    BarViewModel::setCommands(barCommands.get());
    Settings::setStatusItemEffect([this](bool visible) { setMenuBarIconVisible(visible); });
    setRichTextPaste();
}

AppController::~AppController() {
    // Cleared only while the registered commands are still this controller's own; a set registered
    // later by someone else stays in place.
    if (BarViewModel::commands() == barCommands.get()) {
        BarViewModel::setCommands(nullptr);
    }
    // The installed effect captures this, so it must be dropped before the object goes.
    Settings::setStatusItemEffect({});
}

CopyToastController& AppController::copyToast() {
    if (!m_copyToast) {
        m_copyToast = std::make_unique<CopyToastController>();
    }
    return *m_copyToast;
}

void AppController::start(const QStringList& arguments) {
    // A second call does nothing. The flag is set before the work begins, so a call made from
    // within start-up returns here too.
    if (started) {
        return;
    }
    started = true;
    demoMode = isDemoLaunch(arguments);
    // An accessory: no window of its own keeps it running or ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    Settings& settings = Settings::shared();
    // Null until this point, which is why shutdown() tests started before it touches the store.
    store = &ClipboardStore::shared();
    storeNotices = std::make_unique<AppStoreNotices>(*store, Platform::services().systemLog.get());
    startAnalytics(demoMode);
    applyAppearance(arguments);

    // The callbacks below are handed to objects this controller does not own. The QPointer turns
    // null when the controller is destroyed, so a late call falls through instead of using a dead
    // object.
    QPointer<AppController> weak(this);
    // A prompt over the bar must not make it hide when the prompt takes the keyboard; afterwards the
    // flag goes back to what it was, not to off.
    TextPrompt::setSuppressAutoHide([weak, saved = std::make_shared<bool>(false)](bool on) {
        if (!weak) {
            return;
        }
        if (on) {
            *saved = weak->manualAutoHideSuppression;
            weak->manualAutoHideSuppression = true;
        } else {
            weak->manualAutoHideSuppression = *saved;
        }
    });
    Workspace& workspace = *Platform::services().workspace;
    connect(&workspace, &Workspace::applicationActivated, this,
            [this](const RunningApplication& application) { appActivated(application); });
    connect(&workspace, &Workspace::didWake, this, [this] { systemDidWake(); });
    listenForScreenChanges();
    keepWindowsAboveBar();
    connect(Platform::services().instanceChannel.get(), &InstanceChannel::reopenRequested, this, [this] { reopen(); });

    // The environment is moved into the service below, so its callbacks must all be set before
    // that.
    PasteService::Environment pasteEnvironment = PasteService::defaultEnvironment();
    pasteEnvironment.showToast = [weak](const QString& message, const QString& symbol, double linger) {
        if (weak) {
            weak->copyToast().show(message, symbol, linger);
        }
    };
    pasteEnvironment.noteBlockedDirectPaste = [weak] {
        if (weak) {
            weak->pasteCommands().noteBlockedDirectPaste();
        }
    };
    setPasteAnalytics(pasteEnvironment);
    PasteService::setShared(std::make_unique<PasteService>(std::move(pasteEnvironment)));
    // Commands made before start would still hold the paste service just replaced.
    m_pasteCommands = makePasteCommands();

    if (!demoMode) {
        monitor->start();
    }

    // Handlers are set before start(), so a press that arrives right after registration already
    // has somewhere to go.
    HotKeyCenter& hotKeys = HotKeyCenter::shared();
    hotKeys.onTrigger = [weak] {
        if (weak) {
            weak->handleClipboardHotkey();
        }
    };
    hotKeys.onBrowserLinks = [weak] {
        if (weak) {
            weak->showBrowserLinks(false);
        }
    };
    hotKeys.start();

    makeMenuCommands();
    setUpConversations();
    setUpPrivacyAndUpdates();
    setMenuBarIconVisible(settings.showMenuBarIcon());
    // Applied again at each launch while the setting is on. When it is off, nothing is changed
    // here.
    if (settings.launchAtLogin()) {
        LaunchAtLogin::set(true);
    }
    if (demoMode) {
        store->seedDemo();
    }
    startPermissionGuide();
    // Runs last and only queues timers, so the guide or the bar opens from the event loop, after
    // start() has returned.
    runFirstLaunchStep();
}

bool AppController::isDemoLaunch(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--demo"));
}

void AppController::runFirstLaunchStep() {
    // A due guide comes first, in the demonstration too: a bar opened over it would paste nothing.
    if (PastePermissionGuideState::shared().shouldPresentOnLaunch()) {
        Settings::shared().setOnboarded(true);
        QTimer::singleShot(600, this, [this] { showPastePermissionGuide(); });
    } else if (demoMode) {
        // Unlike the other two branches, this one leaves the onboarded setting as it was.
        QTimer::singleShot(500, this, [this] { showBar(); });
    } else {
        Settings::shared().setOnboarded(true);
    }
}

void AppController::listenForScreenChanges() {
    // Captures only this, so the screenAdded handler can keep a copy and watch screens plugged in
    // later just like those present now. A connection ends with its QScreen.
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { screenParametersChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        screenParametersChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { screenParametersChanged(); });
}

void AppController::applyAppearance(const QStringList& arguments) {
    // Menus and alerts are Widgets: they take the appearance through the application palette.
    QuillfenAppearances::followWithWidgets(Theme::shared());
    QuillfenAppearances::apply(QuillfenAppearances::current(), false);
    // "--appearance <raw value>" holds for this run only; only the first occurrence counts.
    const qsizetype flag = arguments.indexOf(QStringLiteral("--appearance"));
    // With the flag at index 1 of three arguments, 2 < 3 holds and argument 2 is read. A flag in
    // last place has no value and is ignored, and an unknown value leaves the appearance applied
    // above.
    if (flag >= 0 && flag + 1 < arguments.size()) {
        if (const auto appearance = QuillfenAppearances::fromRawValue(arguments.at(flag + 1))) {
            QuillfenAppearances::apply(*appearance, false);
        }
    }
}

void AppController::shutdown() {
    if (didShutdown) {
        return;
    }
    didShutdown = true;
    // The bar's browser section may still be reading the browsers' session files.
    BrowserShelfModel::shared().end();
    cancelBrowserLinks();
    // A paste still waiting for its target gives up, and a running queue ends.
    PasteService::advancePasteGeneration();
    // No queue object means no queue was ever used, so there is nothing to end.
    if (m_pasteQueue) {
        m_pasteQueue->endPasteQueue();
    }
    // Deletions are forgotten before the save, so what is written is the state without them.
    if (started) {
        store->forgetDeletions();
        store->saveNow();
    }
}

// This program's own activations are ignored; otherwise opening one of its windows would replace
// the application that pastes should go to.
void AppController::appActivated(const RunningApplication& application) {
    if (isQuillfen(application)) {
        return;
    }
    closeBrowserLinksForActivation(application);
    lastActiveApp = application;
    // The browser-page target lasts only while the user stays with it: with pid 410 as target,
    // activating 410 again keeps it, while activating 520 clears it.
    if (browserBarTarget && browserBarTarget->pid != application.pid) {
        browserBarTarget.reset();
    }
}

// Works before a bar was ever made. hideBar() is the counterpart that slides the bar out.
void AppController::hideBarAtOnce() {
    BrowserShelfModel::shared().end();
    if (m_barController) {
        m_barController->forceHide();
    }
    stopKeyMonitor();
}

void AppController::systemDidWake() {
    hideBarAtOnce();
    cancelBrowserLinks();
    const Settings& settings = Settings::shared();
    HotKeyCenter& hotKeys = HotKeyCenter::shared();
    // Both shortcuts are read from the settings at this moment, so what gets registered is the
    // user's present choice.
    hotKeys.registration().reload(BarAIShortcut{settings.hotkeyKeyCode(), settings.hotkeyModifiers()});
    hotKeys.browserRegistration().reload(settings.browserLinksShortcut());
}

void AppController::screenParametersChanged() {
    hideBarAtOnce();
}

void AppController::reopen() {
    // The panel is what the user is working in: a launch meanwhile neither closes it nor opens more.
    if (m_browserLinks && m_browserLinks->model().isPresented()) {
        return;
    }
    Settings& settings = Settings::shared();
    // With the icon shown, a relaunch only ever opens the bar; one that is already up stays up
    // rather than being toggled away.
    if (settings.showMenuBarIcon()) {
        if (!isBarUp()) {
            showBar();
        }
        return;
    }
    // With the status item switched off, launching again is the way back to it and to settings.
    settings.setShowMenuBarIcon(true);
    setMenuBarIconVisible(true);
    // The hook is an optional std::function; when it is empty, only the status item comes back.
    if (const auto& showSettings = menuCommands().hooks().showSettings) {
        showSettings();
    }
}

bool AppController::isQuillfen(const RunningApplication& application) const {
    if (application.pid == QCoreApplication::applicationPid()) {
        return true;
    }
    const QString own = Platform::services().infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
    // Without the empty check, a program lacking an identifier would match any application that
    // also reports none, and those would never become paste targets. The comparison also
    // recognises a second process of this program, whose pid differs.
    return !own.isEmpty() && application.bundleID == own;
}
