#pragma once

#include <QString>
#include <memory>

// Short event sounds ("Pop" after a paste writes the clipboard, "Tink" after a copy).
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& name) = 0;

    // The desktop's event sounds on the xcb platform, a recorder elsewhere; made on first use.
    static SoundPlayer& shared();
    // Replaces the shared player (tests).
    static void setShared(std::shared_ptr<SoundPlayer> player);
};
