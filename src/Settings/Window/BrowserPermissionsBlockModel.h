#pragma once

#include "BrowserLinks/BrowserPermissions.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class BrowserLaunchWatcher;

// The browser-access block of the General pane: one row per browser with its status and button,
// and the paste row, all read from the shared permissions model. Checks again whenever the
// program becomes active and whenever a browser may have started or quit.
class BrowserPermissionsBlockModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Per browser: name, status, allowed, button, buttonEnabled, authorizing.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool pasteGranted READ pasteGranted NOTIFY changed)
    Q_PROPERTY(QString pasteStatus READ pasteStatus NOTIFY changed)
    Q_PROPERTY(bool settingsOpenFailed READ settingsOpenFailed NOTIFY changed)
public:
    explicit BrowserPermissionsBlockModel(QObject* parent = nullptr);
    // With a model and a watcher of its own (tests); null watcher: none.
    BrowserPermissionsBlockModel(BrowserPermissions& permissions, BrowserLaunchWatcher* watcher,
                                 QObject* parent = nullptr);

    QVariantList rows() const;
    bool busy() const { return permissions->isBusy(); }
    bool pasteGranted() const { return permissions->pasteGranted(); }
    QString pasteStatus() const;
    bool settingsOpenFailed() const { return permissions->settingsOpenFailed(); }

    // A browser row's status text and button title.
    QString statusText(LinkBrowser browser) const;
    QString buttonTitle(LinkBrowser browser) const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void authorize(int row);
    Q_INVOKABLE void openPasteSettings();
    Q_INVOKABLE void openAutomationSettings();

Q_SIGNALS:
    void changed();

private:
    void connectModel();

    QPointer<BrowserPermissions> permissions;
};
