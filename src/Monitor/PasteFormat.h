#pragma once

// The format a clip is pasted or copied in; the raw values are stored (0 to 3).
enum class PasteFormat {
    // The clip with its own representations.
    asCopied,
    // Only the clip's plain text.
    plainText,
    // Rich text re-laid in the system font with basic traits only, plus the plain text.
    cleanFormatting,
    // The rich text converted to Markdown, as plain text.
    markdown,
};
