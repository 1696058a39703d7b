#pragma once

class QQmlEngine;

// The engines that show the Quillfen module's views.
namespace QmlEngineSetup {

// Gives an engine what every view of the module needs: the module's import path and the image
// providers.
void prepare(QQmlEngine& engine);

// The one engine of the program windows other than the bar: made on first use and prepared.
QQmlEngine& shared();

// Hides the shared engine's windows and deletes the engine, while the application still runs its
// event loop machinery: the engine's loader threads stop only when told so through their event
// queues, which deliver nothing once the application object is being destroyed, and the engine
// waits for them without a limit. The program calls this once, when it ends.
void tearDown();

} // namespace QmlEngineSetup
