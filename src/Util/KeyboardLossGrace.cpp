/*
 * Numbers each loss, and its timer runs the callback only if that number is still the latest.
 */
#include "Util/KeyboardLossGrace.h"

#include <QTimer>

void KeyboardLossGrace::lost(QObject* context, std::function<void()> lasted, int milliseconds) {
    const quint64 loss = ++generation;
    QTimer::singleShot(milliseconds, context, [this, loss, lasted = std::move(lasted)] {
        if (loss == generation) {
            lasted();
        }
    });
}
