#include "UI/Windows/QmlEngineSetup.h"

#include "UI/Strip/ClipImageProvider.h"
#include "UI/Windows/AppIconImageProvider.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

namespace QmlEngineSetup {

namespace {

QPointer<QQmlEngine>& engine() {
    static QPointer<QQmlEngine> made;
    return made;
}

} // namespace

void prepare(QQmlEngine& engine) {
    // The Quillfen module's qmldir lives at qrc:/Quillfen/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    ClipImageProvider::install(engine);
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconImageProvider);
}

QQmlEngine& shared() {
    QPointer<QQmlEngine>& made = engine();
    if (!made) {
        // No parent: the application would delete it only after it can no longer stop the engine's threads.
        made = new QQmlEngine;
        prepare(*made);
    }
    return *made;
}

void tearDown() {
    QQmlEngine* made = engine().data();
    if (!made) {
        return;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* view = qobject_cast<QQuickWindow*>(window); view && qmlEngine(view) == made) {
            view->hide();
        }
    }
    // Pictures still being made end now, so the loader holds no request when it stops.
    ClipImageProvider::finishAll();
    delete made;
}

} // namespace QmlEngineSetup
