#pragma once

#include <QString>
#include <QVariantMap>

class QQuickWindow;

// A Window from a QML file of the module, made in the shared engine with these initial
// properties and owned by the caller; null (with a warning) when it does not load.
QQuickWindow* loadModuleWindow(const QString& pathInModule, const QVariantMap& properties);
