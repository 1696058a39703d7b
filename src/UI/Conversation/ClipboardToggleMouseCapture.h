#pragma once

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

// Placed under the conversation window's clipboard toggle: records, at the moment the left mouse
// button goes down on it, whether the Paste Bar counted as shown. The press itself takes the
// keyboard from the bar, which may start hiding before the toggle's action runs. Watches the
// program's windows without consuming anything, and only while the item is in a window.
class ClipboardToggleMouseCapture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    using Presence = std::function<bool()>;

    explicit ClipboardToggleMouseCapture(QQuickItem* parent = nullptr);
    ~ClipboardToggleMouseCapture() override;

    // Whether the Paste Bar counts as shown at a press; set once by the program. Unset: never shown.
    static void setBarPresence(Presence presence);
    static bool barPresented();

    bool isMonitoring() const { return monitoring; }

Q_SIGNALS:
    // true or false for a left press on this item; undefined for any other left press or key press.
    void captured(const QVariant& presented);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void startMonitoring();
    void stopMonitoring();

    bool monitoring = false;
};
