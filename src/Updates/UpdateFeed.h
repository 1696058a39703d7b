#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <optional>
#include <sodium.h>

// One release announced by the update feed: an RSS item whose enclosure names the archive, its
// length, the build version and the Ed25519 signature of the archive.
struct UpdateFeedItem {
    QString title;
    // The build number compared with the running one, as "12" or "1.4.2".
    QString version;
    // The version shown to people; the build version when the feed has none.
    QString displayVersion;
    QUrl archiveURL;
    qint64 length = 0;
    QByteArray signature;

    bool operator==(const UpdateFeedItem&) const = default;
};

namespace UpdateFeed {

inline constexpr int signatureBytes = 64;
inline constexpr int publicKeyBytes = 32;
// Archives larger than this are never fetched, whatever the feed announces.
inline constexpr qint64 maximumArchiveBytes = 512LL * 1024 * 1024;

// The items of an RSS document whose enclosure is complete and usable (an https archive, or http
// to this machine; a length within the cap; a 64-byte signature); none when the document is not RSS.
// Items refused only for a plain-http archive elsewhere go to `insecure`, when given.
std::optional<QList<UpdateFeedItem>> parse(const QByteArray& xml, QList<UpdateFeedItem>* insecure = nullptr);

// Ed25519 over `data`; false for a signature or key of the wrong size.
bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// Ed25519 over data handed in piece by piece, so that an archive never has to be held whole: the
// same answer as verify() over the pieces joined.
class SignatureStream {
public:
    SignatureStream(const QByteArray& signature, const QByteArray& publicKey);
    void add(QByteArrayView piece);
    // Once only.
    bool holds();

private:
    crypto_hash_sha512_state state{};
    QByteArray signature;
    QByteArray publicKey;
    bool usable = false;
};

// Ed25519 over a file's content, read a piece at a time; false when it cannot be read or once
// `cancelled` is set.
bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey,
                const std::atomic_bool* cancelled = nullptr);

// Dotted numbers compared part by part; a missing part counts as 0. Negative, zero or positive.
int compareVersions(const QString& left, const QString& right);

// The newest item later than `installed`, if any.
std::optional<UpdateFeedItem> newest(const QList<UpdateFeedItem>& items, const QString& installed);

// Where the feed's detached signature lives: the feed's address with ".sig" added to its path.
QUrl signatureURL(const QUrl& feed);

} // namespace UpdateFeed
