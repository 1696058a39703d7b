#pragma once

#include <QtGlobal>
#include <cerrno>
#include <sys/types.h>

// The requests and answers between the program and its HTML import helper (HtmlImportProcess), both built from the
// same sources: a header of fixed size, then the bytes it counts.
namespace HtmlImportWire {

inline constexpr quint32 magic = 0x51464849;
// The form of requests and answers; a helper of another version refuses the request.
inline constexpr quint32 protocol = 1;
inline constexpr quint32 answered = 0;
inline constexpr quint32 refused = 1;

// Then the document, in UTF-16.
struct RequestHeader {
    quint32 magic = 0;
    quint32 protocol = 0;
    // How long the helper gives the import before it ends itself.
    qint64 budgetMilliseconds = 0;
    qint64 bytes = 0;
};

// Then the imported text (HtmlImportProcess::encode).
struct AnswerHeader {
    quint32 magic = 0;
    quint32 status = 0;
    qint64 bytes = 0;
};

// Moves `size` bytes with `move` (a read or a write), piece by piece, once `ready` says the next piece can move;
// false when either gives up or the other side is gone.
template <typename Ready, typename Move> bool moveAll(char* data, qint64 size, Ready ready, Move move) {
    while (size > 0) {
        if (!ready()) {
            return false;
        }
        const ssize_t moved = move(data, size_t(size));
        if (moved < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        data += moved;
        size -= moved;
    }
    return true;
}

} // namespace HtmlImportWire
