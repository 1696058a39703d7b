/*
 * Fetches the one public catalogue record from the cloud web service and turns it into a checked
 * PublicConfiguration. PublicCloudSettings::fromInfo() builds the settings from deployment values,
 * or gives none when a required one is unusable. fetch() posts the query page by page under one
 * deadline, has the bodies parsed on a worker thread, counts the records and passes a sole record
 * to fromRecord(). A failure has one of two forms: a catalogue error made by failed(), or no error
 * but perhaps a retry hint, when the request or the service itself failed.
 */
#include "Catalogue/PublicCloudClient.h"

#include "Platform/DeploymentKeys.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Util/BrandConfiguration.h"
#include "Util/CappedHttp.h"

#include <QCoro/QCoroFuture>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace {

const QString recordType = QStringLiteral("PublicAppConfig");
const QString configKey = QStringLiteral("public-catalog-v1");
// One record is expected, but two are asked for: with a limit of one, a duplicate could not be
// told from a sole record.
constexpr int recordsWanted = 2;

// An empty string or a value of another kind counts as not set, so fromInfo() has a single case to
// handle.
std::optional<QString> text(const QVariantMap& info, QLatin1StringView key) {
    const auto value = BrandConfiguration::value(key, info);
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty()) {
        return std::nullopt;
    }
    return value->toString();
}

PublicFetchResult failed(PublicConfigurationError error) {
    return {std::nullopt, {error, std::nullopt}};
}

// The service's retry hint: the number its error object gives as "retryAfter", else the
// Retry-After header in seconds. A negative or non-finite number asks for nothing.
std::optional<double> retryHint(const QJsonValue& value, const QByteArray& header) {
    const auto usable = [](double seconds) { return std::isfinite(seconds) && seconds >= 0; };
    if (value.isDouble() && usable(value.toDouble())) {
        return value.toDouble();
    }
    bool ok = false;
    // Only the number form of the header is understood: "120" gives 120 seconds, a date gives
    // none. The parser also accepts "inf" and "nan", which usable() then refuses.
    const double seconds = header.trimmed().toDouble(&ok);
    return ok && usable(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

// A field's value as sent, or undefined when the record lacks it.
QJsonValue field(const QJsonObject& fields, const char* name) {
    // An entry that is not an object reads as lacking too. The difference between undefined and
    // null matters to fromRecord(), which accepts a missing optional field but not a null one.
    const QJsonValue entry = fields.value(QLatin1StringView(name));
    return entry.isObject() ? entry.toObject().value(QLatin1StringView("value")) : QJsonValue(QJsonValue::Undefined);
}

std::optional<qint64> integerField(const QJsonObject& fields, const char* name) {
    const QJsonValue value = field(fields, name);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QVariant variant = value.toVariant();
    // A number held as an integer is taken directly, because a double is exact only up to 2^53 and
    // would round a larger revision.
    if (variant.typeId() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    const double number = value.toDouble();
    // The bound is 2^63, the first value beyond qint64, where the cast below would be undefined. A
    // fraction such as 2.5 fails the floor test.
    if (number != std::floor(number) || std::abs(number) >= 9.2233720368547758e18) {
        return std::nullopt;
    }
    return qint64(number);
}

// One answer of the query endpoint, read off the interface thread, where the document is also
// freed: a service may send a megabyte of tiny records. Only the first record is kept, the one a
// fetch can use; the rest are counted.
struct Page {
    bool hasRecords = false;
    qsizetype count = 0;
    std::optional<QJsonObject> first;
    // A record that is the service's error ends the fetch.
    bool serverError = false;
    // That record's retry hint, else the answer's.
    QJsonValue retryAfter;
    QJsonValue marker;
};

Page readPage(const QByteArray& body) {
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const QJsonValue list = reply.value(QLatin1StringView("records"));
    Page page{list.isArray(),
              0,
              std::nullopt,
              false,
              reply.value(QLatin1StringView("retryAfter")),
              reply.value(QLatin1StringView("continuationMarker"))};
    for (const QJsonValue& entry : list.toArray()) {
        QJsonObject record = entry.toObject();
        // The service can report an error as an entry among the records. Reading stops there, and
        // that entry's hint replaces the answer's even if it has none; it is not counted as a
        // record.
        if (record.contains(QLatin1StringView("serverErrorCode"))) {
            page.serverError = true;
            page.retryAfter = record.value(QLatin1StringView("retryAfter"));
            break;
        }
        // The count is tested before it is raised, so only the first record is moved into the page
        // and the others are just counted.
        if (page.count++ == 0) {
            page.first = std::move(record);
        }
    }
    return page;
}

// Made outside the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<Page> readOffThread(const QByteArray& body) {
    // The body is captured by value, so the task holds its own reference to the bytes and does not
    // depend on the caller's.
    return QtConcurrent::run([body] { return readPage(body); });
}

} // namespace

QString PublicCloudSettings::identity() const {
    // The token and the service address are not part of the identity: changing either leaves it
    // the same, while another container or environment gives a new one.
    return containerIdentifier + QLatin1Char('|') + environment + QLatin1Char('|') + configKey;
}

std::optional<PublicCloudSettings> PublicCloudSettings::fromInfo(const QVariantMap& info) {
    // At least two dotted parts must follow the prefix: "iCloud.com.example" passes,
    // "iCloud.example" does not. The allowed characters include no slash, so the container stays
    // one segment of the path in queryURL(), and \z refuses a trailing line break that $ would let
    // through.
    static const QRegularExpression pattern(QStringLiteral("\\AiCloud\\.[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+\\z"));
    const auto container = text(info, DeploymentKeys::publicConfigContainer);
    const auto environment = text(info, DeploymentKeys::publicConfigEnvironment);
    const auto token = text(info, DeploymentKeys::publicConfigToken);
    if (!container || !environment || !token || !pattern.match(*container).hasMatch() ||
        (*environment != QLatin1StringView("Development") && *environment != QLatin1StringView("Production"))) {
        return std::nullopt;
    }
    QUrl service(QStringLiteral("https://api.apple-cloudkit.com"));
    // Left unset, the address above stays. A custom address that is set but unusable gives no
    // settings at all, rather than quietly turning to the default service.
    if (const auto custom = text(info, DeploymentKeys::publicConfigService)) {
        service = QUrl(*custom, QUrl::StrictMode);
        if (!service.isValid() || service.host().isEmpty() || !CappedHttp::allowedScheme(service)) {
            return std::nullopt;
        }
    }
    return PublicCloudSettings{*container, *environment, *token, service};
}

std::optional<PublicCloudSettings> PublicCloudSettings::current() {
    // Without an information dictionary there are no settings, the same result as for an
    // incomplete deployment.
    const auto& info = Platform::services().infoDictionary;
    return info ? fromInfo(info->dictionary()) : std::nullopt;
}

QUrl PublicCloudClient::queryURL() const {
    QUrl url = settings.serviceURL;
    QString path = url.path();
    // The root may have a path of its own, which is kept: "/proxy" and "/proxy/" both lead to
    // "/proxy/database/1/...". The environment is lowercased only here, since fromInfo() accepts
    // just the capitalised names.
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    url.setPath(path + QStringLiteral("database/1/%1/%2/public/records/query")
                           .arg(settings.containerIdentifier, settings.environment.toLower()));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ckAPIToken"), settings.apiToken);
    url.setQuery(query);
    return url;
}

// The client and the network object must outlive the returned task: both are used again after a
// suspension, when a second page is asked for.
QCoro::Task<PublicFetchResult> PublicCloudClient::fetch(CappedHttp::Network* network,
                                                        std::chrono::milliseconds deadline) const {
    using Error = PublicConfigurationError;
    // Started once before the loop, so a second page gets only the time that the first one left.
    const QDeadlineTimer whole(deadline);
    std::optional<QJsonObject> record;
    qsizetype found = 0;
    QJsonValue marker;
    for (int pages = 1;; ++pages) {
        // The limit shrinks by what was found: 2 on the first page, 1 after one record. It cannot
        // reach 0, as the loop ends once two are found.
        QJsonObject body{
            {QStringLiteral("zoneID"), QJsonObject{{QStringLiteral("zoneName"), QStringLiteral("_defaultZone")}}},
            {QStringLiteral("resultsLimit"), recordsWanted - int(found)},
            {QStringLiteral("desiredKeys"),
             QJsonArray{QStringLiteral("configKey"), QStringLiteral("schemaVersion"), QStringLiteral("revision"),
                        QStringLiteral("authorName"), QStringLiteral("authorBioZh"), QStringLiteral("authorBioEn"),
                        QStringLiteral("websiteURL"), QStringLiteral("productsJSON")}},
            {QStringLiteral("query"),
             QJsonObject{
                 {QStringLiteral("recordType"), recordType},
                 {QStringLiteral("filterBy"),
                  QJsonArray{QJsonObject{{QStringLiteral("comparator"), QStringLiteral("EQUALS")},
                                         {QStringLiteral("fieldName"), QStringLiteral("configKey")},
                                         {QStringLiteral("fieldValue"),
                                          QJsonObject{{QStringLiteral("value"), configKey},
                                                      {QStringLiteral("type"), QStringLiteral("STRING")}}}}}}}}};
        if (marker.isString()) {
            body.insert(QStringLiteral("continuationMarker"), marker);
        }
        QNetworkRequest request(queryURL());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // The rest of the deadline is cut to whole milliseconds and may be 0 by now; the lower
        // bound of 1 keeps the limit positive.
        const auto left =
            std::max(std::chrono::duration_cast<std::chrono::milliseconds>(whole.remainingTimeAsDuration()),
                     std::chrono::milliseconds(1));
        const CappedHttp::Result answer =
            co_await CappedHttp::send(network, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                                      maximumResponseBytes, std::chrono::seconds(30), left);
        // The body is read before the status is looked at, because a failed answer may carry its
        // retry hint there.
        QFuture<Page> reading = readOffThread(answer.body);
        const Page page = co_await reading;
        if (!answer.ok()) {
            co_return PublicFetchResult{std::nullopt, {std::nullopt, retryHint(page.retryAfter, answer.retryAfter)}};
        }
        if (!page.hasRecords) {
            co_return failed(Error::invalidData);
        }
        // This error comes inside a successful answer, so only the hint of the failing entry
        // counts and the header is not consulted.
        if (page.serverError) {
            co_return PublicFetchResult{std::nullopt, {std::nullopt, retryHint(page.retryAfter, {})}};
        }
        found += page.count;
        if (!record) {
            record = page.first;
        }
        marker = page.marker;
        // A sole record with a marker needs a second page: if that page is empty and has no
        // marker, found stays 1 and the fetch succeeds; if it brings another record, found is 2
        // and the record is refused as a duplicate below.
        if (!marker.isString() || found >= recordsWanted) {
            break;
        }
        // A service that pages on without giving anything (an empty page, the same marker again)
        // would otherwise be asked as fast as it answers, for as long as the program runs.
        if (page.count == 0 || pages >= recordsWanted) {
            co_return failed(Error::invalidData);
        }
    }
    if (found != 1 || !record) {
        co_return failed(Error::missingOrDuplicateRecord);
    }
    co_return fromRecord(*record);
}

// Checks the record again instead of relying on the query's filter, and measures the product text
// in bytes before parsing it. Every refusal goes through failed(), so it carries no retry hint.
PublicFetchResult PublicCloudClient::fromRecord(const QJsonObject& record) {
    using Error = PublicConfigurationError;
    const QJsonObject fields = record.value(QLatin1StringView("fields")).toObject();
    if (record.value(QLatin1StringView("recordType")).toString() != recordType ||
        field(fields, "configKey") != QJsonValue(configKey) || !field(fields, "authorName").isString() ||
        !field(fields, "productsJSON").isString() ||
        field(fields, "productsJSON").toString().toUtf8().size() > maximumProductsBytes) {
        return failed(Error::invalidData);
    }
    const auto schema = integerField(fields, "schemaVersion");
    if (!schema) {
        return failed(Error::invalidData);
    }
    // Tested before the remaining fields, so a record of a newer schema is reported as unsupported
    // even if its other fields have changed.
    if (*schema != 1) {
        return failed(Error::unsupportedSchema);
    }
    const auto revision = integerField(fields, "revision");
    // Stricter than validate(), which allows 0: that is the revision of the built-in fallback(),
    // and a fetched record must be above it.
    if (!revision || *revision < 1) {
        return failed(Error::invalidData);
    }
    // The entries are used by position below (0 Chinese text, 1 English text, 2 website), so the
    // order of the names in the loop must not change. A missing field adds an empty string.
    QStringList optional;
    for (const char* name : {"authorBioZh", "authorBioEn", "websiteURL"}) {
        const QJsonValue value = field(fields, name);
        if (!value.isUndefined() && !value.isString()) {
            return failed(Error::invalidData);
        }
        optional.append(value.toString());
    }
    const QJsonDocument products = QJsonDocument::fromJson(field(fields, "productsJSON").toString().toUtf8());
    // The products arrive as JSON text inside a string field. Text that does not parse to an array
    // becomes a null value, which productsFromJson() refuses; "[]" is accepted as an empty list.
    auto list = PublicConfiguration::productsFromJson(products.isArray() ? QJsonValue(products.array()) : QJsonValue());
    if (!list) {
        return failed(Error::invalidData);
    }
    PublicConfiguration configuration{
        1, *revision, field(fields, "authorName").toString(), optional[0], optional[1], optional[2], std::move(*list)};
    if (const auto error = configuration.validate()) {
        return failed(*error);
    }
    return {std::move(configuration), {}};
}
