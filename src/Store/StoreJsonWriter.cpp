#include "Store/StoreJsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Writes into a block grown ahead of need, so each piece is a copy rather than an append call.
class Sink {
public:
    Sink(QByteArray& data, qsizetype expected) : data(data) { grow(std::max<qsizetype>(expected, 256)); }
    ~Sink() { data.resize(at - data.constData()); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    char* room(qsizetype bytes) {
        if (end - at < bytes) {
            grow(std::max(data.size() * 2, (at - data.constData()) + bytes));
        }
        return at;
    }
    void put(const char* bytes, qsizetype size) {
        std::memcpy(room(size), bytes, size_t(size));
        at += size;
    }
    template <qsizetype N> void put(const char (&text)[N]) { put(text, N - 1); }
    void put(char c) {
        *room(1) = c;
        ++at;
    }

    void string(QStringView text);
    void number(double value);
    void uuid(const QUuid& id);

private:
    // To exactly that size: resize() alone would round a large block up to a power of two, which
    // glibc then maps afresh on every save instead of reusing the last one's pages.
    void grow(qsizetype size) {
        const qsizetype used = at ? at - data.constData() : 0;
        data.reserve(size);
        data.resize(size);
        at = data.data() + used;
        end = data.data() + data.size();
    }

    QByteArray& data;
    char* at = nullptr;
    char* end = nullptr;
};

char hexDigit(uint value, const char* digits = "0123456789abcdef") {
    return digits[value & 0xf];
}

// One character of a string at `from`, two for a surrogate pair; returns where the output goes on.
char* putUnit(char* out, const char16_t*& from, const char16_t* last) {
    const char16_t unit = *from++;
    if (unit < 0x80) {
        if (unit >= 0x20 && unit != u'"' && unit != u'\\') {
            *out++ = char(unit);
            return out;
        }
        *out++ = '\\';
        switch (unit) {
        case u'"':
            *out++ = '"';
            break;
        case u'\\':
            *out++ = '\\';
            break;
        case u'\b':
            *out++ = 'b';
            break;
        case u'\f':
            *out++ = 'f';
            break;
        case u'\n':
            *out++ = 'n';
            break;
        case u'\r':
            *out++ = 'r';
            break;
        case u'\t':
            *out++ = 't';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = hexDigit(unit >> 4);
            *out++ = hexDigit(unit);
        }
    } else if (unit < 0x800) {
        *out++ = char(0xc0 | (unit >> 6));
        *out++ = char(0x80 | (unit & 0x3f));
    } else if (!QChar::isSurrogate(unit)) {
        *out++ = char(0xe0 | (unit >> 12));
        *out++ = char(0x80 | ((unit >> 6) & 0x3f));
        *out++ = char(0x80 | (unit & 0x3f));
    } else if (QChar::isHighSurrogate(unit) && from != last && QChar::isLowSurrogate(*from)) {
        const char32_t code = QChar::surrogateToUcs4(unit, *from++);
        *out++ = char(0xf0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3f));
        *out++ = char(0x80 | ((code >> 6) & 0x3f));
        *out++ = char(0x80 | (code & 0x3f));
    } else {
        *out++ = '\\';
        *out++ = 'u';
        for (const int shift : {12, 8, 4, 0}) {
            *out++ = hexDigit(unit >> shift);
        }
    }
    return out;
}

// The escapes and UTF-8 of QJsonDocument: quotes, backslashes and control characters escaped, a
// surrogate without its other half as \uXXXX, everything else as UTF-8.
void Sink::string(QStringView text) {
    const char16_t* from = text.utf16();
    const char16_t* const last = from + text.size();
    put('"');
    while (from != last) {
        // A slice at a time, so a long text never asks for room for its worst case all at once: at
        // most six bytes a unit (\uXXXX), and a surrogate pair may take one unit past the slice.
        const char16_t* const stop = from + std::min<qsizetype>(last - from, 4096);
        char* out = room(6 * (stop - from) + 6);
        while (from < stop) {
#if defined(__SSE2__)
            // Eight plain ASCII characters at a time: none below a space, above 0x7f, a quote or a backslash.
            while (stop - from >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
                // Signed compares: units from 0x8000 up count as below a space.
                const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                                                  _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7f))),
                                                     _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                                                  _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))));
                if (_mm_movemask_epi8(special) != 0) {
                    break;
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
                out += 8;
                from += 8;
            }
            if (from == stop) {
                break;
            }
#endif
            out = putUnit(out, from, last);
        }
        at = out;
    }
    put('"');
}

// QJsonValue keeps a whole double that an integer holds exactly as that integer, and writes any
// other finite one in its shortest form.
void Sink::number(double value) {
    constexpr double exactIntegers = 9007199254740992.0; // 2^53
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < exactIntegers &&
        !(value == 0 && std::signbit(value))) {
        char* out = room(24);
        at = std::to_chars(out, out + 24, qint64(value)).ptr;
        return;
    }
    if (std::isfinite(value) && std::trunc(value) != value) {
        // From one up, a fraction's shortest form has no exponent, in Qt's form as in the standard one.
        if (std::abs(value) >= 1) {
            char* out = room(32);
            const auto written = std::to_chars(out, out + 32, value);
            if (written.ec == std::errc() && std::find(out, written.ptr, 'e') == written.ptr) {
                at = written.ptr;
                return;
            }
        }
        const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        put(text.constData(), text.size());
        return;
    }
    // The rare rest (large whole numbers, negative zero, infinities) exactly as Qt writes them.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    put(array.constData() + 1, array.size() - 2);
}

// Upper-case, without braces: UuidText::format.
void Sink::uuid(const QUuid& id) {
    constexpr const char* digits = "0123456789ABCDEF";
    char* out = room(38);
    *out++ = '"';
    const auto hex = [&out, digits](quint64 value, int count) {
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) {
            *out++ = hexDigit(uint(value >> shift), digits);
        }
    };
    hex(id.data1, 8);
    *out++ = '-';
    hex(id.data2, 4);
    *out++ = '-';
    hex(id.data3, 4);
    *out++ = '-';
    hex(quint64(id.data4[0]) << 8 | id.data4[1], 4);
    *out++ = '-';
    for (int i = 2; i < 8; ++i) {
        hex(id.data4[i], 2);
    }
    *out++ = '"';
    at = out;
}

template <qsizetype N> void putText(Sink& sink, const char (&key)[N], const std::optional<QString>& value) {
    if (value) {
        sink.put(key);
        sink.string(*value);
    }
}

template <qsizetype N> void putData(Sink& sink, const char (&key)[N], const std::optional<QByteArray>& value) {
    if (value) {
        sink.put(key);
        const QByteArray base64 = value->toBase64();
        sink.put('"');
        sink.put(base64.constData(), base64.size());
        sink.put('"');
    }
}

// ClipItem::toJson() as QJsonDocument writes it: the keys in the order QJsonObject keeps them, sorted.
void putClip(Sink& sink, const ClipItem& clip) {
    sink.put('{');
    if (clip.colorHex) {
        sink.put("\"colorHex\":");
        sink.string(*clip.colorHex);
        sink.put(',');
    }
    sink.put("\"createdAt\":");
    sink.number(clip.createdAt.secondsSinceReferenceDate);
    putText(sink, ",\"customTitle\":", clip.customTitle);
    if (clip.fileListCut) {
        sink.put(",\"fileListCut\":true");
    }
    sink.put(",\"fileURLs\":[");
    for (qsizetype i = 0; i < clip.fileURLs.size(); ++i) {
        if (i > 0) {
            sink.put(',');
        }
        sink.string(clip.fileURLs.at(i));
    }
    sink.put(']');
    putData(sink, ",\"htmlData\":", clip.htmlData);
    sink.put(",\"id\":");
    sink.uuid(clip.id);
    putText(sink, ",\"imageFileName\":", clip.imageFileName);
    putText(sink, ",\"imageHash\":", clip.imageHash);
    putText(sink, ",\"ocrText\":", clip.ocrText);
    putData(sink, ",\"rtfData\":", clip.rtfData);
    putText(sink, ",\"sourceAppName\":", clip.sourceAppName);
    putText(sink, ",\"sourceBundleID\":", clip.sourceBundleID);
    putText(sink, ",\"text\":", clip.text);
    sink.put(",\"type\":");
    sink.string(rawValue(clip.type));
    sink.put('}');
}

} // namespace

QByteArray StoreJsonWriter::toJson(const ClipboardStore::Snapshot& snapshot) {
    // Everything but the history is small: serialised whole, with an empty history to fill in.
    ClipboardStore::Snapshot rest{
        {}, snapshot.pinboards, snapshot.retentionPrunedRecordNames, snapshot.cloudDeletedRecordNames};
    const QByteArray outer = rest.toJson();
    // Keys are written sorted, so the only names before it are inside arrays of strings, where a quote
    // is escaped: the first match is the key itself.
    const QByteArray emptyHistory = QByteArrayLiteral("\"history\":[]");
    const qsizetype at = outer.indexOf(emptyHistory);
    Q_ASSERT(at >= 0);
    const qsizetype split = at + emptyHistory.size() - 1;

    QByteArray data;
    {
        // A first document is guessed at a few hundred bytes a clip; later ones at the last one's size.
        const qsizetype last = lastSize.load(std::memory_order_relaxed);
        Sink sink(data, last > 0 ? last + 4096 : outer.size() + 512 * snapshot.history.size());
        sink.put(outer.constData(), split);
        for (qsizetype i = 0; i < snapshot.history.size(); ++i) {
            if (i > 0) {
                sink.put(',');
            }
            putClip(sink, snapshot.history.at(i));
        }
        sink.put(outer.constData() + split, outer.size() - split);
    }
    lastSize.store(data.size(), std::memory_order_relaxed);
    return data;
}
