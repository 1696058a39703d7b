/*
 * Generates a fresh libsodium key pair and builds an RSS update feed as text. The feed carries a
 * signature already made over the archive; the feed's own signature is separate, made by passing
 * the bytes from feedFor to KeyPair::sign.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <sodium.h>

// A signing key made for one test run, and update feeds signed with it.
struct KeyPair {
    // Both buffers need their full size before the constructor body runs, because libsodium writes
    // through the raw pointers.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    KeyPair() {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& data) const {
        QByteArray signature(crypto_sign_BYTES, 0);
        // The length output may be null because a detached signature has the fixed size
        // crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

// A feed of two releases of one archive: build 2, and build `version` shown as "2.0".
inline QByteArray feedFor(const QUrl& archive, qint64 length, const QByteArray& signature,
                          const QString& version = QStringLiteral("7")) {
    // One arg() call fills all markers in a single pass, so an escape such as %20 in the encoded
    // address is not taken for a marker.
    return QStringLiteral(R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Quillfen</title>
<item><title>Old</title><enclosure url="%1" length="%2" version="2" signature="%3"/></item>
<item><title>New</title><enclosure url="%1" length="%2" version="%4" shortVersion="2.0" signature="%3"/></item>
</channel></rss>)")
        .arg(archive.toString(QUrl::FullyEncoded), QString::number(length), QString::fromLatin1(signature.toBase64()),
             version)
        .toUtf8();
}
