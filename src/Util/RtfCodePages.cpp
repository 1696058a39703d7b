/*
 * Turns the 8-bit text of an RTF document into Unicode by code page number. decode() asks
 * decoder() for a converter, which tries the names from decoderNames() in order and keeps the
 * outcome in `decoders`, failures included. forCharset() uses none of that state: it maps a font's
 * charset number to a code page that decode() can be given.
 */
#include "Util/RtfCodePages.h"

#include <QStringList>

namespace {

// Which names work depends on the converters Qt was built with, so several spellings are offered,
// best first: 1251 gives "windows-1251", then "cp1251", then "ibm-1251".
QStringList decoderNames(int codePage) {
    switch (codePage) {
    case 437:
        return {QStringLiteral("IBM437")};
    case 850:
        return {QStringLiteral("IBM850")};
    case 932:
        return {QStringLiteral("windows-31j"), QStringLiteral("Shift_JIS")};
    case 936:
        return {QStringLiteral("GBK"), QStringLiteral("windows-936")};
    case 949:
        return {QStringLiteral("windows-949"), QStringLiteral("EUC-KR")};
    case 950:
        return {QStringLiteral("Big5"), QStringLiteral("windows-950")};
    case 10000:
        return {QStringLiteral("macintosh")};
    case 65001:
        return {QStringLiteral("UTF-8")};
    default: {
        const QString number = QString::number(codePage);
        return {QStringLiteral("windows-") + number, QStringLiteral("cp") + number, QStringLiteral("ibm-") + number};
    }
    }
}

} // namespace

QStringDecoder* RtfCodePages::decoder(int codePage) {
    const auto found = decoders.find(codePage);
    if (found != decoders.end()) {
        return found->second.get();
    }
    std::unique_ptr<QStringDecoder> made;
    if (codePage > 0) {
        for (const QString& name : decoderNames(codePage)) {
            auto candidate =
                std::make_unique<QStringDecoder>(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
            if (candidate->isValid()) {
                made = std::move(candidate);
                break;
            }
        }
    }
    QStringDecoder* result = made.get();
    // Stored even when null, so a code page without a converter is searched for once. The raw
    // pointer stays valid because the map owns the object and no entry is erased.
    decoders.emplace(codePage, std::move(made));
    return result;
}

QString RtfCodePages::decode(int codePage, QByteArrayView bytes) {
    QStringDecoder* chosen = decoder(codePage);
    if (chosen == nullptr) {
        chosen = decoder(1252);
    }
    // Reached when 1252 has no converter either; Latin-1 maps each byte to the code point of the
    // same value and needs none.
    if (chosen == nullptr) {
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    chosen->resetState();
    return chosen->decode(bytes);
}

int RtfCodePages::forCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}
