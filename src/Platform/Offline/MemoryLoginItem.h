#pragma once

#include "Platform/LoginItem.h"

// A login item whose status tests set, and whose changes can be made to fail.
class MemoryLoginItem : public LoginItem {
public:
    Status status() const override { return current; }
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    Status current = Status::NotRegistered;
    // When set, the next changes fail with this description and leave the status as it is.
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;
    int registerCalls = 0;
    int unregisterCalls = 0;
};
