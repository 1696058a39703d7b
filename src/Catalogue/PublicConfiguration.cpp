/*
 * Holds the rules of the public catalogue: how it is read from JSON, when it is valid and which
 * products are shown. load() parses a file, converts it with fromJson() and accepts it only if
 * validate() finds no error; the conversion itself checks kinds, not limits, so a caller of
 * fromJson() must validate the result. bundled() gives the program's own copy and falls back to
 * built-in values, so there is always a configuration. visibleProducts() filters and sorts at the
 * time of the call and leaves the stored list as it is.
 */
#include "Catalogue/PublicConfiguration.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The limits in this code count bytes, not characters: a common Chinese character takes 3, so 8192
// bytes hold about 2730 of them.
qsizetype utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// A JSON number holding a whole value within 64 bits; a fraction or a Boolean fails.
std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        return variant.toLongLong();
    }
    const double number = value.toDouble();
    // The range is uneven on purpose of the type: -2^63 fits in 64 bits, 2^63 does not. A value
    // outside it must be refused before the cast, whose result would be undefined.
    if (number != std::floor(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18) {
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<QString> string(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Missing or null reads as empty; another kind fails.
std::optional<QString> optionalString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) {
        return QString();
    }
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

bool hasSpaceOrControl(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
               c.category() == QChar::Separator_Paragraph;
    });
}

// These ids count as one product in visibleProducts(): excluding one of them hides them all.
bool isOwnName(const QString& id) {
    return id == QLatin1StringView("quillfen") || id == QLatin1StringView("selvane") ||
           id == QLatin1StringView("norvash");
}

} // namespace

// An empty text gives way to the other language, so the result is empty only if both are. System
// is not resolved here and takes the English text first.
QString pickByLanguage(AppLanguage language, const QString& zh, const QString& en) {
    const bool chinese = language == AppLanguage::Chinese || language == AppLanguage::TraditionalChinese;
    const QString& first = chinese ? zh : en;
    return first.isEmpty() ? (chinese ? en : zh) : first;
}

std::optional<PublicProduct> PublicProduct::fromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    const auto id = string(object, "id");
    const auto name = string(object, "name");
    const auto url = string(object, "url");
    const auto summaryZh = optionalString(object, "summaryZh");
    const auto summaryEn = optionalString(object, "summaryEn");
    const QJsonValue enabled = object.value(QLatin1StringView("enabled"));
    const auto sortOrder = integer(object.value(QLatin1StringView("sortOrder")));
    // Only the summaries may be missing. Without "enabled" or "sortOrder" the product is refused
    // rather than given a default, and "enabled" must be a real Boolean, not 0 or 1.
    if (!id || !name || !url || !summaryZh || !summaryEn || !enabled.isBool() || !sortOrder) {
        return std::nullopt;
    }
    return PublicProduct{*id, *name, *summaryZh, *summaryEn, *url, enabled.toBool(), *sortOrder};
}

// Writes the same keys that fromJson() reads, so a product survives the round trip; a key renamed
// here must be renamed there.
QJsonObject PublicProduct::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("summaryZh"), summaryZh},
            {QStringLiteral("summaryEn"), summaryEn},
            {QStringLiteral("url"), url},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("sortOrder"), sortOrder}};
}

QString PublicProduct::summary(AppLanguage language) const {
    return pickByLanguage(language, summaryZh, summaryEn);
}

// One bad entry refuses the whole list, so a product is never dropped without notice. An empty
// array is a valid, empty list.
std::optional<QList<PublicProduct>> PublicConfiguration::productsFromJson(const QJsonValue& json) {
    if (!json.isArray()) {
        return std::nullopt;
    }
    QList<PublicProduct> products;
    for (const QJsonValue& entry : json.toArray()) {
        auto product = PublicProduct::fromJson(entry);
        if (!product) {
            return std::nullopt;
        }
        products.append(std::move(*product));
    }
    return products;
}

std::optional<PublicConfiguration> PublicConfiguration::fromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    const auto schema = integer(object.value(QLatin1StringView("schemaVersion")));
    const auto revision = integer(object.value(QLatin1StringView("revision")));
    const auto author = string(object, "authorName");
    const auto bioZh = string(object, "authorBioZh");
    const auto bioEn = string(object, "authorBioEn");
    const auto website = string(object, "websiteURL");
    auto products = productsFromJson(object.value(QLatin1StringView("products")));
    // All the texts must be present here, though they may be empty; toJson() writes them even
    // then. This is stricter than a fetched record, where the two biographies and the website may
    // be missing.
    if (!schema || !revision || !author || !bioZh || !bioEn || !website || !products) {
        return std::nullopt;
    }
    return PublicConfiguration{*schema, *revision, *author, *bioZh, *bioEn, *website, std::move(*products)};
}

QJsonObject PublicConfiguration::toJson() const {
    QJsonArray list;
    for (const PublicProduct& product : products) {
        list.append(product.toJson());
    }
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("revision"), revision},
            {QStringLiteral("authorName"), authorName},
            {QStringLiteral("authorBioZh"), authorBioZh},
            {QStringLiteral("authorBioEn"), authorBioEn},
            {QStringLiteral("websiteURL"), websiteURL},
            {QStringLiteral("products"), list}};
}

// None means valid; a value is the reason for refusal. The schema comes first, because the limits
// below are those of schema 1.
std::optional<PublicConfigurationError> PublicConfiguration::validate() const {
    using Error = PublicConfigurationError;
    if (schemaVersion != 1) {
        return Error::unsupportedSchema;
    }
    // The author's name must hold more than spaces, while the biographies and the website may be
    // empty. A website that is given must pass webURL().
    if (revision < 0 || authorName.trimmed().isEmpty() || utf8Size(authorName) > 256 || utf8Size(authorBioZh) > 8192 ||
        utf8Size(authorBioEn) > 8192 || (!websiteURL.isEmpty() && !webURL(websiteURL)) ||
        products.size() > maximumProducts) {
        return Error::invalidData;
    }
    QSet<QString> ids;
    for (const PublicProduct& product : products) {
        // Ids are compared in composed form, so an accented letter written as one character or as
        // a letter plus a combining accent is the same id. A set smaller than the list means a
        // duplicate.
        ids.insert(product.id.normalized(QString::NormalizationForm_C));
    }
    if (ids.size() != products.size()) {
        return Error::invalidData;
    }
    for (const PublicProduct& product : products) {
        const qsizetype id = utf8Size(product.id);
        const qsizetype name = utf8Size(product.name);
        // Only the length of the product's address is checked: an address that is no web address
        // does not refuse the catalogue, but visibleProducts() leaves that product out.
        if (id < 1 || id > 128 || name < 1 || name > 256 || utf8Size(product.summaryZh) > 4096 ||
            utf8Size(product.summaryEn) > 4096 || utf8Size(product.url) > 2048) {
            return Error::invalidData;
        }
    }
    return std::nullopt;
}

std::optional<QUrl> PublicConfiguration::webURL(const QString& text) {
    // Tested on the raw text before parsing, so the length is bounded and a space or control
    // character is refused rather than left to the URL parser.
    if (text.isEmpty() || utf8Size(text) > 2048 || hasSpaceOrControl(text)) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http")) {
        return std::nullopt;
    }
    // An empty user part ("https://@host") still counts as a user part.
    const QString authority = text.section(QLatin1StringView("//"), 1).section(QLatin1Char('/'), 0, 0);
    // The user part is looked for in the text, between "//" and the next "/": "@host/x" is cut to
    // "@host" and refused, while "host/@name" is cut to "host" and passes.
    if (url.host().isEmpty() || authority.contains(QLatin1Char('@'))) {
        return std::nullopt;
    }
    return url;
}

QList<PublicProduct> PublicConfiguration::visibleProducts(const QString& excluding) const {
    QList<PublicProduct> shown;
    for (const PublicProduct& product : products) {
        // Any other name excludes just the product with exactly that id.
        const bool excluded = isOwnName(excluding) ? isOwnName(product.id) : product.id == excluding;
        if (product.enabled && !excluded && webURL(product.url)) {
            shown.append(product);
        }
    }
    // Lower sortOrder comes first, then the composed id by code point. Plain QString order
    // compares UTF-16 units and would put U+1F600, stored as D83D DE00, before U+FF21. Ids are
    // unique in a validated configuration, so the stable sort matters only for one that was not
    // validated.
    std::stable_sort(shown.begin(), shown.end(), [](const PublicProduct& a, const PublicProduct& b) {
        if (a.sortOrder != b.sortOrder) {
            return a.sortOrder < b.sortOrder;
        }
        const QList<uint> left = a.id.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> right = b.id.normalized(QString::NormalizationForm_C).toUcs4();
        return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
    });
    return shown;
}

QString PublicConfiguration::authorBio(AppLanguage language) const {
    return pickByLanguage(language, authorBioZh, authorBioEn);
}

// Must itself pass validate(), as bundled() uses it unchecked. Revision 0 is below the lowest that
// a fetched record may have, which is 1.
PublicConfiguration PublicConfiguration::fallback() {
    return {1,
            0,
            QStringLiteral("Quillfen"),
            QStringLiteral("简单好用的 Linux 小工具。"),
            QStringLiteral("Simple, useful tools for Linux."),
            QString(),
            {}};
}

std::optional<PublicConfiguration> PublicConfiguration::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    auto configuration = error.error == QJsonParseError::NoError ? fromJson(document.object()) : std::nullopt;
    // validate() returns an error or none, so a value here means failure.
    if (!document.isObject() || !configuration || configuration->validate()) {
        return std::nullopt;
    }
    return configuration;
}

const PublicConfiguration& PublicConfiguration::bundled() {
    // Built once on first use; the reference stays valid for the rest of the program, and an
    // unreadable or invalid resource leads to fallback() instead of an error.
    static const PublicConfiguration value =
        load(QStringLiteral(":/resources/PublicConfiguration.json")).value_or(fallback());
    return value;
}
