/*
 * Turns the catalogue store's state into texts and lists for QML and passes the page's actions on.
 * Getters compute their answer at each call and cache nothing, so a single changed() signal,
 * raised for store and language changes alike, is enough to make bindings read afresh. Refreshing
 * goes to the store, whose own signals later bring the result back; help, privacy and quit go
 * through callbacks of the settings environment.
 */
#include "UI/About/AboutPageModel.h"

#include "Catalogue/PublicConfigurationStore.h"
#include "Language/Localization.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "UI/Menus/AppMenuCommands.h"
#include "Util/ExternalLinks.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace {

// The given store, else the one the settings environment hands in, else the shared one.
PublicConfigurationStore* catalogueStore(PublicConfigurationStore* given) {
    if (given) {
        return given;
    }
    // Looked up once, while the model is constructed: a store put into the environment later does
    // not reach an existing model.
    PublicConfigurationStore* handed = SettingsEnvironment::shared().publicConfiguration;
    return handed ? handed : &PublicConfigurationStore::shared();
}

} // namespace

AboutPageModel::AboutPageModel(QObject* parent, PublicConfigurationStore* store)
    : QObject(parent), store(catalogueStore(store)) {
    // The four signals can share one loop because their member pointers have the same type; an
    // overloaded or differently typed signal would need its own connect().
    for (auto signal : {&PublicConfigurationStore::valueChanged, &PublicConfigurationStore::lastUpdatedChanged,
                        &PublicConfigurationStore::isRefreshingChanged, &PublicConfigurationStore::statusChanged}) {
        // The parameter hides the member and may be null, so this->store is needed to reach the
        // resolved pointer.
        connect(this->store, signal, this, &AboutPageModel::changed);
    }
    // The biography, product summaries, date and status sentences depend on the language even when
    // the store's data stays the same.
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this, &AboutPageModel::changed);
}

QString AboutPageModel::installedVersion() const {
    const auto& info = Platform::services().infoDictionary;
    // Without an info dictionary the version is empty, and versionText() then shows its sentence
    // with nothing in the placeholder's spot.
    return info ? AppMenuCommands::appVersion(*info) : QString();
}

QString AboutPageModel::versionText() const {
    // The number goes in after translation, so each language can put the placeholder where its
    // grammar wants it.
    QString text = localized(QStringLiteral("Version %@"));
    return text.replace(QLatin1StringView("%@"), installedVersion());
}

QString AboutPageModel::authorName() const {
    return store->value().authorName;
}

QString AboutPageModel::authorBio() const {
    return store->value().authorBio(Localization::shared().resolvedLanguage());
}

// The check only decides whether the address is shown: an accepted one is returned as the
// catalogue spells it, a rejected one as an empty string.
QString AboutPageModel::websiteURL() const {
    const auto url = PublicConfiguration::webURL(store->value().websiteURL);
    return url ? store->value().websiteURL : QString();
}

QVariantList AboutPageModel::products() const {
    QVariantList list;
    const AppLanguage language = Localization::shared().resolvedLanguage();
    for (const PublicProduct& product : store->value().visibleProducts(QStringLiteral("quillfen"))) {
        // Plain maps let QML read the entries without knowing PublicProduct; the keys are the
        // names a view uses, so renaming one here breaks its readers.
        list.append(QVariantMap{{QStringLiteral("id"), product.id},
                                {QStringLiteral("name"), product.name},
                                {QStringLiteral("summary"), product.summary(language)},
                                {QStringLiteral("url"), product.url}});
    }
    return list;
}

bool AboutPageModel::showsRefresh() const {
    return store->settings().has_value();
}

bool AboutPageModel::isRefreshing() const {
    return store->isRefreshing();
}

QString AboutPageModel::lastUpdatedText() const {
    const auto time = store->lastUpdated();
    if (!time) {
        return {};
    }
    return lastUpdatedText(*time, AppLanguages::rawValue(Localization::shared().resolvedLanguage()));
}

// Asks ICU for the locale's best pattern, then formats with it. A failure at either stage falls
// back to a fixed order with a 24-hour clock, such as "2024 Mar 5 14:07", so the caller still gets
// a date.
QString AboutPageModel::lastUpdatedText(const QDateTime& time, const QString& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(localeID.toStdString(), status);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        U_SUCCESS(status) ? icu::DateTimePatternGenerator::createInstance(locale, status) : nullptr);
    if (!generator || U_FAILURE(status)) {
        return QLocale(localeID).toString(time.toLocalTime(), QStringLiteral("yyyy MMM d HH:mm"));
    }
    // "j" is the locale's own hour cycle, with its day-period marker where it uses one.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMdjmm"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) {
        return QLocale(localeID).toString(time.toLocalTime(), QStringLiteral("yyyy MMM d HH:mm"));
    }
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch in UTC, the same unit Qt returns; the formatter
    // applies the time zone.
    format.format(static_cast<UDate>(time.toMSecsSinceEpoch()), text);
    // Both sides hold UTF-16, so the units are copied as they are. The length is passed because
    // ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString AboutPageModel::statusText() const {
    // No status yet is treated like saved: both give an empty text.
    switch (store->status().value_or(PublicConfigurationStore::Status::saved)) {
    case PublicConfigurationStore::Status::failed:
        return localized(QStringLiteral("Refresh failed. Showing previously available information."));
    case PublicConfigurationStore::Status::waiting:
        return localized(QStringLiteral("Please wait before refreshing again."));
    case PublicConfigurationStore::Status::saved:
        break;
    }
    return {};
}

void AboutPageModel::refresh(bool force) {
    store->requestRefresh(force);
}

void AboutPageModel::openLink(const QString& url) {
    // Only what the catalogue check accepts, and then only https.
    if (const auto checked = PublicConfiguration::webURL(url)) {
        ExternalLinks::open(*checked);
    }
}

void AboutPageModel::showPrivacyPolicy() {
    // The callback is optional; while it is unset the action does nothing.
    if (const auto& show = SettingsEnvironment::shared().showPrivacySupport) {
        show(QStringLiteral("privacy"));
    }
}

void AboutPageModel::showHelp() {
    if (const auto& show = SettingsEnvironment::shared().showPrivacySupport) {
        show(QStringLiteral("support"));
    }
}

void AboutPageModel::quit() {
    if (const auto& quit = SettingsEnvironment::shared().quit) {
        quit();
    }
}

QString AboutPageModel::readNotices(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Stateless makes a multi-byte character cut off at the end of the file an error, instead
        // of being held back for a next chunk.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() is lazy: storing the result as a QString runs it, which must happen before
        // hasError() is asked.
        const QString text = decoder.decode(file.readAll());
        if (!decoder.hasError()) {
            return text;
        }
    }
    return localized(QStringLiteral("The license document is missing from this application bundle."));
}

QString AboutPageModel::licenseText() const {
    return readNotices(QStringLiteral(":/resources/ThirdPartyNotices.txt"));
}
