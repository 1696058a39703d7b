#pragma once

#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>

// Configuration values of the information dictionary, which may carry its keys under any of the
// brand prefixes.
namespace BrandConfiguration {

inline constexpr std::array<const char*, 3> prefixes{"Quillfen", "Selvane", "Norvash"};

// The value under the first prefixed form of key that the dictionary holds, of whatever kind;
// none when it holds none of them. The key without a prefix is never looked up.
std::optional<QVariant> value(const QString& key, const QVariantMap& dictionary);

} // namespace BrandConfiguration
