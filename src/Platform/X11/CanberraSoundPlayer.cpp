#include "Platform/X11/CanberraSoundPlayer.h"

#include <canberra.h>

CanberraSoundPlayer::CanberraSoundPlayer() {
    if (ca_context_create(&context) != CA_SUCCESS) {
        context = nullptr;
        return;
    }
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Quillfen", CA_PROP_APPLICATION_ID, "quillfen", nullptr);
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context) {
        ca_context_destroy(context);
    }
}

QString CanberraSoundPlayer::eventId(const QString& name) {
    if (name == QLatin1String("Pop")) {
        return QStringLiteral("message-new-instant");
    }
    if (name == QLatin1String("Tink")) {
        return QStringLiteral("dialog-information");
    }
    return QStringLiteral("bell");
}

void CanberraSoundPlayer::play(const QString& name) {
    if (!context) {
        return;
    }
    const QByteArray id = eventId(name).toUtf8();
    ca_context_play(context, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
}
