/*
 * Parses an HTTP/1.x answer incrementally, as a state machine that can be fed pieces of any size.
 * While the outcome is still reading, take sends the line phases through takeLine, which gathers a
 * line across calls and dispatches it by phase, and passes body bytes to the sink through deliver.
 * The blank line that ends the headers makes headEnded choose how the body is framed. Once another
 * outcome is set, take and closed change nothing more. The caller reports the end of the
 * connection through closed, the only way a body without a declared length completes.
 */
#include "Util/CappedHttpAnswer.h"

namespace {

// A chunk's size line, extensions included; the body cap and the deadline bound the rest.
constexpr qsizetype chunkLineCap = 1024;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool named(QByteArrayView name, QByteArrayView wanted) {
    return name.size() == wanted.size() && qstrnicmp(name.data(), name.size(), wanted.data(), wanted.size()) == 0;
}

// Up to 18 decimal digits, so the sum of any two stays within 64 bits.
std::optional<qint64> decimal(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> hexadecimal(QByteArrayView text) {
    // Fifteen hex digits are 60 bits, so the value cannot overflow. "1A" gives 1 * 16 + 10 = 26.
    if (text.isEmpty() || text.size() > 15) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        int digit = 0;
        if (isDigit(c)) {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

namespace CappedHttp {

AnswerReader::AnswerReader(qint64 headCap, bool bodiless) : headCap(headCap), bodiless(bodiless) {}

// The other phases take raw body bytes, where a line feed has no meaning.
bool AnswerReader::readsLines() const {
    return phase == Phase::statusLine || phase == Phase::headers || phase == Phase::chunkSize ||
           phase == Phase::chunkEnd || phase == Phase::trailers;
}

void AnswerReader::take(QByteArrayView bytes, const BodySink& body) {
    while (!bytes.isEmpty() && result == Outcome::reading) {
        if (readsLines()) {
            takeLine(bytes);
            continue;
        }
        qsizetype size = bytes.size();
        if (phase == Phase::lengthBody || phase == Phase::chunkData) {
            // Never takes more than the body or chunk still owes: with 5 remaining and 8 bytes at
            // hand, 5 are delivered and 3 stay in the view.
            size = qsizetype(qMin(remaining, qint64(size)));
            remaining -= size;
        }
        deliver(bytes.first(size), body);
        bytes = bytes.sliced(size);
        // A refusal by the sink must stand even when the refused piece was the last one, so it is
        // tested before completion. A body that runs until the close has no count to finish.
        if (result != Outcome::reading || phase == Phase::closeBody || remaining > 0) {
            continue;
        }
        if (phase == Phase::lengthBody) {
            result = Outcome::complete;
        } else {
            phase = Phase::chunkEnd;
        }
    }
}

void AnswerReader::closed() {
    if (result == Outcome::reading) {
        // A chunked body that lacks its closing zero chunk and trailers counts as cut off too.
        result = phase == Phase::closeBody ? Outcome::complete : Outcome::cutOff;
    }
}

void AnswerReader::takeLine(QByteArrayView& bytes) {
    const qsizetype end = bytes.indexOf('\n');
    // The piece keeps its line feed, so the caps count line breaks as well. Without a line feed
    // all the bytes are taken, and the line continues with the next call.
    const QByteArrayView piece = bytes.first(end < 0 ? bytes.size() : end + 1);
    bytes = bytes.sliced(piece.size());
    const bool inHead = phase == Phase::statusLine || phase == Phase::headers || phase == Phase::trailers;
    // Checked before the piece is held, so a head without end never grows past the cap.
    if (inHead && headRead + piece.size() > headCap) {
        result = Outcome::headTooLarge;
        return;
    }
    if (!inHead && line.size() + piece.size() > chunkLineCap) {
        result = Outcome::malformed;
        return;
    }
    if (inHead) {
        headRead += piece.size();
    }
    line += piece;
    if (end < 0) {
        return;
    }
    // A view into the held line, which is therefore cleared only after the handlers have run. A
    // line feed without a carriage return also ends a line.
    QByteArrayView text(line);
    text.chop(1);
    if (text.endsWith('\r')) {
        text.chop(1);
    }
    switch (phase) {
    case Phase::statusLine:
        statusLine(text);
        break;
    case Phase::headers:
        header(text);
        break;
    case Phase::chunkSize:
        chunkSizeLine(text);
        break;
    case Phase::chunkEnd:
        // Chunk data is followed by a line break of its own, which reads as an empty line here.
        if (!text.isEmpty()) {
            result = Outcome::malformed;
        }
        phase = Phase::chunkSize;
        break;
    case Phase::trailers:
        if (text.isEmpty()) {
            result = Outcome::complete;
        }
        break;
    default:
        break;
    }
    line.clear();
}

void AnswerReader::statusLine(QByteArrayView text) {
    // Empty lines before an answer are to be tolerated.
    if (text.isEmpty()) {
        return;
    }
    // HTTP/1.x NNN, then a reason or nothing.
    if (text.size() < 12 || !text.startsWith("HTTP/1.") || !isDigit(text[7]) || text[8] != ' ' || !isDigit(text[9]) ||
        !isDigit(text[10]) || !isDigit(text[11]) || (text.size() > 12 && text[12] != ' ')) {
        result = Outcome::malformed;
        return;
    }
    // In "HTTP/1.1 200 OK" the code is at offsets 9 to 11. The fields reset below keep the headers
    // of an interim answer from framing the final one.
    headStatus = int(decimal(text.sliced(9, 3)).value_or(0));
    contentLength.reset();
    chunked = false;
    encoded = false;
    retryAfterValue.clear();
    phase = Phase::headers;
}

void AnswerReader::header(QByteArrayView text) {
    if (text.isEmpty()) {
        headEnded();
        return;
    }
    const qsizetype colon = text.indexOf(':');
    // A folded continuation or a line without a name carries nothing read here.
    if (colon <= 0 || text.front() == ' ' || text.front() == '\t') {
        return;
    }
    const QByteArrayView name = text.first(colon).trimmed();
    const QByteArrayView value = text.sliced(colon + 1).trimmed();
    if (named(name, "Content-Length")) {
        const std::optional<qint64> length = decimal(value);
        // A repeated length is accepted only when it agrees with the first.
        if (!length || (contentLength && *contentLength != *length)) {
            result = Outcome::malformed;
            return;
        }
        contentLength = length;
    } else if (named(name, "Transfer-Encoding")) {
        // Only the last coding frames the body.
        const qsizetype comma = value.lastIndexOf(',');
        // Without a comma the index is -1, so the slice starts at 0 and takes the whole value.
        // "gzip, chunked" counts as chunked.
        chunked = named(value.sliced(comma + 1).trimmed(), "chunked");
    } else if (named(name, "Content-Encoding")) {
        encoded = encoded || !(value.isEmpty() || named(value, "identity"));
    } else if (named(name, "Retry-After") && retryAfterValue.isEmpty()) {
        retryAfterValue = value.toByteArray();
    }
}

void AnswerReader::headEnded() {
    if (headStatus >= 100 && headStatus <= 199) {
        // Nothing was asked to switch protocols; other interim answers precede the real one.
        if (headStatus == 101) {
            result = Outcome::malformed;
        }
        // The next status line is read as a new head, but headRead runs on, so a series of interim
        // answers shares one cap.
        phase = Phase::statusLine;
        return;
    }
    // Set before the framing is judged, so a malformed outcome below still reports the status.
    finalStatus = headStatus;
    if (bodiless || headStatus == 204 || headStatus == 304) {
        result = Outcome::complete;
    } else if (encoded) {
        // No coding is ever asked for, so a body in one cannot be read as what was asked for.
        result = Outcome::malformed;
    } else if (chunked) {
        // Chunked framing takes precedence over a Content-Length.
        phase = Phase::chunkSize;
    } else if (contentLength) {
        remaining = *contentLength;
        phase = Phase::lengthBody;
        // Completed here because take finishes a body only after delivering bytes, and none will
        // come for this one.
        if (remaining == 0) {
            result = Outcome::complete;
        }
    } else {
        phase = Phase::closeBody;
    }
}

void AnswerReader::chunkSizeLine(QByteArrayView text) {
    const qsizetype extension = text.indexOf(';');
    // Extensions after the semicolon are ignored: "1A;name=x" is a chunk of 26 bytes.
    const std::optional<qint64> size = hexadecimal((extension < 0 ? text : text.first(extension)).trimmed());
    if (!size) {
        result = Outcome::malformed;
    } else if (*size == 0) {
        // The zero chunk ends the data, but the answer completes only at the empty line after any
        // trailers.
        phase = Phase::trailers;
    } else {
        remaining = *size;
        phase = Phase::chunkData;
    }
}

void AnswerReader::deliver(QByteArrayView piece, const BodySink& body) {
    if (!piece.isEmpty() && !body(piece)) {
        result = Outcome::stopped;
    }
}

} // namespace CappedHttp
