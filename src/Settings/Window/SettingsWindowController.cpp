/*
 * Runs the settings window by hosting its QML page in a SecondaryWindowController and keeping the
 * selected pane in a SettingsNavigation object. Pane changes made here write the navigation object
 * first and then call refreshLocalizedChrome(), which retitles the window and makes the page read
 * its properties again. Key presses arrive through an event filter on the hosted window, where
 * Escape is offered to the page before it may close the window. A close ends in windowDidClose(),
 * which present() re-arms for the next showing.
 */
#include "Settings/Window/SettingsWindowController.h"

#include "Language/Localization.h"
#include "Settings/Window/ExcludedAppPicker.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Settings/Window/SettingsNavigation.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

SettingsWindowController::SettingsWindowController(SettingsNavigation* navigation, std::function<void()> onClose,
                                                   Workspace* workspace, QObject* parent)
    : QObject(parent), m_navigation(navigation ? navigation : &SettingsNavigation::shared()),
      onClose(std::move(onClose)), workspace(workspace) {
    SecondaryWindowController::Options options;
    options.source = SecondaryWindowController::moduleUrl(QStringLiteral("Settings/Window/SettingsWindow.qml"));
    options.title = title();
    // The page reaches this controller through its "settings" property.
    options.properties.insert(QStringLiteral("settings"), QVariant::fromValue(this));
    options.workspace = workspace;
    host = std::make_unique<SecondaryWindowController>(options);
    connect(host.get(), &SecondaryWindowController::closed, this, &SettingsWindowController::windowDidClose);
    if (QQuickWindow* w = host->window()) {
        w->setFlag(Qt::WindowMinMaxButtonsHint, false);
        // Equal minimum and maximum sizes keep the window at 600 by 520.
        w->setMinimumSize(QSize(width, height));
        w->setMaximumSize(QSize(width, height));
        w->installEventFilter(this);
    }
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            &SettingsWindowController::refreshLocalizedChrome);
    refreshLocalizedChrome();
}

// Defaulted here because the unique_ptr members need the complete ExcludedAppPicker and
// SecondaryWindowController types to delete them.
SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::present(std::optional<SettingsTab> tab) {
    closeNotificationDelivered = false;
    if (tab) {
        m_navigation->setTab(*tab);
    }
    refreshLocalizedChrome();
    host->present();
}

// Has to follow a pane change as well as a language change: the title depends on both, and this
// class does not listen to the navigation object's tabChanged.
void SettingsWindowController::refreshLocalizedChrome() {
    host->setTitle(title());
    Q_EMIT chromeChanged();
}

void SettingsWindowController::selectPane(SettingsTab tab) {
    m_navigation->setTab(tab);
    refreshLocalizedChrome();
}

void SettingsWindowController::selectPaneNamed(const QString& raw) {
    if (const auto tab = SettingsTabs::fromRawValue(raw)) {
        selectPane(*tab);
    }
}

void SettingsWindowController::movePane(int step) {
    m_navigation->setTab(SettingsTabs::moved(m_navigation->tab(), step));
    refreshLocalizedChrome();
}

void SettingsWindowController::close() {
    host->close();
}

void SettingsWindowController::chooseExcludedApps() {
    // Built on first use and then kept, so the picker stays with the settings object that was
    // current at that moment.
    if (!appPicker) {
        appPicker = std::make_unique<ExcludedAppPicker>(SettingsEnvironment::shared().settingsObject(), workspace);
    }
    appPicker->present(host->window());
}

bool SettingsWindowController::handleKey(const QKeyEvent& event) {
    // The keypad flag is dropped so that it cannot defeat the exact no-modifier test for Escape
    // below.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    // Super+Tab belongs to the desktop; Ctrl+Alt+Tab is left alone as well.
    if (tab && (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier))) {
        // Shift+Tab can arrive as Backtab or as Tab with Shift, and both step back: on the first
        // pane, Ctrl+Shift+Tab wraps to the last.
        movePane((modifiers & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab ? -1 : 1);
        return true;
    }
    if (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        close();
        return true;
    }
    return false;
}

// Built anew on each read, so the labels come out in the current language once chromeChanged makes
// the page ask again.
QVariantList SettingsWindowController::panes() const {
    QVariantList list;
    for (const SettingsTab tab : SettingsTabs::allCases()) {
        list.append(QVariantMap{{QStringLiteral("tab"), QVariant::fromValue(tab)},
                                {QStringLiteral("raw"), SettingsTabs::rawValue(tab)},
                                {QStringLiteral("label"), localized(SettingsTabs::labelKey(tab))},
                                {QStringLiteral("symbol"), SettingsTabs::symbol(tab)}});
    }
    return list;
}

QString SettingsWindowController::title() const {
    return localized(SettingsTabs::labelKey(m_navigation->tab()));
}

QString SettingsWindowController::currentPane() const {
    return SettingsTabs::rawValue(m_navigation->tab());
}

bool SettingsWindowController::isOpen() const {
    return host->isOpen();
}

QQuickWindow* SettingsWindowController::window() const {
    return host->window();
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the window is being destroyed it still sends events here, and by then it
    // is no QQuickWindow that host->window() may name.
    if (event->type() == QEvent::KeyPress && !redeliveringKey && watched == host->window()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // When the page took the copy, the original is swallowed here, or one Escape would act
        // twice.
        if (key->key() == Qt::Key_Escape && pageTakesKey(*key)) {
            return true;
        }
        if (handleKey(*key)) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool SettingsWindowController::pageTakesKey(const QKeyEvent& event) {
    // An open menu, list or dialog of the page closes on Escape itself; only an Escape that nothing
    // took closes the window.
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                   event.nativeModifiers(), event.text(), event.isAutoRepeat(), event.count());
    // A new event starts out accepted; without this, an Escape that no item handled would look
    // taken and the window would stay open.
    copy.setAccepted(false);
    // The copy passes through this object's own event filter again; the flag lets it through there
    // instead of offering it to the page endlessly.
    redeliveringKey = true;
    QCoreApplication::sendEvent(host->window(), &copy);
    redeliveringKey = false;
    return copy.isAccepted();
}

void SettingsWindowController::windowDidClose() {
    if (appPicker) {
        appPicker->close();
    }
    // A repeated closed signal within one presentation stops here. The flag is set before the
    // callback runs, so a close triggered from inside onClose does not call it again.
    if (closeNotificationDelivered) {
        return;
    }
    closeNotificationDelivered = true;
    if (onClose) {
        onClose();
    }
}
