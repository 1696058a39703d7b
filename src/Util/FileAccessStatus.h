#pragma once

// Whether the program can read a file a clip names.
enum class FileAccessStatus {
    accessible,
    missing,
    // The program may not read the file, or cannot see whether it exists.
    requiresAuthorization,
};
