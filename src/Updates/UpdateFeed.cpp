#include "UpdateFeed.h"

#include "CappedHttp.h"

#include <QXmlStreamReader>
#include <sodium.h>

namespace UpdateFeed {

namespace {

std::optional<UpdateFeedItem> enclosure(const QXmlStreamAttributes& attributes, const QString& title) {
    UpdateFeedItem item;
    item.title = title;
    item.archiveURL = QUrl(attributes.value(QLatin1StringView("url")).toString(), QUrl::StrictMode);
    bool lengthOK = false;
    item.length = attributes.value(QLatin1StringView("length")).toLongLong(&lengthOK);
    item.version = attributes.value(QLatin1StringView("version")).toString().trimmed();
    item.displayVersion = attributes.value(QLatin1StringView("shortVersion")).toString().trimmed();
    if (item.displayVersion.isEmpty()) {
        item.displayVersion = item.version;
    }
    const auto signature = QByteArray::fromBase64Encoding(attributes.value(QLatin1StringView("signature")).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != signatureBytes || !lengthOK || item.length <= 0 ||
        item.length > maximumArchiveBytes || item.version.isEmpty() || !item.archiveURL.isValid() ||
        item.archiveURL.host().isEmpty() || !CappedHttp::allowedScheme(item.archiveURL)) {
        return std::nullopt;
    }
    item.signature = *signature;
    return item;
}

} // namespace

std::optional<QList<UpdateFeedItem>> parse(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QList<UpdateFeedItem> items;
    bool sawRss = false;
    bool inItem = false;
    QString title;
    std::optional<QXmlStreamAttributes> attributes;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (!sawRss && name != QLatin1StringView("rss")) {
                return std::nullopt;
            }
            sawRss = true;
            if (name == QLatin1StringView("item")) {
                inItem = true;
                title.clear();
                attributes.reset();
            } else if (inItem && name == QLatin1StringView("title")) {
                title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (inItem && name == QLatin1StringView("enclosure")) {
                attributes = reader.attributes();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1StringView("item")) {
            inItem = false;
            if (attributes) {
                if (auto item = enclosure(*attributes, title)) {
                    items.append(std::move(*item));
                }
            }
        }
    }
    if (reader.hasError() || !sawRss) {
        return std::nullopt;
    }
    return items;
}

bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    if (signature.size() != signatureBytes || publicKey.size() != publicKeyBytes || sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

int compareVersions(const QString& left, const QString& right) {
    const QStringList a = left.split(QLatin1Char('.'));
    const QStringList b = right.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qlonglong x = i < a.size() ? a[i].toLongLong() : 0;
        const qlonglong y = i < b.size() ? b[i].toLongLong() : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

std::optional<UpdateFeedItem> newest(const QList<UpdateFeedItem>& items, const QString& installed) {
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem& item : items) {
        if (compareVersions(item.version, installed) > 0 &&
            (!best || compareVersions(item.version, best->version) > 0)) {
            best = item;
        }
    }
    return best;
}

QUrl signatureURL(const QUrl& feed) {
    QUrl url = feed;
    url.setPath(feed.path() + QStringLiteral(".sig"));
    return url;
}

} // namespace UpdateFeed
