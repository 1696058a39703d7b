#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class PasteQueueSession;
class Settings;

// What the paste-queue window shows of the running queue and what its buttons do. Follows the
// queue, the Paste Bar shortcut and the interface language. Main thread only.
class PasteQueueViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the paste-queue window's controller")
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString currentText READ currentText NOTIFY changed)
    // Empty while the Paste Bar shortcut is not set.
    Q_PROPERTY(QString shortcutHint READ shortcutHint NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    // Reverse, Skip and Paste Next.
    Q_PROPERTY(bool canAdvance READ canAdvance NOTIFY changed)
public:
    struct Hooks {
        std::function<void()> pasteNext;
        std::function<void()> endQueue;
        std::function<void()> rebuildStatusMenu;
    };

    PasteQueueViewModel(PasteQueueSession& queue, const Settings& settings, Hooks hooks, QObject* parent = nullptr);

    QString progressText() const;
    QString currentText() const;
    QString shortcutHint() const;
    bool canGoBack() const;
    bool canAdvance() const;

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void reverse();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void pasteNext();
    Q_INVOKABLE void endQueue();

Q_SIGNALS:
    void changed();

private:
    PasteQueueSession& queue;
    const Settings& settings;
    Hooks hooks;
};
