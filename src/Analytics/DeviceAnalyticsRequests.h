#pragma once

#include "Analytics/DeviceAnalyticsState.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

class InfoDictionary;
class QThreadPool;

// One request to the capture service or to the privacy service, as it is sent.
struct AnalyticsRequest {
    // Decides which acceptance test judges the answer, whatever the hosts.
    enum class Kind { capture, withdrawal };

    Kind kind = Kind::capture;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static constexpr int timeoutMs = 10'000;
};

// Where analytics goes: values each deployment supplies; none of them in the default build.
struct AnalyticsEndpoints {
    // Host names, optionally with a port ("eu.example.com", "127.0.0.1:8080").
    QString captureHost;
    QString projectKey;
    QString privacyServiceHost;

    static AnalyticsEndpoints from(const InfoDictionary& info);

    bool canCapture() const { return !captureHost.isEmpty() && !projectKey.isEmpty(); }
    bool canWithdraw() const { return !privacyServiceHost.isEmpty(); }
    // https, or plain http for a loopback host only.
    static QString origin(const QString& host);
};

namespace DeviceAnalyticsRequests {

inline const QString capturePath = QStringLiteral("/i/v0/e/");
inline const QString withdrawalPath = QStringLiteral("/api/privacy/withdrawals");

// One event as the capture body: compact JSON with sorted keys, the day left out.
AnalyticsRequest capture(const DeviceAnalyticsState::QueuedEvent& queued, const QString& identifier,
                         const QString& token, const QString& captureHost);
AnalyticsRequest withdrawal(const DeviceAnalyticsState::Withdrawal& withdrawal, const QString& privacyServiceHost);

bool captureAccepted(int status, const QByteArray& body);
bool withdrawalAccepted(int status, const QByteArray& body);
bool accepted(AnalyticsRequest::Kind kind, int status, const QByteArray& body);
// accepted() on `pool`: an answer may be megabytes of JSON, which the interface thread neither reads nor frees.
QFuture<bool> judge(QThreadPool& pool, AnalyticsRequest::Kind kind, int status, QByteArray body);

} // namespace DeviceAnalyticsRequests
