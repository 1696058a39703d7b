/*
 * Creates a window from a QML file of the module in the shared engine and hands it over to the
 * caller.
 */
#include "UI/Windows/ModuleWindow.h"

#include "UI/Windows/QmlEngineSetup.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

QQuickWindow* loadModuleWindow(const QString& pathInModule, const QVariantMap& properties) {
    const QUrl source = SecondaryWindowController::moduleUrl(pathInModule);
    QQmlComponent component(&QmlEngineSetup::shared(), source);
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    // Also catches a root object that is not a window, which is deleted here so it does not leak;
    // deleting null does nothing.
    if (!window) {
        qWarning("window %s did not load: %s", qPrintable(source.toString()), qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    // Keeps the QML garbage collector from deleting a window the caller owns.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}
