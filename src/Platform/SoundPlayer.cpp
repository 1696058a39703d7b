/*
 * Holds one process-wide player, chosen by Qt platform when first asked for.
 */
#include "Platform/SoundPlayer.h"

#include "Platform/Offline/RecordingSoundPlayer.h"
#include "Platform/X11/CanberraSoundPlayer.h"

#include <QGuiApplication>

namespace {

std::shared_ptr<SoundPlayer>& current() {
    static std::shared_ptr<SoundPlayer> player;
    return player;
}

} // namespace

SoundPlayer& SoundPlayer::shared() {
    auto& player = current();
    // An empty player passed to setShared() brings the code here again, so the next call makes the
    // platform's default.
    if (!player) {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            player = std::make_shared<CanberraSoundPlayer>();
        } else {
            player = std::make_shared<RecordingSoundPlayer>();
        }
    }
    return *player;
}

void SoundPlayer::setShared(std::shared_ptr<SoundPlayer> player) {
    current() = std::move(player);
}
