#pragma once

#include "Platform/InfoDictionary.h"

// An information dictionary that tests fill and change at will.
class MemoryInfoDictionary : public InfoDictionary {
public:
    MemoryInfoDictionary() = default;
    explicit MemoryInfoDictionary(QVariantMap entries) : entries(std::move(entries)) {}

    QVariantMap dictionary() const override { return entries; }

    QVariantMap entries;
};
