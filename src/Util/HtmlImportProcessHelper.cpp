/*
 * Serves import requests one after another over a single socket, and turns styled text into bytes
 * and back. A request is read as header, then document; its import and encoding run under a timer,
 * and the answer goes out as header, then bytes. Nothing is kept from one request to the next
 * except the process-wide limits set before the loop. The encoder and decoder share one field
 * order and one stream version, so a change to either must be made in both.
 */
#include "Util/HtmlImportProcess.h"

#include "Util/HtmlImportWire.h"

#include <QDataStream>
#include <QIODevice>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

// The helper's side of the import, and the form of its answers.
namespace {

using namespace HtmlImportWire;

// 64 MiB, which is 33,554,432 UTF-16 units; compared with the announced size before the document's
// buffer is allocated.
constexpr qint64 requestLimit = qint64(64) << 20;
// The helper's heap: far above what the largest document the checks admit needs.
constexpr rlim_t dataLimit = rlim_t(2) << 30;

// Stands in for a deadline check: waiting here has no limit of its own, so an idle helper stays in
// its read until a request or the end of the stream comes.
bool always() {
    return true;
}

// False also when the stream ends partway, since a read of 0 bytes counts as the end; `data` may
// then be partly filled.
bool readAll(int fd, void* data, qint64 size) {
    return moveAll(static_cast<char*>(data), size, always,
                   [fd](char* at, size_t left) { return ::read(fd, at, left); });
}

// The cast only fits the shared loop's signature: the lambda takes the pointer back as const, so
// the bytes are not changed.
bool writeAll(int fd, const void* data, qint64 size) {
    return moveAll(const_cast<char*>(static_cast<const char*>(data)), size, always,
                   [fd](const char* at, size_t left) { return ::write(fd, at, left); });
}

} // namespace

int HtmlImportProcess::serve(int socket, qint64 parent, const std::function<AttributedText(const QString&)>& import) {
    // Ended with the thread that started it, even in the middle of an import: that thread lives as long as the
    // program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after it was set; one already gone shows as
    // a changed parent id. A `parent` of 0 or less skips this.
    if (parent > 0 && qint64(::getppid()) != parent) {
        return 0;
    }
    // A document that makes the importer allocate without end ends the helper, not the desktop's memory.
    const rlimit memory{dataLimit, dataLimit};
    ::setrlimit(RLIMIT_DATA, &memory);
    for (;;) {
        RequestHeader request;
        if (!readAll(socket, &request, sizeof request)) {
            return 0;
        }
        // An odd byte count would split a UTF-16 unit. After a refusal the helper exits, as the
        // bytes that follow can't be told from a new header.
        if (request.magic != magic || request.protocol != protocol || request.bytes < 0 ||
            request.bytes > requestLimit || request.bytes % qint64(sizeof(QChar)) != 0) {
            const AnswerHeader refusal{magic, refused, 0};
            writeAll(socket, &refusal, sizeof refusal);
            return 2;
        }
        QString source(qsizetype(request.bytes / qint64(sizeof(QChar))), Qt::Uninitialized);
        if (!readAll(socket, source.data(), request.bytes)) {
            return 0;
        }
        // Should the program fail to end an import that runs late, the helper ends itself (SIGALRM).
        const qint64 budget = std::max<qint64>(request.budgetMilliseconds, 1);
        // The interval stays zero, so the timer fires once. A budget of 2500 becomes 2 s and
        // 500,000 µs; the minimum of 1 matters because a zero time would disarm the timer.
        itimerval limit{};
        limit.it_value.tv_sec = time_t(budget / 1000);
        limit.it_value.tv_usec = suseconds_t(budget % 1000 * 1000);
        ::setitimer(ITIMER_REAL, &limit, nullptr);
        const QByteArray answer = encode(import(source));
        // Disarms the timer, which would otherwise run on and end the helper while it sends the
        // answer or waits for the next request.
        const itimerval stopped{};
        ::setitimer(ITIMER_REAL, &stopped, nullptr);
        const AnswerHeader header{magic, answered, answer.size()};
        if (!writeAll(socket, &header, sizeof header) || !writeAll(socket, answer.constData(), answer.size())) {
            return 0;
        }
    }
}

QByteArray HtmlImportProcess::encode(const AttributedText& text) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << qint64(text.runs.size());
    for (const TextRun& run : text.runs) {
        const TextAttributes& a = run.attributes;
        // An optional is written as a flag and then a value, even when absent, so each run has the
        // same sequence of fields.
        out << run.text << a.bold << a.italic << qint32(a.underline) << qint32(a.strikethrough) << a.link.has_value()
            << a.link.value_or(QString()) << a.fontFamily.has_value() << a.fontFamily.value_or(QString())
            << a.pointSize.has_value() << a.pointSize.value_or(0.0);
    }
    out << qint64(text.paragraphs.size());
    for (const ParagraphAttributes& paragraph : text.paragraphs) {
        out << qint32(paragraph.headingLevel) << qint32(paragraph.list) << qint32(paragraph.listLevel);
    }
    return bytes;
}

std::optional<AttributedText> HtmlImportProcess::decode(QByteArrayView bytes) {
    QByteArray copy = bytes.toByteArray();
    QDataStream in(&copy, QIODevice::ReadOnly);
    in.setVersion(QDataStream::Qt_6_4);
    AttributedText text;
    // Each run and each paragraph takes some bytes: a count larger than the bytes is a damaged answer.
    qint64 runs = -1;
    in >> runs;
    if (runs < 0 || runs > bytes.size()) {
        return std::nullopt;
    }
    for (qint64 i = 0; i < runs && in.status() == QDataStream::Ok; ++i) {
        QString piece;
        TextAttributes a;
        qint32 underline = 0;
        qint32 strikethrough = 0;
        bool hasLink = false;
        QString link;
        bool hasFamily = false;
        QString family;
        bool hasSize = false;
        double size = 0;
        in >> piece >> a.bold >> a.italic >> underline >> strikethrough >> hasLink >> link >> hasFamily >> family >>
            hasSize >> size;
        // Checked before the casts below, so no number outside the enumerations' ranges becomes a
        // style.
        if (underline < int(UnderlineStyle::none) || underline > int(UnderlineStyle::byWord) ||
            strikethrough < int(StrikethroughStyle::none) || strikethrough > int(StrikethroughStyle::doubled)) {
            return std::nullopt;
        }
        a.underline = UnderlineStyle(underline);
        a.strikethrough = StrikethroughStyle(strikethrough);
        if (hasLink) {
            a.link = link;
        }
        if (hasFamily) {
            a.fontFamily = family;
        }
        if (hasSize) {
            a.pointSize = size;
        }
        text.append(piece, a);
    }
    qint64 paragraphs = -1;
    in >> paragraphs;
    if (paragraphs < 0 || paragraphs > bytes.size()) {
        return std::nullopt;
    }
    for (qint64 i = 0; i < paragraphs && in.status() == QDataStream::Ok; ++i) {
        qint32 heading = 0;
        qint32 list = 0;
        qint32 level = 0;
        in >> heading >> list >> level;
        if (heading < 0 || heading > 6 || list < int(ListStyle::none) || list > int(ListStyle::upperRoman) ||
            level < 0) {
            return std::nullopt;
        }
        text.setParagraph(i, {heading, ListStyle(list), level});
    }
    // A truncated answer ends the loops early and is caught here by the status; bytes left over
    // after the last paragraph are refused too.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    return text;
}
