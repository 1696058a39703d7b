#pragma once

#include <QLatin1StringView>

// Information-dictionary keys of the values each deployment supplies. The default build carries
// none of them, so the features that need them stay inert and send nothing; a deployment adds them
// to src/resources/Info.json or, at run time, to the JSON file named by QUILLFEN_INFO_OVERRIDE.
namespace DeploymentKeys {

// Looked up with the brand prefixes (BrandConfiguration): the file holds "QuillfenAnalyticsHost".
inline constexpr QLatin1StringView analyticsHost{"AnalyticsHost"};
inline constexpr QLatin1StringView analyticsProjectKey{"AnalyticsProjectKey"};
// The maker's web service that receives privacy withdrawals.
inline constexpr QLatin1StringView privacyServiceHost{"PrivacyServiceHost"};
inline constexpr QLatin1StringView publicConfigContainer{"PublicConfigContainerIdentifier"};
// "Development" or "Production".
inline constexpr QLatin1StringView publicConfigEnvironment{"PublicConfigEnvironment"};
inline constexpr QLatin1StringView publicConfigToken{"PublicConfigAPIToken"};
// The root of the cloud database's web service, when not the usual one.
inline constexpr QLatin1StringView publicConfigService{"PublicConfigServiceURL"};
// "direct" lets the program update itself from the feed.
inline constexpr QLatin1StringView distributionChannel{"DistributionChannel"};
inline constexpr QLatin1StringView websiteHost{"WebsiteHost"};
inline constexpr QLatin1StringView supportEmail{"SupportEmail"};

// The updater's own entries, without a brand prefix.
inline constexpr QLatin1StringView updateFeedURL{"UpdateFeedURL"};
// Base64 of the 32-byte Ed25519 key that signs the feed and its archives.
inline constexpr QLatin1StringView updatePublicKey{"UpdatePublicKey"};

} // namespace DeploymentKeys
