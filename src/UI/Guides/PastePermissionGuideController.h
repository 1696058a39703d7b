#pragma once

#include "UI/Windows/SecondaryWindowController.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class PastePermissionGuideState;
class Settings;

// The paste-permission guide window: its texts by state, its buttons, a check every second and
// whenever the program becomes active, and closing itself once the permission is seen granted.
class PastePermissionGuideController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application controller")
    Q_PROPERTY(bool granted READ granted NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString pathLine READ pathLine NOTIFY changed)
    Q_PROPERTY(QString stepLine READ stepLine NOTIFY changed)
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QString notNowTitle READ notNowTitle NOTIFY changed)
    Q_PROPERTY(QString notNowHelp READ notNowHelp NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
public:
    static const QString windowTitleKey;

    struct Options {
        // Called once the window has closed, however it closed.
        std::function<void()> onClose;
        // Sends the user to where the permission is granted; unset where the desktop keeps no such
        // place, and the primary button only checks again.
        std::function<void()> openSettings;
        // Null: the shared settings.
        const Settings* settings = nullptr;
        // False: no window is made (tests of the choices).
        bool makeWindow = true;
    };

    PastePermissionGuideController(PastePermissionGuideState& state, Options options, QObject* parent = nullptr);
    ~PastePermissionGuideController() override;

    // Checks again and brings the window to the front with the keyboard.
    void present();
    // Closes the window as its close button does.
    void close();
    SecondaryWindowController* window() const { return m_window; }
    bool isResolved() const { return resolved; }

    Q_INVOKABLE void primaryAction();
    Q_INVOKABLE void notNow();

    bool granted() const;
    QString title() const;
    QString subtitle() const;
    QString statusLabel() const;
    QString statusSymbol() const;
    QString statusText() const;
    QString pathLine() const;
    QString stepLine() const;
    bool showsHint() const;
    QString hintText() const;
    QString notNowTitle() const;
    QString notNowHelp() const;
    QString primaryTitle() const;

Q_SIGNALS:
    void changed();

private:
    // true: done with the permission granted (stays open while it is not); false: "Not Now".
    void choose(bool done);
    void windowClosed();

    PastePermissionGuideState& state;
    Options options;
    QPointer<SecondaryWindowController> m_window;
    QTimer poll;
    bool resolved = false;
    bool closedOnce = false;
};
