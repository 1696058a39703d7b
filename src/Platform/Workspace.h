#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <optional>

// The running desktop: installed applications (identified by desktop-file id) and, later, the
// active and running applications.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // Path of the application's .desktop file, when installed.
    virtual std::optional<QString> applicationPath(const QString& bundleID) const = 0;
    // The application's display name, when installed.
    virtual std::optional<QString> applicationName(const QString& bundleID) const = 0;
    // Icon of the application whose .desktop file is at path.
    virtual QIcon iconForFile(const QString& path) const = 0;
};
