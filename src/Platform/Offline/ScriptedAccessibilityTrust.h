#pragma once

#include "Platform/AccessibilityTrust.h"

#include <QList>

// Trust that tests set; records whether each query asked to prompt.
class ScriptedAccessibilityTrust : public AccessibilityTrust {
public:
    bool isTrusted(bool prompt) const override {
        queries.append(prompt);
        return trusted;
    }

    bool trusted = true;
    mutable QList<bool> queries;
};
