#pragma once

#include "InfoDictionary.h"

// The information dictionary compiled into the binary; read once, when made.
class ResourceInfoDictionary : public InfoDictionary {
public:
    static constexpr const char* resourcePath = ":/resources/Info.json";

    explicit ResourceInfoDictionary(const QString& path = QString::fromLatin1(resourcePath));

    QVariantMap dictionary() const override { return entries; }

private:
    QVariantMap entries;
};
