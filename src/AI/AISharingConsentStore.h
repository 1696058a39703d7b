#pragma once

#include "AI/AISharingScope.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class UserDefaults;

// The user's agreements to what is shared with each AI service. A request is sent only when one
// single grant covers its scope: the same address, and no more images, response instructions or
// earlier turns than agreed.
class AISharingConsentStore : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView defaultsKey{"selvane.aiSharingConsent.v1"};
    static constexpr int policyVersion = 1;

    // Loads the grants of the current policy version; loading never writes. A stored document that
    // does not decode is copied beside the settings and told; the next agreement replaces it.
    explicit AISharingConsentStore(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    static AISharingConsentStore& shared();
    static void setShared(std::unique_ptr<AISharingConsentStore> replacement);

    bool isAllowed(const AISharingScope& scope) const;
    bool hasGrants() const { return !grants.isEmpty(); }
    // Records the agreement, replacing the grants of the address that it covers; an agreement that
    // is already covered writes nothing.
    void approve(const AISharingScope& scope);
    // Withdraws every agreement and removes the stored document.
    void revokeAll();

Q_SIGNALS:
    void grantsChanged();

private:
    struct Grant {
        AISharingScope scope;
        int policyVersion = AISharingConsentStore::policyVersion;
    };

    // None when any grant in it does not decode.
    static std::optional<QList<Grant>> decode(const QByteArray& data);
    void write();

    std::shared_ptr<UserDefaults> defaults;
    QList<Grant> grants;
};
