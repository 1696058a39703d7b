#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The paste-permission section of the settings: whether direct paste may post keystrokes, whether
// the last press of its button failed to open the desktop's settings, and the texts and parts the
// section shows for that. Its own state, independent of the guide's.
class PastePermissionSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY changed)
    Q_PROPERTY(bool settingsOpenFailed READ settingsOpenFailed NOTIFY changed)
    Q_PROPERTY(bool canOpenSettings READ canOpenSettings CONSTANT)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY changed)
    Q_PROPERTY(QString statusDescription READ statusDescription NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool showsLowerPart READ showsLowerPart NOTIFY changed)
    Q_PROPERTY(bool showsSteps READ showsSteps NOTIFY changed)
    Q_PROPERTY(bool showsDisclosure READ showsDisclosure NOTIFY changed)
public:
    struct Operations {
        std::function<bool()> checkPermission;
        // Asks the desktop for the permission, with its prompt where it has one.
        std::function<void()> requestPermission;
        // Opens where the permission is granted; true when it opened. Unset where the desktop
        // keeps no such place: the button then only checks again.
        std::function<bool()> openSettings;
    };

    // The platform's operations.
    explicit PastePermissionSettingsState(QObject* parent = nullptr);
    PastePermissionSettingsState(Operations operations, QObject* parent = nullptr);

    static Operations platformOperations();

    bool isGranted() const { return m_isGranted; }
    bool settingsOpenFailed() const { return m_settingsOpenFailed; }
    bool canOpenSettings() const { return bool(operations.openSettings); }

    // Asks again; observers hear only of a change.
    Q_INVOKABLE void refresh();
    // The section's button.
    Q_INVOKABLE void openSystemSettings();

    QString statusLabel() const;
    QString statusSymbol() const;
    QString statusDescription() const;
    QString buttonTitle() const;
    // The divider and the path line: while missing, or after a failed opening.
    bool showsLowerPart() const { return !m_isGranted || m_settingsOpenFailed; }
    bool showsSteps() const { return !m_isGranted; }
    // "Quillfen is not listed?" only where there is a list to be missing from.
    bool showsDisclosure() const { return !m_isGranted && canOpenSettings(); }

Q_SIGNALS:
    void changed();
    // The permission turned from missing to granted.
    void becameGranted();

private:
    Operations operations;
    bool m_isGranted = false;
    bool m_settingsOpenFailed = false;
};
