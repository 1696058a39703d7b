#include "UI/Windows/SecondaryWindowController.h"

#include "Platform/PlatformServices.h"
#include "Platform/RunningApplication.h"
#include "Platform/Workspace.h"
#include "UI/Windows/QmlEngineSetup.h"
#include "UI/Windows/WindowsAboveBar.h"

#include <QCloseEvent>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QTimer>

namespace {

// The window manager lists a new window as a client only once it has mapped it; until then an
// activation request would name an unknown window.
constexpr int activationAttempts = 40;
constexpr int activationRetryMs = 25;

} // namespace

QUrl SecondaryWindowController::moduleUrl(const QString& pathInModule) {
    return QUrl(QStringLiteral("qrc:/Quillfen/") + pathInModule);
}

SecondaryWindowController::SecondaryWindowController(Options options, QObject* parent)
    : QObject(parent), m_title(options.title), deleteOnClose(options.deleteOnClose), m_workspace(options.workspace) {
    load(options.source, options.properties);
}

SecondaryWindowController::~SecondaryWindowController() {
    delete m_window.data();
}

void SecondaryWindowController::load(const QUrl& source, const QVariantMap& properties) {
    QQmlEngine& engine = QmlEngineSetup::shared();
    QQmlComponent component(&engine, source);
    QObject* object = component.beginCreate(engine.rootContext());
    if (!object) {
        qWarning("window %s did not load: %s", qPrintable(source.toString()), qPrintable(component.errorString()));
        return;
    }
    component.setInitialProperties(object, properties);
    QQmlProperty controllerProperty(object, QStringLiteral("controller"));
    if (controllerProperty.isValid()) {
        controllerProperty.write(QVariant::fromValue(this));
    }
    component.completeCreate();
    m_window = qobject_cast<QQuickWindow*>(object);
    if (!m_window) {
        qWarning("window %s has no Window at its root", qPrintable(source.toString()));
        delete object;
        return;
    }
    QQmlEngine::setObjectOwnership(m_window, QQmlEngine::CppOwnership);
    m_window->setTitle(m_title);
    m_window->installEventFilter(this);
}

void SecondaryWindowController::setTitle(const QString& title) {
    if (m_title == title) {
        return;
    }
    m_title = title;
    if (m_window) {
        m_window->setTitle(title);
    }
    Q_EMIT titleChanged();
}

void SecondaryWindowController::present() {
    if (!m_window) {
        return;
    }
    const bool shown = m_window->isVisible();
    m_window->show();
    if (WindowsAboveBar* above = WindowsAboveBar::installed(); above && shown) {
        // Shown before the bar came up, so under it.
        above->bringAbove(m_window);
    }
    m_window->raise();
    m_window->requestActivate();
    // Many window managers refuse focus to a program in the background; a request as a pager
    // makes (source indication 2) is honoured.
    requestActivation(++activationEpoch, activationAttempts);
    if (!m_open) {
        m_open = true;
        Q_EMIT openChanged();
    }
}

void SecondaryWindowController::requestActivation(int epoch, int attemptsLeft) {
    if (epoch != activationEpoch || !m_window || !m_window->isVisible()) {
        return;
    }
    Workspace* target = workspace();
    RunningApplication application;
    application.windowId = quint32(m_window->winId());
    application.name = m_title;
    if (!target || target->activate(application) || attemptsLeft <= 1) {
        return;
    }
    QTimer::singleShot(activationRetryMs, this,
                       [this, epoch, attemptsLeft] { requestActivation(epoch, attemptsLeft - 1); });
}

void SecondaryWindowController::close() {
    if (!m_open) {
        return;
    }
    ++activationEpoch;
    m_open = false;
    if (m_window) {
        m_window->hide();
    }
    Q_EMIT openChanged();
    Q_EMIT closed();
    if (deleteOnClose) {
        deleteLater();
    }
}

bool SecondaryWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The close button and the window manager hide the window instead of destroying its native
    // window, so it reopens where it was.
    // The type first: m_window may not be read while the window is being destroyed.
    if (event->type() == QEvent::Close && watched == m_window) {
        event->ignore();
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Workspace* SecondaryWindowController::workspace() const {
    return m_workspace ? m_workspace : Platform::services().workspace.get();
}
