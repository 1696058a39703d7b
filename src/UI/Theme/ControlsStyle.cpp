/*
 * Fixes the Qt Quick Controls style for the whole process.
 */
#include "UI/Theme/ControlsStyle.h"

#include <QQuickStyle>

namespace ControlsStyle {

void use() {
    QQuickStyle::setStyle(name);
}

} // namespace ControlsStyle
