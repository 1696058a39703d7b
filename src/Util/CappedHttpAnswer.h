#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>

namespace CappedHttp {

// Reads one HTTP/1.1 answer as the connection delivers it. Nothing is held but the line being read:
// the status lines and headers (of interim answers too) and the trailers count against `headCap`,
// and body bytes are handed on as they arrive, whatever the framing.
class AnswerReader {
public:
    enum class Outcome {
        reading,
        complete,
        // The head ran past its cap.
        headTooLarge,
        // Not an HTTP/1.x answer, a framing that cannot be read or a body in a content coding.
        malformed,
        // The connection ended before the answer did.
        cutOff,
        // The body sink refused a piece.
        stopped,
    };
    // Takes the next piece of the body; false stops the reading.
    using BodySink = std::function<bool(QByteArrayView piece)>;

    // `bodiless`: the answer to a HEAD request, which has a head only.
    AnswerReader(qint64 headCap, bool bodiless);

    // What the connection delivered next; what follows the end of the answer is left alone.
    void take(QByteArrayView bytes, const BodySink& body);
    // The connection ended: the end of a body that runs until then, else an answer cut off.
    void closed();

    Outcome outcome() const { return result; }
    // Known once the head of the final answer has been read.
    std::optional<int> status() const { return finalStatus; }
    const QByteArray& retryAfter() const { return retryAfterValue; }
    qint64 headBytes() const { return headRead; }

private:
    enum class Phase { statusLine, headers, lengthBody, closeBody, chunkSize, chunkData, chunkEnd, trailers };

    bool readsLines() const;
    void takeLine(QByteArrayView& bytes);
    void statusLine(QByteArrayView line);
    void header(QByteArrayView line);
    void headEnded();
    void chunkSizeLine(QByteArrayView line);
    void deliver(QByteArrayView piece, const BodySink& body);

    const qint64 headCap;
    const bool bodiless;
    Phase phase = Phase::statusLine;
    Outcome result = Outcome::reading;
    QByteArray line;
    qint64 headRead = 0;
    int headStatus = 0;
    std::optional<int> finalStatus;
    QByteArray retryAfterValue;
    std::optional<qint64> contentLength;
    bool chunked = false;
    bool encoded = false;
    qint64 remaining = 0;
};

} // namespace CappedHttp
