#pragma once

#include "Platform/InfoDictionary.h"

// The information dictionary compiled into the binary, with the entries of an override file laid
// over it; read once, when made.
class ResourceInfoDictionary : public InfoDictionary {
public:
    static constexpr const char* resourcePath = ":/resources/Info.json";
    // Names a JSON file whose top-level entries replace or add to the compiled-in ones, so one
    // build can be given a deployment's hosts and keys at run time.
    static constexpr const char* overrideVariable = "QUILLFEN_INFO_OVERRIDE";
    // A larger file, or anything but a regular file, is refused unread.
    static constexpr qint64 maximumFileBytes = 1'048'576;

    explicit ResourceInfoDictionary(const QString& path = QString::fromLatin1(resourcePath),
                                    const QString& overridePath = qEnvironmentVariable(overrideVariable));

    QVariantMap dictionary() const override { return entries; }

private:
    QVariantMap entries;
};
