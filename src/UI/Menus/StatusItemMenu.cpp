/*
 * Puts the program's icon in the system tray and builds its menu from the shared command actions.
 * AppMenuCommands provides those actions and the menu merely shows them, so enabling changed here
 * is seen wherever else they appear. populate() makes a fresh menu and swaps it in. Opening the
 * menu goes through prepareToOpen(), which disables what cannot work behind a modal window, and
 * closing it through restoreAfterModal(), which enables those entries again.
 */
#include "UI/Menus/StatusItemMenu.h"

#include "Language/Localization.h"
#include "UI/Menus/AppMenuCommands.h"
#include "UI/Menus/ModalExemption.h"
#include "UI/Strip/ClipRelativeDate.h"
#include "UI/Theme/QuillfenAppearance.h"
#include "UI/Theme/SymbolIcons.h"
#include "UI/Theme/Theme.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QSystemTrayIcon>

// The commands are kept by reference and must outlive this object. Their hooks are already read
// during construction, for the icon and the menu; one set later shows at the next updateIcon() or
// populate().
StatusItemMenu::StatusItemMenu(AppMenuCommands& commands, QObject* parent)
    : QObject(parent), commands(commands), tray(new QSystemTrayIcon(this)) {
    // An XEmbed tray shows the icon as a widget of Qt's own, known by the name Qt gives it, and made
    // anew whenever a tray appears; a StatusNotifier tray draws the icon itself and needs nothing.
    new ModalExemption(
        [](const QObject* object) { return object->objectName() == QLatin1String("QSystemTrayIconSys"); }, this);
    // A click opens the menu, as a right click does.
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu) {
            prepareToOpen();
            m_menu->popup(QCursor::pos());
        }
    });
    connect(&commands, &AppMenuCommands::capturePausedChanged, this, [this] { updateIcon(); });
    // The entries take their texts when the menu is built: another language builds it anew.
    connect(&Localization::shared(), &Localization::languageDidChange, this, [this] {
        this->commands.update();
        populate();
    });
    updateIcon();
    populate();
}

// The menu has no parent, since the tray icon is not a widget, so it is deleted by hand, after the
// icon that could open it is hidden.
StatusItemMenu::~StatusItemMenu() {
    tray->hide();
    delete m_menu;
}

void StatusItemMenu::show() {
    tray->show();
}

QIcon StatusItemMenu::pausedIcon() {
    // The glyph has to stand out on the desktop's tray, so its colour follows the system's dark
    // mode.
    const QColor glyph = Theme::shared().isSystemDark() ? QColor(Qt::white) : QColor(Qt::black);
    return SymbolIcons::icon(QStringLiteral("pause.circle"), glyph, 22);
}

void StatusItemMenu::updateIcon() {
    // Without the hook, capture counts as running.
    const bool paused = commands.hooks().isCapturePaused && commands.hooks().isCapturePaused();
    tray->setIcon(paused ? pausedIcon() : QuillfenAppearances::menuIcon());
    tray->setToolTip(QStringLiteral("Quillfen"));
}

void StatusItemMenu::populate() {
    commands.update();
    using Command = AppMenuCommands::Command;
    auto* menu = new QMenu();
    menu->addAction(commands.action(Command::open));
    menu->addAction(commands.action(Command::browserLinks));
    menu->addSeparator();

    const auto& hooks = commands.hooks();
    // The queue and the conversations are read once, while the menu is built; with an empty queue
    // both of its entries are left out.
    if (hooks.pasteQueue && hooks.pasteQueue().count > 0) {
        menu->addAction(commands.action(Command::pasteNext));
        menu->addAction(commands.action(Command::endQueue));
        menu->addSeparator();
    }
    const QList<std::function<void()>> conversations =
        hooks.conversations ? hooks.conversations() : QList<std::function<void()>>{};
    if (!conversations.isEmpty()) {
        QMenu* submenu = menu->addMenu(localized(QStringLiteral("AI Conversations")));
        const QLocale locale(ClipRelativeDate::localeID());
        for (qsizetype i = 0; i < conversations.size(); ++i) {
            QString title = localized(QStringLiteral("Conversation %d"));
            // Numbers start at one, in the locale's own digits: index 0 gives "Conversation 1" in
            // English.
            title.replace(QLatin1String("%d"), locale.toString(qlonglong(i + 1)));
            QAction* entry = submenu->addAction(title);
            // The activator is copied, because the list ends with this function while the entry
            // lives on.
            connect(entry, &QAction::triggered, this, [activate = conversations.at(i)] { activate(); });
        }
        menu->addSeparator();
    }
    menu->addAction(commands.action(Command::settings));
    menu->addAction(commands.action(Command::checkForUpdates));
    menu->addAction(commands.action(Command::togglePause));
    menu->addAction(commands.action(Command::clearHistory));
    menu->addSeparator();
    menu->addAction(commands.action(Command::about));
    menu->addAction(commands.action(Command::quit));
    // Also covers the openings that do not come from the click handler.
    connect(menu, &QMenu::aboutToShow, this, [this] { prepareToOpen(); });
    connect(menu, &QMenu::aboutToHide, this, [this] { restoreAfterModal(); });

    // The tray gets the new menu before the old one goes, so it is not left with a deleted one.
    // deleteLater() waits for the event loop, in case the old menu is still in use. The command
    // actions survive, as a menu does not own existing actions added to it.
    tray->setContextMenu(menu);
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
}

void StatusItemMenu::prepareToOpen() {
    commands.updateBeforeStatusMenuOpens();
    if (!m_menu || !QGuiApplication::modalWindow()) {
        return;
    }
    // Anything that opens or steers a window would land behind the modal one, unusable.
    using Command = AppMenuCommands::Command;
    const QList<QAction*> workWhenModal{commands.action(Command::quit), commands.action(Command::togglePause)};
    // Entries already disabled are not held, so restoring leaves them disabled. The conversations
    // submenu counts as one entry here and is blocked as a whole.
    for (QAction* entry : m_menu->actions()) {
        if (!entry->isSeparator() && entry->isEnabled() && !workWhenModal.contains(entry)) {
            entry->setEnabled(false);
            heldForModal.append(entry);
        }
    }
}

// Without this the shared actions would stay disabled in the other menus and for their key
// equivalents. The list is emptied as it is taken, and an entry deleted along with a replaced menu
// reads as null and is skipped.
void StatusItemMenu::restoreAfterModal() {
    for (const QPointer<QAction>& entry : std::exchange(heldForModal, {})) {
        if (entry) {
            entry->setEnabled(true);
        }
    }
}
