#pragma once

#include "Settings/Model/BarAIShortcut.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class Settings;

// The rules of one shortcut recorder: what it shows, which combination it takes for its target
// and why it refuses one. While recording it grabs the keyboard of its window, since the window
// manager's and the program's own global grabs would otherwise take the keys, and it lets go on
// every stop.
class ShortcutRecorderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Target target READ target WRITE setTarget NOTIFY shortcutChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY displayChanged)
    Q_PROPERTY(bool isSet READ isSet NOTIFY shortcutChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY displayChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY displayChanged)
    Q_PROPERTY(QString restoreTip READ restoreTip NOTIFY displayChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY shortcutChanged)
public:
    enum class Target { activation, askAI, browserLinks };
    Q_ENUM(Target)

    explicit ShortcutRecorderModel(QObject* parent = nullptr);
    ~ShortcutRecorderModel() override;

    Target target() const { return m_target; }
    void setTarget(Target target);
    bool isRecording() const { return !window.isNull(); }
    QString displayText() const;
    bool isSet() const { return shortcut().isSet(); }
    // The English key of the last refusal, shown looked up.
    QString message() const;
    QString messageKey() const { return m_message; }
    bool canRestore() const;
    bool canClear() const;
    QString restoreTip() const;
    QString accessibleName() const;
    int beeps() const { return m_beeps; }

    BarAIShortcut shortcut() const;
    static BarAIShortcut defaultShortcut(Target target);
    // Another shortcut already holds this target's default.
    bool defaultConflicts() const;

    // A click on the field: starts recording in `window`, or stops it.
    Q_INVOKABLE void toggle(QQuickWindow* window);
    void start(QQuickWindow* window);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void restoreDefault();
    Q_INVOKABLE void clearShortcut();

    // One key press while recording; true when the recorder used it and nobody else may.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);

Q_SIGNALS:
    void recordingChanged();
    void displayChanged();
    void shortcutChanged();
    void messageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void consider(const BarAIShortcut& candidate);
    bool write(const BarAIShortcut& value);
    void refuse(const QString& message);
    void setMessage(const QString& message);

    Settings& settings;
    Target m_target = Target::activation;
    QPointer<QQuickWindow> window;
    QString m_message;
    int m_beeps = 0;
};
