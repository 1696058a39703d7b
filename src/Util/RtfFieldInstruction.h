#pragma once

#include <QString>
#include <optional>

// The instruction text of an RTF field ("HYPERLINK \"https://example.com\" \o \"tip\"").
namespace RtfFieldInstruction {

// The target of a HYPERLINK field: its address, with "#" and the bookmark of a \l switch appended; none for other
// fields and for a link with neither.
std::optional<QString> hyperlinkTarget(const QString& instruction);

// The instruction of a HYPERLINK field to `target`, quoted so that hyperlinkTarget gives `target` back.
QString hyperlink(const QString& target);

} // namespace RtfFieldInstruction
