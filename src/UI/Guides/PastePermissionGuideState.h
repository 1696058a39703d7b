#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;
class UserDefaults;

// Whether direct paste may post keystrokes, whether the user was already sent to the desktop's
// settings by the guide, and whether the guide is done (a user-defaults value). One instance is
// shared by the guide window and the bar's hint; the settings window keeps its own state.
class PastePermissionGuideState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY isGrantedChanged)
    Q_PROPERTY(bool requestedSettings READ requestedSettings NOTIFY requestedSettingsChanged)
public:
    // Integer; below 1 (or missing) the guide is still due at launch, 1 means done.
    static constexpr QLatin1StringView progressKey{"pastePermissionGuideVersion"};

    PastePermissionGuideState(std::shared_ptr<UserDefaults> defaults, std::function<bool()> checkPermission,
                              QObject* parent = nullptr);

    // Made on first use over the platform's user defaults and its check that never prompts.
    static PastePermissionGuideState& shared();
    static void setShared(std::unique_ptr<PastePermissionGuideState> replacement);
    static PastePermissionGuideState* create(QQmlEngine*, QJSEngine*);
    // What the bar hint's "Enable Paste" runs; the application controller sets it.
    static void setShowGuideAction(std::function<void()> action);

    bool isGranted() const { return m_isGranted; }
    bool requestedSettings() const { return m_requestedSettings; }

    // Asks again; observers hear only of a changed answer.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void showGuide();
    // Refreshes; granted marks the guide done and answers false, else whether it is still due.
    bool shouldPresentOnLaunch();
    // Refreshes; granted marks the guide done. Whether it is granted.
    bool finish();
    // Refreshes and marks the guide done whatever the answer.
    void dismiss();
    // Marks the guide done without asking.
    void markDone();
    void noteSettingsRequested();

    UserDefaults& defaults() const { return *m_defaults; }

Q_SIGNALS:
    void isGrantedChanged();
    void requestedSettingsChanged();

private:
    std::shared_ptr<UserDefaults> m_defaults;
    std::function<bool()> checkPermission;
    bool m_isGranted = false;
    bool m_requestedSettings = false;
};
