#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QSystemTrayIcon;
class QMenu;

// Application-wide controller: start-up, shutdown and the pieces that live for the whole run.
class AppController : public QObject {
    Q_OBJECT
public:
    static AppController& shared();
    ~AppController() override;

    // Runs the start-up sequence once the event loop is about to run.
    void start(const QStringList& arguments);
    // The normal shutdown path: called once when the application is about to quit.
    void shutdown();

    void setMenuBarIconVisible(bool visible);
    bool isMenuBarIconVisible() const { return statusItem != nullptr; }

    bool isDemoMode() const { return demoMode; }

private:
    AppController();

    bool demoMode = false;
    bool didShutdown = false;
    bool started = false;
    QSystemTrayIcon* statusItem = nullptr;
    std::unique_ptr<QMenu> statusMenu;
};
