/*
 * Remembers which sharing scopes the user has agreed to and answers whether a new scope falls
 * within one of them. Grants are loaded once from a JSON array in the user defaults, kept in a
 * list, and written back as a whole after a new approval. Coverage between scopes decides both
 * whether a request is allowed and which older grants an approval makes redundant. A document that
 * does not decode yields no grants, so the user is asked again.
 */
#include "AI/AISharingConsentStore.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Util/FileNotice.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The single slot that shared() fills and setShared() replaces, returned by reference so that both
// change the same pointer.
AISharingConsentStore*& sharedInstance() {
    static AISharingConsentStore* instance = nullptr;
    return instance;
}

// Whether an agreement to `wide` also covers `narrow`.
bool covers(const AISharingScope& wide, const AISharingScope& narrow) {
    // Addresses must match exactly, and each kind of content in the narrow scope must be in the
    // wide one. A wide scope without a turn limit covers any limit. A wide limit of 10 covers 6,
    // but neither 12 nor a scope with no limit.
    return wide.endpoint == narrow.endpoint && (wide.includesImages || !narrow.includesImages) &&
           (wide.includesResponsePreferences || !narrow.includesResponsePreferences) &&
           (!wide.historyTurnLimit || (narrow.historyTurnLimit && *wide.historyTurnLimit >= *narrow.historyTurnLimit));
}

} // namespace

AISharingConsentStore::AISharingConsentStore(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults(std::move(defaults)) {
    // The parameter of the same name was moved from above, so the member has to be named through
    // this.
    const std::optional<QByteArray> data = this->defaults->document(QString(defaultsKey));
    if (!data) {
        return;
    }
    std::optional<QList<Grant>> loaded = decode(*data);
    if (!loaded) {
        // Asking again is safe; the next agreement replaces the value, so a copy of it stays.
        FileNotice::tellUndecodable(
            QStringLiteral("%1 in %2").arg(QString(defaultsKey), this->defaults->location()),
            this->defaults->keepDocumentAside(QString(defaultsKey)),
            localized(QStringLiteral("Quillfen could not read which AI services you agreed to share with.")),
            localized(QStringLiteral("Quillfen asks again before it shares anything with an AI service.")));
        return;
    }
    // Grants of another policy version are dropped in memory only; the stored document keeps them
    // until the next approval rewrites it or revokeAll() removes it.
    loaded->removeIf([](const Grant& grant) { return grant.policyVersion != policyVersion; });
    grants = std::move(*loaded);
}

std::optional<QList<AISharingConsentStore::Grant>> AISharingConsentStore::decode(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray()) {
        return std::nullopt;
    }
    QList<Grant> loaded;
    for (const QJsonValue& entry : document.array()) {
        const std::optional<AISharingScope> scope =
            AISharingScope::fromJson(entry.toObject().value(QLatin1String("scope")));
        const QJsonValue version = entry.toObject().value(QLatin1String("policyVersion"));
        // toInt() gives 0 for a number that is not a whole int, so 1.5 is compared with 0 and
        // rejected, while 1.0 passes. One bad entry discards the whole array rather than loading
        // part of the agreements.
        if (!scope || !version.isDouble() || version.toDouble() != double(version.toInt())) {
            return std::nullopt;
        }
        loaded.append({*scope, version.toInt()});
    }
    return loaded;
}

AISharingConsentStore& AISharingConsentStore::shared() {
    AISharingConsentStore*& instance = sharedInstance();
    if (!instance) {
        instance = new AISharingConsentStore(Platform::services().userDefaults);
    }
    return *instance;
}

// The store takes ownership of the replacement and ends the previous instance, so no reference
// from an earlier shared() call may be used afterwards. Passing null makes the next shared() build
// a new one from the platform's defaults.
void AISharingConsentStore::setShared(std::unique_ptr<AISharingConsentStore> replacement) {
    AISharingConsentStore*& instance = sharedInstance();
    delete instance;
    instance = replacement.release();
}

// Grants are not added together: one that allows images and another that allows more turns do not
// jointly permit a request that needs both.
bool AISharingConsentStore::isAllowed(const AISharingScope& scope) const {
    return std::any_of(grants.cbegin(), grants.cend(),
                       [&scope](const Grant& grant) { return covers(grant.scope, scope); });
}

void AISharingConsentStore::approve(const AISharingScope& scope) {
    if (isAllowed(scope)) {
        return;
    }
    // Removes what the new grant makes redundant. Approving images with 10 turns replaces a grant
    // for text with 6 turns at the same address, if response instructions are covered too. A text
    // grant without a turn limit stays, because neither covers the other.
    grants.removeIf([&scope](const Grant& grant) { return covers(scope, grant.scope); });
    grants.append({scope, policyVersion});
    write();
    Q_EMIT grantsChanged();
}

void AISharingConsentStore::revokeAll() {
    // Noted before the list is cleared, so that listeners are told only if there was something to
    // withdraw.
    const bool hadGrants = !grants.isEmpty();
    grants.clear();
    if (hadGrants) {
        Q_EMIT grantsChanged();
    }
    defaults->remove(QString(defaultsKey));
}

// Writes the complete list over the stored value, so grants dropped from memory also disappear
// from the document.
void AISharingConsentStore::write() {
    QJsonArray array;
    for (const Grant& grant : grants) {
        array.append(QJsonObject{{QLatin1String("scope"), grant.scope.toJson()},
                                 {QLatin1String("policyVersion"), grant.policyVersion}});
    }
    defaults->setValue(QString(defaultsKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
}
