#pragma once

#include "Language/AppLanguage.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct PrivacyPolicySection {
    QString id;
    QString title;
    QStringList paragraphs;

    bool operator==(const PrivacyPolicySection&) const = default;
};

struct PrivacyPolicyDocument {
    QString languageName;
    QString title;
    QString description;
    QStringList lead;
    QString updatedLabel;
    QString sourceVersion;
    QMap<QString, QString> navigation;
    QList<PrivacyPolicySection> sections;

    bool operator==(const PrivacyPolicyDocument&) const = default;
};

// The privacy policy in the nine interface languages, checked as a whole: one failed check in one
// language means no catalogue at all. Every text is plain text.
struct PrivacyPolicyCatalog {
    qint64 schemaVersion = 0;
    QString policyVersion;
    QString sourceLocale;
    QString supportEmail;
    QHash<QString, PrivacyPolicyDocument> locales;

    // Decoded and checked; none on any failure.
    static std::optional<PrivacyPolicyCatalog> fromJson(const QByteArray& json);
    static std::optional<PrivacyPolicyCatalog> load(const QString& path);
    // The resource, read once on first use.
    static const std::optional<PrivacyPolicyCatalog>& bundled();

    // "System" stands for the resolved language. No fallback to another language.
    std::optional<PrivacyPolicyDocument> document(AppLanguage language) const;

    // The policy page of the maker's site below `siteRoot` (which ends in "/").
    static QUrl onlineURL(AppLanguage language, const QUrl& siteRoot);

private:
    bool validate() const;
};
