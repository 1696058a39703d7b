/*
 * Chooses the share picker: a factory set through setFactory() wins, then the desktop picker on
 * xcb, then the recording one.
 */
#include "Platform/SharePicker.h"

#include "Platform/Offline/RecordingSharePicker.h"
#include "Platform/X11/DesktopSharePicker.h"

#include <QGuiApplication>

namespace {

SharePicker::Factory& factory() {
    static SharePicker::Factory shared;
    return shared;
}

} // namespace

std::unique_ptr<SharePicker> SharePicker::make(const QVariantList& items) {
    if (factory()) {
        return factory()(items);
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return std::make_unique<DesktopSharePicker>(items);
    }
    return std::make_unique<RecordingSharePicker>(items);
}

// An empty function brings back the choice by platform name; pickers already made are not
// affected.
void SharePicker::setFactory(Factory replacement) {
    factory() = std::move(replacement);
}
