/*
 * Turns an error's kind into a localized sentence for the user; only an unavailable file also
 * looks at the status, to tell a missing file from one that needs access.
 */
#include "Util/FileAccessError.h"

#include "Language/Localization.h"

QString FileAccessError::description() const {
    switch (kind) {
    case Kind::unavailable:
        if (status == FileAccessStatus::missing) {
            return localized(QStringLiteral("The file is missing. Copy it again after locating it."));
        }
        return localized(QStringLiteral("Choose the original file to restore access."));
    case Kind::invalidURL:
        return localized(QStringLiteral("This clip does not contain a valid file location."));
    case Kind::differentFile:
        return localized(QStringLiteral("Choose the same file or folder shown in this clip."));
    case Kind::persistence:
        return localized(QStringLiteral("File access could not be saved. Check available disk space and try again."));
    }
    // No case is the default, so the compiler can warn when a new kind has none.
    return {};
}
