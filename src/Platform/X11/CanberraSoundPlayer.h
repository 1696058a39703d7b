#pragma once

#include "Platform/SoundPlayer.h"

struct ca_context;

// Event sounds of the freedesktop sound theme through libcanberra. A desktop without a sound
// server plays nothing, silently.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(const QString& name) override;

    // The sound-theme event id for one of the program's sound names; "bell" for any other.
    static QString eventId(const QString& name);

private:
    ca_context* context = nullptr;
};
