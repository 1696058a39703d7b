/*
 * Turns the JSON of the privacy policy into one document per language and refuses the whole
 * catalogue if a check fails. load() reads a file and hands its bytes to fromJson(), which decodes
 * the locales with decodeDocument() and then calls validate(). Decoding looks at the kinds of the
 * values; validate() and documentPasses() look at their content, with the source locale as the
 * measure for the structure of the others. document() and onlineURL() resolve the language in the
 * same way, so the text and the page address agree.
 */
#include "Catalogue/PrivacyPolicyCatalog.h"

#include "Language/Localization.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace {

// Compared as a list in documentPasses(), so the order is fixed too: the same ten ids with two
// swapped fail. A new section needs its id here, at the place it has in the documents.
const QStringList sectionIDs{QStringLiteral("local"),         QStringLiteral("ai"),      QStringLiteral("control"),
                             QStringLiteral("sync"),          QStringLiteral("website"), QStringLiteral("basis"),
                             QStringLiteral("international"), QStringLiteral("rights"),  QStringLiteral("security"),
                             QStringLiteral("contact")};
// Compared as a set, because order means nothing here: a missing label fails the catalogue, and so
// does an extra one.
const QSet<QString> navigationFields{QStringLiteral("skip"),     QStringLiteral("home"),    QStringLiteral("product"),
                                     QStringLiteral("privacy"),  QStringLiteral("support"), QStringLiteral("contents"),
                                     QStringLiteral("language"), QStringLiteral("footer")};

// System is not a key of the locales, since validate() leaves it out of the expected codes, so it
// must be replaced before a lookup.
AppLanguage resolved(AppLanguage language) {
    return language == AppLanguage::System ? Localization::shared().resolvedLanguage() : language;
}

// A missing key and a value of another kind both give none, which keeps an empty string distinct
// from an absent one.
std::optional<QString> string(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// One entry of another kind fails the whole list, as skipping it would change the paragraph count.
// An empty array passes here; documentPasses() refuses it.
std::optional<QStringList> strings(const QJsonValue& value) {
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString()) {
            return std::nullopt;
        }
        list.append(entry.toString());
    }
    return list;
}

std::optional<PrivacyPolicyDocument> decodeDocument(const QJsonValue& json) {
    const QJsonObject object = json.toObject();
    const auto languageName = string(object, "languageName");
    const auto title = string(object, "title");
    const auto description = string(object, "description");
    const auto lead = strings(object.value(QLatin1StringView("lead")));
    const auto updatedLabel = string(object, "updatedLabel");
    const auto sourceVersion = string(object, "sourceVersion");
    const QJsonValue navigation = object.value(QLatin1StringView("navigation"));
    const QJsonValue sections = object.value(QLatin1StringView("sections"));
    // toObject() gives an empty object for any other kind of value, so the lookups above can run
    // before the kind of the value itself is tested.
    if (!json.isObject() || !languageName || !title || !description || !lead || !updatedLabel || !sourceVersion ||
        !navigation.isObject() || !sections.isArray()) {
        return std::nullopt;
    }
    PrivacyPolicyDocument document{*languageName, *title, *description, *lead, *updatedLabel, *sourceVersion, {}, {}};
    const QJsonObject labels = navigation.toObject();
    // Labels are taken under whatever key they have; documentPasses() compares the keys with
    // navigationFields.
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        if (!it.value().isString()) {
            return std::nullopt;
        }
        document.navigation.insert(it.key(), it.value().toString());
    }
    for (const QJsonValue& entry : sections.toArray()) {
        const QJsonObject section = entry.toObject();
        const auto id = string(section, "id");
        const auto heading = string(section, "title");
        const auto paragraphs = strings(section.value(QLatin1StringView("paragraphs")));
        if (!entry.isObject() || !id || !heading || !paragraphs) {
            return std::nullopt;
        }
        document.sections.append({*id, *heading, *paragraphs});
    }
    return document;
}

// The paragraph counts, lead first and then the sections in order: a lead of 2 with sections of 3
// and 1 gives {2, 3, 1}. Equal lists mean that no translation has lost, added or split a
// paragraph.
QList<qsizetype> shape(const PrivacyPolicyDocument& document) {
    QList<qsizetype> counts{document.lead.size()};
    for (const PrivacyPolicySection& section : document.sections) {
        counts.append(section.paragraphs.size());
    }
    return counts;
}

// Not blank, and no start of a tag, a comment or a closing tag.
bool plainText(const QString& text) {
    // Spaces after the bracket are skipped, so "a < b" is refused as well as "<b>", while "3 < 5"
    // passes because a digit cannot start a tag.
    static const QRegularExpression markup(QStringLiteral("<\\s*(?:[a-zA-Z!/])"));
    return !text.trimmed().isEmpty() && !markup.match(text).hasMatch();
}

bool documentPasses(const PrivacyPolicyDocument& document, const QString& policyVersion,
                    const QList<qsizetype>& sourceShape) {
    QStringList ids;
    QStringList texts{document.languageName, document.title, document.description, document.updatedLabel};
    texts += document.lead;
    for (const PrivacyPolicySection& section : document.sections) {
        ids.append(section.id);
        if (section.paragraphs.isEmpty()) {
            return false;
        }
        texts.append(section.title);
        texts += section.paragraphs;
    }
    texts += document.navigation.values();
    const QStringList keys = document.navigation.keys();
    // A document must carry the catalogue's own policyVersion, so raising the version refuses the
    // catalogue until every translation has been raised with it. Ids and versions are not in
    // texts, as they are compared with exact values here.
    return document.sourceVersion == policyVersion && !document.lead.isEmpty() && ids == sectionIDs &&
           QSet<QString>(keys.cbegin(), keys.cend()) == navigationFields && shape(document) == sourceShape &&
           std::all_of(texts.cbegin(), texts.cend(), plainText);
}

} // namespace

bool PrivacyPolicyCatalog::validate() const {
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    QSet<QString> codes;
    for (AppLanguage language : AppLanguages::allCases()) {
        if (language != AppLanguage::System) {
            codes.insert(AppLanguages::rawValue(language));
        }
    }
    const QList<QString> keys = locales.keys();
    // Set equality works both ways: a language without a document fails, and so does a document
    // under a code that is not an interface language.
    if (schemaVersion != 1 || QSet<QString>(keys.cbegin(), keys.cend()) != codes) {
        return false;
    }
    // Canonical dates only: the text must come back unchanged from the date it names.
    const QDate date = QDate::fromString(policyVersion, QStringLiteral("yyyy-MM-dd"));
    // The source locale must be known to exist before its shape is taken below: value() would give
    // an empty document for a missing key.
    if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != policyVersion ||
        !address.match(supportEmail).hasMatch() || !locales.contains(sourceLocale)) {
        return false;
    }
    const QList<qsizetype> sourceShape = shape(locales.value(sourceLocale));
    return std::all_of(locales.cbegin(), locales.cend(), [&](const PrivacyPolicyDocument& document) {
        return documentPasses(document, policyVersion, sourceShape);
    });
}

std::optional<PrivacyPolicyCatalog> PrivacyPolicyCatalog::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = document.object();
    const QJsonValue schema = root.value(QLatin1StringView("schemaVersion"));
    const auto policyVersion = string(root, "policyVersion");
    const auto sourceLocale = string(root, "sourceLocale");
    const auto supportEmail = string(root, "supportEmail");
    const QJsonValue locales = root.value(QLatin1StringView("locales"));
    // isDouble() is true for every JSON number; the LongLong test narrows it to one held as an
    // integer, so 1.5 is refused here and not cut to 1 by toInteger().
    if (error.error != QJsonParseError::NoError || !document.isObject() || !schema.isDouble() ||
        schema.toVariant().typeId() != QMetaType::LongLong || !policyVersion || !sourceLocale || !supportEmail ||
        !locales.isObject()) {
        return std::nullopt;
    }
    PrivacyPolicyCatalog catalog{schema.toInteger(), *policyVersion, *sourceLocale, *supportEmail, {}};
    const QJsonObject documents = locales.toObject();
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        auto decoded = decodeDocument(it.value());
        if (!decoded) {
            return std::nullopt;
        }
        catalog.locales.insert(it.key(), std::move(*decoded));
    }
    if (!catalog.validate()) {
        return std::nullopt;
    }
    return catalog;
}

std::optional<PrivacyPolicyCatalog> PrivacyPolicyCatalog::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return fromJson(file.readAll());
}

const std::optional<PrivacyPolicyCatalog>& PrivacyPolicyCatalog::bundled() {
    // A failed load is kept as well: none stays none until the program ends, with no second
    // attempt.
    static const std::optional<PrivacyPolicyCatalog> catalog = load(QStringLiteral(":/resources/PrivacyPolicy.json"));
    return catalog;
}

std::optional<PrivacyPolicyDocument> PrivacyPolicyCatalog::document(AppLanguage language) const {
    const auto found = locales.constFind(AppLanguages::rawValue(resolved(language)));
    return found == locales.cend() ? std::nullopt : std::optional<PrivacyPolicyDocument>(*found);
}

QUrl PrivacyPolicyCatalog::onlineURL(AppLanguage language, const QUrl& siteRoot) {
    const QString code = AppLanguages::rawValue(resolved(language));
    // Simplified Chinese is the page at the root, the others lie in a folder: code "xx" gives
    // "privacy/xx.html". The path is relative, so a root path "/app/" gives
    // "/app/privacy/xx.html", whereas "/app" would lose its last part.
    const QString path = code == QLatin1StringView("zh-Hans") ? QStringLiteral("privacy.html")
                                                              : QStringLiteral("privacy/%1.html").arg(code);
    return siteRoot.resolved(QUrl(path));
}
