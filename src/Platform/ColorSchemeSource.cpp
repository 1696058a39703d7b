/*
 * Chooses the colour scheme source by Qt platform name, which is empty until the application
 * object exists, giving the scripted source.
 */
#include "Platform/ColorSchemeSource.h"

#include "Platform/Offline/ScriptedColorSchemeSource.h"
#include "Platform/X11/PortalColorSchemeSource.h"

#include <QGuiApplication>

std::shared_ptr<ColorSchemeSource> ColorSchemeSource::makeDefault() {
    if (QGuiApplication::platformName() == QLatin1StringView("xcb")) {
        return std::make_shared<PortalColorSchemeSource>();
    }
    return std::make_shared<ScriptedColorSchemeSource>();
}
