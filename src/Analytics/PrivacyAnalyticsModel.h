#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class DeviceAnalytics;

// What the Privacy pane's analytics card shows, read live from the analytics.
class PrivacyAnalyticsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    // The build has an analytics service; without one the switch stays off and cannot be turned on.
    Q_PROPERTY(bool available READ available CONSTANT)
    // The identifier line: only while analytics is on and has an identifier.
    Q_PROPERTY(QString identifier READ identifier NOTIFY changed)
    Q_PROPERTY(bool storageFailed READ storageFailed NOTIFY changed)
    Q_PROPERTY(bool withdrawalPending READ withdrawalPending NOTIFY changed)
    // The receipt line: only when no withdrawal waits; empty otherwise.
    Q_PROPERTY(QString receiptID READ receiptID NOTIFY changed)
public:
    explicit PrivacyAnalyticsModel(QObject* parent = nullptr);
    PrivacyAnalyticsModel(DeviceAnalytics& analytics, QObject* parent = nullptr);

    bool enabled() const;
    bool available() const;
    QString identifier() const;
    bool storageFailed() const;
    bool withdrawalPending() const;
    QString receiptID() const;

    // The toggle; it shows whatever the analytics says afterwards.
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void keepAnalyticsOff();

Q_SIGNALS:
    void changed();

private:
    QPointer<DeviceAnalytics> analytics;
};
