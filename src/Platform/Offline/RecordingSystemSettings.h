#pragma once

#include "Platform/SystemSettings.h"

#include <QList>

// Records the panes asked for and answers as scripted.
class RecordingSystemSettings : public SystemSettings {
public:
    bool open(Pane pane) override {
        opened.append(pane);
        return opens;
    }

    QList<Pane> opened;
    bool opens = false;
};
