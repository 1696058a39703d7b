#pragma once

#include "Language/AppLanguage.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// Why a catalogue was refused. Never shown: the store turns every failure into its status.
enum class PublicConfigurationError {
    invalidData,
    unsupportedSchema,
    missingOrDuplicateRecord,
    olderRevision,
};

struct PublicProduct {
    QString id;
    QString name;
    QString summaryZh;
    QString summaryEn;
    QString url;
    bool enabled = false;
    qint64 sortOrder = 0;

    bool operator==(const PublicProduct&) const = default;

    // Missing summaries read as empty; every other key is required.
    static std::optional<PublicProduct> fromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    QString summary(AppLanguage language) const;
};

// The maker's author text and applications shown on the About page. Lengths are limits in UTF-8 bytes.
struct PublicConfiguration {
    static constexpr qsizetype maximumProducts = 50;

    qint64 schemaVersion = 1;
    qint64 revision = 0;
    QString authorName;
    QString authorBioZh;
    QString authorBioEn;
    QString websiteURL;
    QList<PublicProduct> products;

    bool operator==(const PublicConfiguration&) const = default;

    // All seven keys required; unknown keys ignored.
    static std::optional<PublicConfiguration> fromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    static std::optional<QList<PublicProduct>> productsFromJson(const QJsonValue& json);

    // The first failing check, or none.
    std::optional<PublicConfigurationError> validate() const;

    // An http(s) address with a host and no user part, taken as written; none otherwise.
    static std::optional<QUrl> webURL(const QString& text);
    // Enabled products with a usable address, by sort order then identifier. The program's own
    // names are excluded together.
    QList<PublicProduct> visibleProducts(const QString& excluding) const;
    QString authorBio(AppLanguage language) const;

    // The resource, or the compiled-in fallback when it is missing or invalid. Read once.
    static const PublicConfiguration& bundled();
    static PublicConfiguration fallback();
    // The resource at `path`, validated; none when missing or invalid.
    static std::optional<PublicConfiguration> load(const QString& path);
};

// The Chinese text for the Chinese languages, else the English one; either falls back to the other.
QString pickByLanguage(AppLanguage language, const QString& zh, const QString& en);
