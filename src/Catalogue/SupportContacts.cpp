/*
 * Reads the site host and support mailbox from the deployment values and accepts each only if its
 * whole text matches a strict pattern.
 */
#include "Catalogue/SupportContacts.h"

#include "Platform/DeploymentKeys.h"
#include "Util/BrandConfiguration.h"

#include <QRegularExpression>

namespace SupportContacts {

namespace {

// A missing value and one that is not a string both read as empty, which neither pattern accepts.
QString text(const QVariantMap& info, QLatin1StringView key) {
    const auto value = BrandConfiguration::value(key, info);
    return value && value->typeId() == QMetaType::QString ? value->toString().trimmed() : QString();
}

} // namespace

std::optional<QUrl> siteRoot(const QVariantMap& info) {
    // Only a host and optional port fit: "example.org:8080" passes, while "example.org/help" or a
    // value with its own scheme gives no site.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?$"));
    const QString host = text(info, DeploymentKeys::websiteHost);
    if (host.isEmpty() || !hostName.match(host).hasMatch()) {
        return std::nullopt;
    }
    const QUrl url(QStringLiteral("https://%1/").arg(host), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? std::optional<QUrl>(url) : std::nullopt;
}

QString supportEmail(const QVariantMap& info, const QString& policyAddress) {
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    const QString configured = text(info, DeploymentKeys::supportEmail);
    // The policy address is returned as given, without this pattern check.
    return address.match(configured).hasMatch() ? configured : policyAddress;
}

} // namespace SupportContacts
