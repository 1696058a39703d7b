#pragma once

// What the user does with an answer of a conversation: copy it, paste it back into the
// application the conversation was opened over, or keep it as a clip.
enum class ConversationResultAction { copy, paste, save };
