/*
 * Builds the JSON POST requests for events and withdrawals and judges from status and body whether
 * the answer counts as accepted. Hosts and project key come from the deployment's configuration;
 * both builders go through jsonPost, which picks the scheme and serialises the body. An answer is
 * tested by the rule for its request kind, on a thread pool when it comes through judge. Nothing
 * here sends a request or keeps state.
 */
#include "Analytics/DeviceAnalyticsRequests.h"

#include "Platform/DeploymentKeys.h"
#include "Platform/InfoDictionary.h"
#include "Util/BrandConfiguration.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A missing value, one that is not a string and one of blanks only all give an empty string, which
// canCapture and canWithdraw read as not configured.
QString deploymentValue(const InfoDictionary& info, QLatin1StringView key) {
    const auto value = BrandConfiguration::value(QString(key), info.dictionary());
    return value && value->typeId() == QMetaType::QString ? value->toString().trimmed() : QString();
}

bool isLoopback(const QString& host) {
    const QUrl parsed(QStringLiteral("//") + host);
    const QString name = parsed.host();
    // A name that is no IP address gives a null QHostAddress, which is not loopback, so only the
    // literal localhost passes by name.
    return name == QLatin1String("localhost") || QHostAddress(name).isLoopback();
}

// Host and path are simply joined, so the path must begin with a slash and the host must not end
// with one.
AnalyticsRequest jsonPost(AnalyticsRequest::Kind kind, const QString& host, const QString& path,
                          const QJsonObject& body) {
    AnalyticsRequest request;
    request.kind = kind;
    request.url = QUrl(AnalyticsEndpoints::origin(host) + path);
    request.headers.emplaceBack("Content-Type", "application/json");
    // QJsonObject keeps its keys sorted, at every level.
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

} // namespace

AnalyticsEndpoints AnalyticsEndpoints::from(const InfoDictionary& info) {
    return {deploymentValue(info, DeploymentKeys::analyticsHost),
            deploymentValue(info, DeploymentKeys::analyticsProjectKey),
            deploymentValue(info, DeploymentKeys::privacyServiceHost)};
}

QString AnalyticsEndpoints::origin(const QString& host) {
    return (isLoopback(host) ? QStringLiteral("http://") : QStringLiteral("https://")) + host;
}

namespace DeviceAnalyticsRequests {

// The identifier is a parameter because a queued event does not store one; sendEvents passes the
// one fixed for its pass.
AnalyticsRequest capture(const DeviceAnalyticsState::QueuedEvent& queued, const QString& identifier,
                         const QString& token, const QString& captureHost) {
    // An event without metadata is reported as a test with unknown version, so it does not mix
    // with real usage figures.
    const DeviceAnalyticsState::Metadata metadata = queued.metadata.value_or(DeviceAnalyticsState::Metadata{
        QStringLiteral("unknown"), QStringLiteral("unknown"), QStringLiteral("unknown"), 0, true});
    // The insert id is the event's own id and stays the same when the event is sent again, which
    // lets the service recognise a repeat. The last two entries tell it to build no person profile
    // and derive no location.
    QJsonObject properties{
        {QStringLiteral("channel"), metadata.channel},      {QStringLiteral("version"), metadata.version},
        {QStringLiteral("build"), metadata.build},          {QStringLiteral("os_major"), metadata.osMajor},
        {QStringLiteral("is_test"), metadata.isTest},       {QStringLiteral("$insert_id"), queued.id},
        {QStringLiteral("$process_person_profile"), false}, {QStringLiteral("$geoip_disable"), true}};
    // Absent values are left out of the object instead of being sent as null.
    if (queued.flow) {
        properties.insert(QStringLiteral("flow"), *queued.flow);
    }
    if (queued.operationID) {
        properties.insert(QStringLiteral("operation_id"), *queued.operationID);
    }
    if (queued.result) {
        properties.insert(QStringLiteral("result"), *queued.result);
    }
    if (queued.diagnostic) {
        properties.insert(QStringLiteral("diagnostic_area"), Diagnostics::rawValue(queued.diagnostic->area));
        properties.insert(QStringLiteral("error_code"), Diagnostics::rawValue(queued.diagnostic->code));
    }
    // The Z in the format below is literal text, so the time must be in UTC first; otherwise local
    // time would be labelled as UTC. Fractions of a second are dropped.
    const QDateTime time = queued.timestamp.toDateTime().toTimeZone(QTimeZone::utc());
    const QJsonObject body{{QStringLiteral("api_key"), token},
                           {QStringLiteral("event"), queued.name},
                           {QStringLiteral("distinct_id"), identifier},
                           {QStringLiteral("timestamp"), time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))},
                           {QStringLiteral("properties"), properties}};
    return jsonPost(AnalyticsRequest::Kind::capture, captureHost, capturePath, body);
}

AnalyticsRequest withdrawal(const DeviceAnalyticsState::Withdrawal& withdrawal, const QString& privacyServiceHost) {
    const QJsonObject body{{QStringLiteral("request_id"), withdrawal.requestID},
                           {QStringLiteral("distinct_id"), withdrawal.identifier}};
    AnalyticsRequest request = jsonPost(AnalyticsRequest::Kind::withdrawal, privacyServiceHost, withdrawalPath, body);
    // Built by the same function as the request URL, so scheme, host and port agree in both.
    request.headers.emplaceBack("Origin", AnalyticsEndpoints::origin(privacyServiceHost).toUtf8());
    return request;
}

// Status 200 alone is not enough: the body must be an object that confirms the event, otherwise
// the event stays queued.
bool captureAccepted(int status, const QByteArray& body) {
    if (status != 200) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue answer = object.value(QStringLiteral("status"));
    // Accepts the number 1 or the exact text Ok; the text "1" or a lower-case ok fails.
    const bool ok = (answer.isDouble() && answer.toDouble() == 1.0) || answer == QJsonValue(QStringLiteral("Ok"));
    if (!ok) {
        return false;
    }
    // A confirmed answer can still name quotas that were exceeded. A missing key or an empty array
    // passes; an array with an entry, null or any other type is a rejection.
    const QJsonValue quota = object.value(QStringLiteral("quota_limited"));
    return quota.isUndefined() || (quota.isArray() && quota.toArray().isEmpty());
}

// Needs exactly 202 with the status text received. Another success code such as 200 leaves the
// withdrawal pending.
bool withdrawalAccepted(int status, const QByteArray& body) {
    if (status != 202) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() &&
           document.object().value(QStringLiteral("status")) == QJsonValue(QStringLiteral("received"));
}

bool accepted(AnalyticsRequest::Kind kind, int status, const QByteArray& body) {
    return kind == AnalyticsRequest::Kind::capture ? captureAccepted(status, body) : withdrawalAccepted(status, body);
}

QFuture<bool> judge(QThreadPool& pool, AnalyticsRequest::Kind kind, int status, QByteArray body) {
    // Everything is captured by value and the body is moved in, so the task does not depend on the
    // caller's variables.
    return QtConcurrent::run(&pool, [kind, status, body = std::move(body)] { return accepted(kind, status, body); });
}

} // namespace DeviceAnalyticsRequests
