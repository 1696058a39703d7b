/*
 * Runs one decision about the Accessibility permission and the window that asks for it. The timer,
 * the program becoming active, present() and the primary button all refresh the state; a change to
 * granted comes back as a signal and ends in choose(true). Both buttons and the window's own close
 * meet in windowClosed(), which stops the timer and calls onClose. Two flags keep that single:
 * resolved says a choice was taken, closedOnce that the closing work has run. The texts are
 * computed on each read, so changed() is enough to redraw them.
 */
#include "UI/Guides/PastePermissionGuideController.h"

#include "Language/Localization.h"
#include "Settings/Model/Settings.h"
#include "UI/Guides/PastePermissionGuideState.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QGuiApplication>

const QString PastePermissionGuideController::windowTitleKey = LOCALIZABLE("Quillfen · Paste Permission");

PastePermissionGuideController::PastePermissionGuideController(PastePermissionGuideState& state, Options options,
                                                               QObject* parent)
    : QObject(parent), state(state), options(std::move(options)) {
    // Runs on a change only: a permission already known as granted when the window is presented
    // leaves it open with "Get Started". The constructor's parameter hides the member, so the
    // lambda needs this->state.
    connect(&state, &PastePermissionGuideState::isGrantedChanged, this, [this] {
        Q_EMIT changed();
        if (this->state.isGranted()) {
            choose(true);
        }
    });
    connect(&state, &PastePermissionGuideState::requestedSettingsChanged, this,
            &PastePermissionGuideController::changed);
    // The window title was handed over as a finished string, so a new language has to be written
    // into it; the texts QML reads follow from changed().
    connect(&Localization::shared(), &Localization::languageDidChange, this, [this] {
        if (m_window) {
            m_window->setTitle(localized(windowTitleKey));
        }
        Q_EMIT changed();
    });
    // Coming back from the system settings gives the new answer at once instead of at the next
    // timer tick.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState == Qt::ApplicationActive) {
            this->state.refresh();
        }
    });
    // Only set up here: present() starts the timer and windowClosed() stops it.
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1000);
    connect(&poll, &QTimer::timeout, &state, &PastePermissionGuideState::refresh);

    if (this->options.makeWindow) {
        SecondaryWindowController::Options window;
        window.source =
            SecondaryWindowController::moduleUrl(QStringLiteral("UI/Guides/PastePermissionGuideWindow.qml"));
        window.title = localized(windowTitleKey);
        window.properties.insert(QStringLiteral("guide"), QVariant::fromValue(this));
        m_window = new SecondaryWindowController(std::move(window), this);
        connect(m_window, &SecondaryWindowController::closed, this, &PastePermissionGuideController::windowClosed);
    }
}

PastePermissionGuideController::~PastePermissionGuideController() {
    // The window's bindings read this object: left to QObject, the window would outlive it by a
    // moment and see `guide` turn null.
    delete m_window.data();
}

void PastePermissionGuideController::present() {
    state.refresh();
    poll.start();
    if (m_window) {
        m_window->present();
    }
}

void PastePermissionGuideController::close() {
    // An open window reports back through its closed signal, which runs windowClosed(). Without an
    // open window the closing work is called directly, so onClose still runs.
    if (m_window && m_window->isOpen()) {
        m_window->close();
    } else {
        windowClosed();
    }
}

void PastePermissionGuideController::primaryAction() {
    // This refresh can already end the guide through isGrantedChanged; the choose(true) below then
    // returns at its first guard.
    state.refresh();
    if (!state.isGranted() && options.openSettings) {
        state.noteSettingsRequested();
        options.openSettings();
    }
    if (state.finish()) {
        choose(true);
    }
}

void PastePermissionGuideController::notNow() {
    choose(false);
}

void PastePermissionGuideController::choose(bool done) {
    if (resolved || closedOnce) {
        return;
    }
    if (!done) {
        // "Not Now" also counts as done, so the guide is not due at the next launch.
        state.markDone();
    } else if (!state.finish()) {
        return;
    }
    // Set before close(), because windowClosed() treats an unresolved close as a dismissal.
    resolved = true;
    close();
}

void PastePermissionGuideController::windowClosed() {
    if (closedOnce) {
        return;
    }
    // Set before dismiss(): its refresh may report a new grant, and the choose(true) that follows
    // must stop at its guard.
    closedOnce = true;
    poll.stop();
    if (!resolved) {
        state.dismiss();
    }
    if (options.onClose) {
        options.onClose();
    }
}

bool PastePermissionGuideController::granted() const {
    return state.isGranted();
}

QString PastePermissionGuideController::title() const {
    return localized(granted() ? QStringLiteral("Direct Paste is Ready") : QStringLiteral("Enable Direct Paste"));
}

QString PastePermissionGuideController::subtitle() const {
    return localized(QStringLiteral("Paste selected content directly into the current app."));
}

QString PastePermissionGuideController::statusLabel() const {
    return localized(granted() ? QStringLiteral("Accessibility Permission Enabled")
                               : QStringLiteral("Accessibility Permission Required"));
}

QString PastePermissionGuideController::statusSymbol() const {
    return granted() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("lock.shield");
}

QString PastePermissionGuideController::statusText() const {
    if (!granted()) {
        return localized(QStringLiteral("Used only to simulate ⌘V. Copying does not require this permission."));
    }
    const Settings& settings = options.settings ? *options.settings : Settings::shared();
    // A negative key code means no hotkey is set, so the other text, which names no key, is used.
    if (settings.hotkeyKeyCode() >= 0) {
        return localized(QStringLiteral("Return to the target app and press %@ to open the bar."))
            .replace(QStringLiteral("%@"), settings.hotkeyDisplay());
    }
    return localized(QStringLiteral("Choose content in Quillfen to paste into your app."));
}

QString PastePermissionGuideController::pathLine() const {
    return localized(QStringLiteral("System Settings → Privacy & Security → Accessibility"));
}

QString PastePermissionGuideController::stepLine() const {
    return localized(QStringLiteral("Find Quillfen and turn on its switch."));
}

bool PastePermissionGuideController::showsHint() const {
    return state.requestedSettings() && !granted();
}

QString PastePermissionGuideController::hintText() const {
    return localized(QStringLiteral("Return after enabling it. The status updates automatically."));
}

QString PastePermissionGuideController::notNowTitle() const {
    return localized(QStringLiteral("Not Now"));
}

QString PastePermissionGuideController::notNowHelp() const {
    return localized(QStringLiteral("Enable Accessibility later. Until then, use ⌘V in the original app."));
}

QString PastePermissionGuideController::primaryTitle() const {
    if (granted()) {
        return localized(QStringLiteral("Get Started"));
    }
    return localized(options.openSettings ? QStringLiteral("Open System Settings") : QStringLiteral("Check Again"));
}
