#pragma once

#include "Models/UnicodeText.h"

#include <QString>

// One entry of the Paste Bar's source-application menu.
struct ClipSourceApp {
    QString id; // the application's identifier
    QString name;

    bool operator==(const ClipSourceApp& other) const {
        return UnicodeText::equal(id, other.id) && UnicodeText::equal(name, other.name);
    }
};
