#pragma once

#include "AI/ModelError.h"

#include <optional>

// How a request failed below the chat dialect: the network, a time-out, the user's cancel, or a
// successful answer that is not JSON.
enum class ChatTransportError { cancelled, timedOut, offline, tls, connection, malformedJson };

// Why a chat request gave no answer: a ModelError, or a failure of the transport.
struct AIChatFailure {
    std::optional<ModelError> model;
    // Meaningful only when `model` is empty.
    ChatTransportError transport = ChatTransportError::connection;

    static AIChatFailure of(ModelError error) { return {error, ChatTransportError::connection}; }
    static AIChatFailure of(ChatTransportError error) { return {std::nullopt, error}; }

    bool isCancellation() const { return !model && transport == ChatTransportError::cancelled; }

    bool operator==(const AIChatFailure&) const = default;
};
