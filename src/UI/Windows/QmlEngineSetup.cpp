#include "QmlEngineSetup.h"

#include "ClipImageProvider.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace QmlEngineSetup {

void prepare(QQmlEngine& engine) {
    // The Quillfen module's qmldir lives at qrc:/Quillfen/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    ClipImageProvider::install(engine);
}

QQmlEngine& shared() {
    static QPointer<QQmlEngine> engine;
    if (!engine) {
        engine = new QQmlEngine(QCoreApplication::instance());
        prepare(*engine);
    }
    return *engine;
}

} // namespace QmlEngineSetup
