#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

// The text form of identifiers in files and record names: upper-case, hyphenated, no braces.
namespace UuidText {

QString format(const QUuid& uuid);
// Accepts exactly 8-4-4-4-12 hexadecimal digits in either case; braces and other forms are refused.
std::optional<QUuid> parse(QStringView text);

} // namespace UuidText
