/*
 * Builds the keyring service name and turns error codes into fixed sentences.
 */
#include "Platform/SecretStore.h"

#include "Platform/InfoDictionary.h"

QString SecretStore::serviceName(const InfoDictionary& info, const QString& purpose) {
    const QVariant identifier = info.value(QStringLiteral("CFBundleIdentifier"));
    // A missing entry, an empty string or a value of another type, such as a number, falls back to
    // the fixed base, so the part before the dot is not empty.
    const bool usable = identifier.typeId() == QMetaType::QString && !identifier.toString().isEmpty();
    const QString base = usable ? identifier.toString() : QStringLiteral("local.norvash.app");
    return base + QLatin1Char('.') + purpose;
}

QString SecretStore::describe(SecretStoreError error) {
    switch (error) {
    case SecretStoreError::unavailable:
        return QStringLiteral("No keyring is running (a Secret Service such as GNOME Keyring or KWallet); "
                              "the key was not saved.");
    case SecretStoreError::accessDenied:
        return QStringLiteral("The keyring is locked or refused access.");
    case SecretStoreError::failed:
        return QStringLiteral("The keyring reported an error.");
    }
    // Reached only by a value outside the enumeration. Without a default case the compiler can
    // warn when a new error is not handled above.
    return {};
}
