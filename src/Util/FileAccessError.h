#pragma once

#include "Util/FileAccessStatus.h"

#include <QString>

// Why file access could not be given or kept.
struct FileAccessError {
    enum class Kind {
        // A requested path was not accessible; `status` tells how.
        unavailable,
        // No path was requested, a string is not a URL, or a URL is not a file URL.
        invalidURL,
        // The file the user chose to restore access is not the clip's file.
        differentFile,
        // file-access.json could not be written.
        persistence,
    };

    Kind kind = Kind::invalidURL;
    FileAccessStatus status = FileAccessStatus::accessible;

    static FileAccessError unavailable(FileAccessStatus status) { return {Kind::unavailable, status}; }
    static FileAccessError invalidURL() { return {Kind::invalidURL}; }
    static FileAccessError differentFile() { return {Kind::differentFile}; }
    static FileAccessError persistence() { return {Kind::persistence}; }

    QString description() const;

    bool operator==(const FileAccessError& other) const {
        return kind == other.kind && (kind != Kind::unavailable || status == other.status);
    }
};
