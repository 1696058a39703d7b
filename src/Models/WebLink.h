#pragma once

#include <QString>

// True when the text, trimmed, is a single http or https address with a host.
bool isWebLink(const QString& text);
