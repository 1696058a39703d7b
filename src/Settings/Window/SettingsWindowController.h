#pragma once

#include "Settings/Window/SettingsTab.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ExcludedAppPicker;
class QKeyEvent;
class QQuickWindow;
class SecondaryWindowController;
class SettingsNavigation;
class Workspace;

// The settings window: one fixed-size program window with a toolbar of the five panes, titled
// with the pane shown. Closing only hides it, so the pane and the page's state survive until the
// next presentation; Ctrl+Tab and Ctrl+Shift+Tab cycle the panes and Escape closes the window.
class SettingsWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(SettingsNavigation* navigation READ navigationObject CONSTANT)
    Q_PROPERTY(QVariantList panes READ panes NOTIFY chromeChanged)
    Q_PROPERTY(QString currentPane READ currentPane NOTIFY chromeChanged)
public:
    static constexpr int width = 600;
    static constexpr int height = 520;

    // Without a navigation object the shared one is used. `onClose` runs once per presentation.
    explicit SettingsWindowController(SettingsNavigation* navigation = nullptr, std::function<void()> onClose = {},
                                      Workspace* workspace = nullptr, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Shows the window in front, on `tab` or on the pane shown last.
    void present(std::optional<SettingsTab> tab = std::nullopt);
    // Window title and toolbar labels in the interface language.
    void refreshLocalizedChrome();
    // A toolbar click.
    void selectPane(SettingsTab tab);
    // The same by raw value; an unknown name does nothing.
    Q_INVOKABLE void selectPaneNamed(const QString& raw);
    // Keyboard cycling by +1 or -1, wrapping around.
    void movePane(int step);
    Q_INVOKABLE void close();
    // "Add App…": the installed applications to exclude, in a window above this one.
    Q_INVOKABLE void chooseExcludedApps();

    // The pane-cycling and Escape keys of the window; true when the key was used.
    bool handleKey(const QKeyEvent& event);

    SettingsNavigation& navigation() const { return *m_navigation; }
    SettingsNavigation* navigationObject() const { return m_navigation; }
    // One entry per pane in toolbar order: raw value, label and symbol.
    QVariantList panes() const;
    QString title() const;
    // The raw value of the pane shown.
    QString currentPane() const;
    bool isOpen() const;
    QQuickWindow* window() const;
    // Null until "Add App…" was first used.
    ExcludedAppPicker* excludedAppPicker() const { return appPicker.get(); }

Q_SIGNALS:
    void chromeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidClose();
    // Hands the key to the page first; true when an item of it took the key.
    bool pageTakesKey(const QKeyEvent& event);

    SettingsNavigation* m_navigation;
    std::function<void()> onClose;
    bool closeNotificationDelivered = false;
    bool redeliveringKey = false;
    Workspace* workspace;
    std::unique_ptr<SecondaryWindowController> host;
    std::unique_ptr<ExcludedAppPicker> appPicker;
};
