/*
 * Looks a key up with each brand prefix in array order, so an earlier prefix wins when several are
 * present.
 */
#include "Util/BrandConfiguration.h"

namespace BrandConfiguration {

std::optional<QVariant> value(const QString& key, const QVariantMap& dictionary) {
    for (const char* prefix : prefixes) {
        const auto found = dictionary.constFind(QLatin1String(prefix) + key);
        if (found != dictionary.constEnd()) {
            return *found;
        }
    }
    return std::nullopt;
}

} // namespace BrandConfiguration
