#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <unordered_map>

// The 8-bit text of an RTF document, decoded by Windows code page number (1252, 1251, 932 …). Decoders are made
// once per code page and kept for the life of the object.
class RtfCodePages {
public:
    // The text of `bytes` in `codePage`; a code page nothing can decode falls back to 1252.
    QString decode(int codePage, QByteArrayView bytes);

    // The code page a font's \fcharset implies; 0 when it implies none (ANSI, default, symbol, unknown), so the
    // document's own code page applies.
    static int forCharset(int charset);

private:
    QStringDecoder* decoder(int codePage);

    std::unordered_map<int, std::unique_ptr<QStringDecoder>> decoders;
};
