#pragma once

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

class AppMenuCommands;

class QAction;
class QSystemTrayIcon;

// The status item: a tray icon (the program's glyph, or a pause symbol while capture is paused)
// and its menu, built from the shared menu commands. The menu is rebuilt whole on populate(); only
// the open title and the updates item's enabling are refreshed as it opens. Where the desktop has
// no tray the item simply stays unseen.
class StatusItemMenu : public QObject {
    Q_OBJECT
public:
    explicit StatusItemMenu(AppMenuCommands& commands, QObject* parent = nullptr);
    ~StatusItemMenu() override;

    // Puts the icon into the tray.
    void show();
    // Builds a new menu for the current state and gives it to the icon.
    void populate();
    void updateIcon();
    // What the menu re-reads just before it opens. While a modal window (the clip editor, an
    // alert) holds the program, only the entries that need no window of their own stay enabled;
    // they are restored as the menu closes.
    void prepareToOpen();

    QMenu* menu() const { return m_menu; }
    QSystemTrayIcon& trayIcon() const { return *tray; }
    static QIcon pausedIcon();

private:
    void restoreAfterModal();

    AppMenuCommands& commands;
    QSystemTrayIcon* tray;
    QPointer<QMenu> m_menu;
    // The entries disabled for a modal window while the menu is open.
    QList<QPointer<QAction>> heldForModal;
};
