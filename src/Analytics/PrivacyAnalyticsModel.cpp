/*
 * Presents the analytics object to QML as properties and passes the switch back to it. It caches
 * nothing: getters ask the object anew, and its change signals are merged into one. Once the
 * object is destroyed the guarded pointer is null, and the getters answer false or empty.
 */
#include "Analytics/PrivacyAnalyticsModel.h"

#include "Analytics/DeviceAnalytics.h"

PrivacyAnalyticsModel::PrivacyAnalyticsModel(QObject* parent)
    : PrivacyAnalyticsModel(DeviceAnalytics::shared(), parent) {}

PrivacyAnalyticsModel::PrivacyAnalyticsModel(DeviceAnalytics& analytics, QObject* parent)
    : QObject(parent), analytics(&analytics) {
    // Any one of the five signals makes QML read all the notifying properties again, which matters
    // because identifier depends on enabled and receiptID on withdrawalPending.
    for (auto signal : {&DeviceAnalytics::enabledChanged, &DeviceAnalytics::storageFailedChanged,
                        &DeviceAnalytics::withdrawalPendingChanged, &DeviceAnalytics::receiptIDChanged,
                        &DeviceAnalytics::identifierChanged}) {
        connect(&analytics, signal, this, &PrivacyAnalyticsModel::changed);
    }
}

bool PrivacyAnalyticsModel::enabled() const {
    return analytics && analytics->enabled();
}

bool PrivacyAnalyticsModel::available() const {
    return analytics && analytics->available();
}

QString PrivacyAnalyticsModel::identifier() const {
    // enabled() also covers the null pointer, so the dereference is reached only with a live
    // object.
    return enabled() ? analytics->identifier() : QString();
}

bool PrivacyAnalyticsModel::storageFailed() const {
    return analytics && analytics->storageFailed();
}

bool PrivacyAnalyticsModel::withdrawalPending() const {
    return analytics && analytics->withdrawalPending();
}

QString PrivacyAnalyticsModel::receiptID() const {
    return analytics && !analytics->withdrawalPending() ? analytics->receiptID() : QString();
}

void PrivacyAnalyticsModel::setEnabled(bool on) {
    if (analytics) {
        analytics->setEnabled(on);
    }
    // A refused switch-on changes nothing, yet the control must show off again.
    Q_EMIT changed();
}

void PrivacyAnalyticsModel::keepAnalyticsOff() {
    setEnabled(false);
}
