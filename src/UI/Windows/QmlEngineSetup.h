#pragma once

class QQmlEngine;

// The engines that show the Quillfen module's views.
namespace QmlEngineSetup {

// Gives an engine what every view of the module needs: the module's import path and the image
// providers.
void prepare(QQmlEngine& engine);

// The one engine of the program windows other than the bar: made on first use, prepared, and
// deleted with the application.
QQmlEngine& shared();

} // namespace QmlEngineSetup
