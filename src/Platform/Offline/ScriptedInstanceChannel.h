#pragma once

#include "Platform/InstanceChannel.h"

#include <QStringList>

// Answers claims with a scripted result and records them; tests play a later launch with
// requestReopen().
class ScriptedInstanceChannel : public InstanceChannel {
    Q_OBJECT
public:
    using InstanceChannel::InstanceChannel;

    Claim claim(const QString& scope) override {
        claims.append(scope);
        return result;
    }
    void release() override { ++releases; }

    void requestReopen() { Q_EMIT reopenRequested(); }

    Claim result = Claim::claimed;
    QStringList claims;
    int releases = 0;
};
