/*
 * Turns feed XML into release items, picks the newest and checks Ed25519 signatures with
 * libsodium. parse() passes an item's enclosure to enclosure(), and newest() chooses from the
 * resulting list with compareVersions(). Neither checks a signature beyond its form, so the feed's
 * bytes have to pass verify() before the parsed values are relied on. A downloaded archive goes
 * through verifyFile(), which hands a SignatureStream one piece after another and asks for the
 * answer once, at the end.
 */
#include "Updates/UpdateFeed.h"

#include "Util/CappedHttp.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>

namespace UpdateFeed {

namespace {

enum class Enclosure { usable, insecure, refused };

// Fills `item` as it goes, even when the result is refused, so the caller must look at the result
// before keeping the item.
Enclosure enclosure(const QXmlStreamAttributes& attributes, const QString& title, UpdateFeedItem& item) {
    item.title = title;
    item.archiveURL = QUrl(attributes.value(QLatin1StringView("url")).toString(), QUrl::StrictMode);
    bool lengthOK = false;
    item.length = attributes.value(QLatin1StringView("length")).toLongLong(&lengthOK);
    item.version = attributes.value(QLatin1StringView("version")).toString().trimmed();
    item.displayVersion = attributes.value(QLatin1StringView("shortVersion")).toString().trimmed();
    if (item.displayVersion.isEmpty()) {
        item.displayVersion = item.version;
    }
    const auto signature = QByteArray::fromBase64Encoding(attributes.value(QLatin1StringView("signature")).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    // The announced length must be a number from 1 to 536870912 (512 MiB); a missing or unreadable
    // one leaves lengthOK false.
    if (!signature || signature.decoded.size() != signatureBytes || !lengthOK || item.length <= 0 ||
        item.length > maximumArchiveBytes || item.version.isEmpty() || !item.archiveURL.isValid() ||
        item.archiveURL.host().isEmpty()) {
        return Enclosure::refused;
    }
    item.signature = *signature;
    // The scheme is judged last, so insecure means that everything else about the enclosure passed
    // and the item is complete, signature included.
    if (!CappedHttp::allowedScheme(item.archiveURL)) {
        return item.archiveURL.scheme() == QLatin1StringView("http") ? Enclosure::insecure : Enclosure::refused;
    }
    return Enclosure::usable;
}

} // namespace

std::optional<QList<UpdateFeedItem>> parse(const QByteArray& xml, QList<UpdateFeedItem>* insecure) {
    QXmlStreamReader reader(xml);
    QList<UpdateFeedItem> items;
    bool sawRss = false;
    bool inItem = false;
    QString title;
    // Kept until the item's end tag, because the title may come after the enclosure. With several
    // enclosures in one item the last one counts.
    std::optional<QXmlStreamAttributes> attributes;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            // Only the root element is held to this test, since sawRss is set right after it.
            if (!sawRss && name != QLatin1StringView("rss")) {
                return std::nullopt;
            }
            sawRss = true;
            if (name == QLatin1StringView("item")) {
                inItem = true;
                title.clear();
                attributes.reset();
            } else if (inItem && name == QLatin1StringView("title")) {
                // This also consumes the title's end tag, so the loop goes on with what follows
                // the title.
                title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (inItem && name == QLatin1StringView("enclosure")) {
                attributes = reader.attributes();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1StringView("item")) {
            inItem = false;
            UpdateFeedItem item;
            const Enclosure kind = attributes ? enclosure(*attributes, title, item) : Enclosure::refused;
            if (kind == Enclosure::usable) {
                items.append(std::move(item));
            } else if (kind == Enclosure::insecure && insecure) {
                insecure->append(std::move(item));
            }
        }
    }
    // A parse error ends the loop through atEnd(). The items gathered before it are dropped and
    // `insecure` is emptied, so a feed cut off halfway never yields a partial list.
    if (reader.hasError() || !sawRss) {
        if (insecure) {
            insecure->clear();
        }
        return std::nullopt;
    }
    return items;
}

bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    // The sizes come first because libsodium reads exactly 64 and 32 bytes through the bare
    // pointers. sodium_init() returns 1 when the library is already set up, so only a negative
    // result is a failure.
    if (signature.size() != signatureBytes || publicKey.size() != publicKeyBytes || sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

// With a wrong size or a failed sodium_init() the stream stays unusable: add() then ignores its
// pieces and holds() answers false.
SignatureStream::SignatureStream(const QByteArray& signature, const QByteArray& publicKey)
    : signature(signature), publicKey(publicKey),
      usable(signature.size() == signatureBytes && publicKey.size() == publicKeyBytes && sodium_init() >= 0) {
    if (usable) {
        // The hash the signature covers is of R, the key and the message, in this order.
        crypto_hash_sha512_init(&state);
        // Only R, the first half of the 64-byte signature, is hashed; the second half is S, which
        // holds() uses.
        crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(signature.constData()), 32);
        crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(publicKey.constData()), 32);
    }
}

void SignatureStream::add(QByteArrayView piece) {
    if (usable) {
        crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                                  static_cast<unsigned long long>(piece.size()));
    }
}

bool SignatureStream::holds() {
    if (!usable) {
        return false;
    }
    // Finishing the hash uses up its state, so a second call returns false and later pieces are
    // ignored.
    usable = false;
    const auto* r = reinterpret_cast<const unsigned char*>(signature.constData());
    const unsigned char* s = r + 32;
    const auto* a = reinterpret_cast<const unsigned char*>(publicKey.constData());
    // As strict as the one-shot check: S below the group order, R and the key proper points.
    unsigned char wide[64] = {};
    // The reduction takes 64 little-endian bytes, so S is padded with zeros. It comes back
    // unchanged only when it is below the group order; otherwise S plus the order would pass as a
    // second signature for the same data.
    std::copy(s, s + 32, wide);
    unsigned char reduced[32];
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    if (sodium_memcmp(reduced, s, 32) != 0 || !crypto_core_ed25519_is_valid_point(r) ||
        !crypto_core_ed25519_is_valid_point(a)) {
        return false;
    }
    unsigned char digest[64];
    crypto_hash_sha512_final(&state, digest);
    unsigned char h[32];
    // The 64-byte SHA-512 digest becomes a 32-byte scalar modulo the group order, as the
    // multiplication below needs.
    crypto_core_ed25519_scalar_reduce(h, digest);
    // R = [S]B - [h]A.
    unsigned char sb[32];
    unsigned char ha[32];
    unsigned char expected[32];
    // The noclamp variants use S and h exactly as they are; clamping would change bits of the
    // scalars and the equation would no longer hold.
    if (crypto_scalarmult_ed25519_base_noclamp(sb, s) != 0 || crypto_scalarmult_ed25519_noclamp(ha, h, a) != 0 ||
        crypto_core_ed25519_sub(expected, sb, ha) != 0) {
        return false;
    }
    return crypto_verify_32(expected, r) == 0;
}

bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey,
                const std::atomic_bool* cancelled) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    SignatureStream stream(signature, publicKey);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Looked at before each read, so a cancellation takes effect after at most one more piece
        // of 1 MiB.
        if (cancelled && cancelled->load()) {
            return false;
        }
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        stream.add(QByteArrayView(piece.constData(), got));
    }
    return stream.holds();
}

// Parts compare as numbers, not text: "1.10" is later than "1.9", and "1.4" equals "1.4.0" but is
// earlier than "1.4.2". A part that is not a number reads as 0.
int compareVersions(const QString& left, const QString& right) {
    const QStringList a = left.split(QLatin1Char('.'));
    const QStringList b = right.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qlonglong x = i < a.size() ? a[i].toLongLong() : 0;
        const qlonglong y = i < b.size() ? b[i].toLongLong() : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

std::optional<UpdateFeedItem> newest(const QList<UpdateFeedItem>& items, const QString& installed) {
    std::optional<UpdateFeedItem> best;
    for (const UpdateFeedItem& item : items) {
        // Both comparisons are strict: the installed version is never offered again, and of two
        // items with equal versions the earlier in the list wins.
        if (compareVersions(item.version, installed) > 0 &&
            (!best || compareVersions(item.version, best->version) > 0)) {
            best = item;
        }
    }
    return best;
}

// Only the path changes: "/updates/feed.xml" becomes "/updates/feed.xml.sig".
QUrl signatureURL(const QUrl& feed) {
    QUrl url = feed;
    url.setPath(feed.path() + QStringLiteral(".sig"));
    return url;
}

} // namespace UpdateFeed
