#pragma once

#include <QObject>
#include <optional>

// System-wide hot keys. Key codes and modifiers are the stored (macOS virtual key code, Carbon
// mask) values; each implementation maps them to its own keys.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    using Handle = quint64;

    using QObject::QObject;
    ~GlobalHotKeys() override = default;

    // Registers the combination under an identifier; no handle when the system refuses it.
    virtual std::optional<Handle> registerHotKey(quint32 identifier, int keyCode, int modifiers) = 0;
    virtual void unregisterHotKey(Handle handle) = 0;

Q_SIGNALS:
    void pressed(quint32 identifier);
};
