#pragma once

#include <QLatin1StringView>

namespace ControlsStyle {

// The Qt Quick Controls style every window draws its stock controls in, coloured by the windows' palettes.
// Left alone, Qt takes it from a -style argument, QT_QUICK_CONTROLS_STYLE or a configuration file, else from
// the platform, so a desktop that sets the variable (or a run with another environment) gave sliders, boxes and
// buttons another look.
inline constexpr QLatin1StringView name{"Fusion"};

// Before any QML is loaded.
void use();

} // namespace ControlsStyle
