#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

// One HTTP exchange with the body capped while it is read, redirects never followed and an idle
// time-out. Error answers keep their (capped) body, since services explain themselves there.
namespace CappedHttp {

struct Result {
    // Absent when no HTTP answer arrived.
    std::optional<int> status;
    QByteArray body;
    QByteArray retryAfter;
    bool tooLarge = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool ok() const {
        return status && *status >= 200 && *status <= 299 && !tooLarge && error == QNetworkReply::NoError;
    }
};

// A network manager without cookies, cache or redirects, owned by `parent`.
QNetworkAccessManager* makeNetwork(QObject* parent);

// `https` anywhere, plain `http` only to this machine.
bool allowedScheme(const QUrl& url);

QCoro::Task<Result> send(QNetworkAccessManager* network, QNetworkRequest request, QByteArray verb, QByteArray body,
                         qint64 cap, std::chrono::milliseconds idleTimeout);

} // namespace CappedHttp
