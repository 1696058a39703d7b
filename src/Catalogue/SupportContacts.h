#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// The maker's web site and support mailbox, as the deployment names them.
namespace SupportContacts {

// https://<website host>/; none when the build names no site, and then no online page is offered.
std::optional<QUrl> siteRoot(const QVariantMap& info);
// The deployment's mailbox; else the policy's; else none.
QString supportEmail(const QVariantMap& info, const QString& policyAddress);

} // namespace SupportContacts
