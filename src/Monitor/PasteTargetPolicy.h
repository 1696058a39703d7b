#pragma once

#include <functional>
#include <optional>

// The choice of the application a paste goes to, among remembered candidates in order of
// preference. Generic so that the paste queue can run the same rule over its own candidates.
struct PasteTargetPolicy {
    // The first present candidate, in the order captured, recent, frontmost, that `canReceive`
    // accepts; none when none does.
    template <typename T>
    static std::optional<T> preferred(const std::optional<T>& captured, const std::optional<T>& recent,
                                      const std::optional<T>& frontmost,
                                      const std::function<bool(const T&)>& canReceive) {
        for (const std::optional<T>* candidate : {&captured, &recent, &frontmost}) {
            if (*candidate && canReceive && canReceive(**candidate)) {
                return *candidate;
            }
        }
        return std::nullopt;
    }
};
