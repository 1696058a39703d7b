#pragma once

#include "Platform/SoundPlayer.h"

#include <QStringList>

// Records the names of the sounds asked for.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const QString& name) override { played.append(name); }

    QStringList played;
};
