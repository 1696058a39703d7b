#pragma once

#include "Util/CappedHttpStop.h"

// Lets the owner of a request stop it; a request that already answered reports a cancellation too.
class AIRequestCancellation : public CappedHttp::Stop {
public:
    using CappedHttp::Stop::Stop;

    bool isCancelled() const { return isRequested(); }
    void cancel() { request(); }
};
