#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// The closed set of AI failures; each has one fixed message.
enum class ModelError {
    invalidConfiguration,
    keychain,
    unauthorized,
    rateLimited,
    server,
    invalidResponse,
    imagesUnsupported,
    tooLarge,
    invalidParameters,
    contextExceeded,
    unsupportedParameters,
    outputBudgetExhausted,
    modelLimit,
    sharingConsentRequired,
    // The key holds a line break or another control character, which no request header can carry.
    keyHasControlCharacters,
};

// The English message, which is also its key in the string tables.
QString englishMessage(ModelError error);
// The message in the interface language.
QString errorDescription(ModelError error);

// A value or the ModelError that prevented it.
template <typename T> class ModelResult {
public:
    // A default value; QCoro::waitFor needs one.
    ModelResult() = default;
    ModelResult(T value) : state(std::move(value)) {}
    ModelResult(ModelError error) : state(error) {}

    bool ok() const { return state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state); }
    T& value() & { return std::get<0>(state); }
    T&& value() && { return std::get<0>(std::move(state)); }
    const T* operator->() const { return &std::get<0>(state); }
    const T& operator*() const { return std::get<0>(state); }
    std::optional<ModelError> error() const { return ok() ? std::nullopt : std::optional(std::get<1>(state)); }

private:
    std::variant<T, ModelError> state;
};
