/*
 * Builds a session file in memory as a chain of little-endian records behind a signature and
 * version. The named helpers pack their numbers through ints() and navigation() packs a page
 * entry; both end in record(), which frames the payload and appends it to data. Records land in
 * call order and nothing checks that they make sense together, so a test can also write odd
 * sequences. The finished bytes are read from data.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Writes session files of the documented Chromium-family format, for the cases that a fixture
// taken from a real browser does not hold.
class SnssWriter {
public:
    explicit SnssWriter(qint32 version = 3) {
        data = QByteArray("SNSS");
        int32(data, version);
    }

    // The size counts the command byte but not its own two bytes: a payload of 8 bytes is written
    // with size 9. It has 16 bits, so a payload may hold at most 65,534 bytes.
    SnssWriter& record(quint8 command, const QByteArray& payload) {
        const quint16 size = quint16(payload.size() + 1);
        char header[2];
        qToLittleEndian(size, header);
        data.append(header, 2);
        data.append(char(command));
        data.append(payload);
        return *this;
    }

    SnssWriter& ints(quint8 command, std::initializer_list<qint32> values) {
        QByteArray payload;
        for (const qint32 value : values) {
            int32(payload, value);
        }
        return record(command, payload);
    }

    SnssWriter& tabWindow(qint32 window, qint32 tab) { return ints(0, {window, tab}); }
    SnssWriter& tabIndex(qint32 tab, qint32 index) { return ints(2, {tab, index}); }
    SnssWriter& selectedNavigation(qint32 tab, qint32 index) { return ints(7, {tab, index}); }
    // The three zeros fill the payload to 16 bytes, so the record's size is 17.
    SnssWriter& tabClosed(qint32 tab) { return ints(16, {tab, 0, 0, 0}); }
    SnssWriter& windowClosed(qint32 window) { return ints(17, {window, 0, 0, 0}); }
    SnssWriter& pruned(qint32 tab, qint32 index, qint32 count) { return ints(24, {tab, index, count}); }
    // Everything from the index on is gone.
    SnssWriter& prunedFromBack(qint32 tab, qint32 index) { return ints(5, {tab, index}); }
    SnssWriter& prunedFromFront(qint32 tab, qint32 count) { return ints(11, {tab, count}); }

    // A navigation pickle: its payload size, tab, index, address (UTF-8) and title (UTF-16).
    SnssWriter& navigation(qint32 tab, qint32 index, const QByteArray& url, const QString& title) {
        // The body is built apart because its length goes in front of it. With an 11-byte address
        // and the title "Hi", it takes 12 + 11 bytes, padded to 24, then 4 + 4 for the title: 32
        // in all.
        QByteArray body;
        int32(body, tab);
        int32(body, index);
        int32(body, qint32(url.size()));
        body.append(url);
        pad(body);
        // Counts UTF-16 units, not bytes or characters: a character outside the basic plane counts
        // as two, matching the units written below.
        int32(body, qint32(title.size()));
        for (const QChar c : title) {
            char unit[2];
            qToLittleEndian(quint16(c.unicode()), unit);
            body.append(unit, 2);
        }
        pad(body);
        QByteArray pickle;
        int32(pickle, qint32(body.size()));
        return record(6, pickle + body);
    }

    QByteArray data;

private:
    static void int32(QByteArray& out, qint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    }
    // Pads to a multiple of four from the start of the buffer, so a field's padding is right only
    // if the buffer holds the body alone or a prefix of such a length.
    static void pad(QByteArray& out) {
        while (out.size() % 4 != 0) {
            out.append('\0');
        }
    }
};
