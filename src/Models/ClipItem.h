#pragma once

#include "Models/ClipType.h"
#include "Models/TimePoint.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One clip. A default-constructed clip is a new one: a fresh random identifier and the current time.
struct ClipItem {
    QUuid id = QUuid::createUuid();
    ClipType type = ClipType::text;
    std::optional<QString> text;
    std::optional<QByteArray> rtfData;
    std::optional<QByteArray> htmlData;
    // A bare "<UUID>.png" name inside the images folder (see isValidImageFileName).
    std::optional<QString> imageFileName;
    // SHA-256 of the PNG data, 64 lower-case hexadecimal digits.
    std::optional<QString> imageHash;
    std::optional<QString> ocrText;
    // Absolute URL strings; empty for every kind but file.
    QStringList fileURLs;
    // Set only on clips kept when a copy's file list was cut short: fileURLs holds only the first of its
    // files. Nothing cuts lists any more; the mark is read and kept so those clips still say so.
    bool fileListCut = false;
    std::optional<QString> colorHex;
    std::optional<QString> sourceBundleID;
    std::optional<QString> sourceAppName;
    std::optional<QString> customTitle;
    TimePoint createdAt = TimePoint::now();
    // Not content: a value no other clip was made with, kept by copies. Whoever changes a kept clip
    // calls markChanged(), so what was made from the clip before (its search text) can tell it is out
    // of date without holding a copy. Equality, sameness and JSON ignore it.
    quint64 revision = newRevision();

    ClipItem() = default;
    // For readers that set every field: no fresh identifier is drawn and no clock read.
    struct Unset {};
    explicit ClipItem(Unset) : id(), createdAt() {}

    void markChanged() { revision = newRevision(); }
    static quint64 newRevision();

    // The title shown in cards, menus, the preview and the drag-out.
    QString displayTitle() const;
    // The clip as plain text for pasting, copying and sharing; none for images.
    std::optional<QString> plainText() const;
    // Lower-cased, NFC text that the Paste Bar search matches.
    QString searchableText() const;
    // The duplicate rule: same kind and same content; identity, times, titles, sources and
    // recognised text play no part.
    bool sameContent(const ClipItem& other) const;

    // All fields equal; texts compare by canonical equivalence, file URLs exactly.
    bool operator==(const ClipItem& other) const;

    // Only a bare "<UUID>.png" name can be joined to the images folder without leaving it.
    static bool isValidImageFileName(QStringView name);

    QJsonObject toJson() const;
    // Strict: any missing required key or value of the wrong form fails the whole clip.
    // `where` names the clip in the error text.
    static std::optional<ClipItem> fromJson(const QJsonValue& value, QString* error = nullptr,
                                            const QString& where = QStringLiteral("clip"));

    static QJsonArray listToJson(const QList<ClipItem>& items);
    // Fails as a whole when any element fails.
    static std::optional<QList<ClipItem>> listFromJson(const QJsonArray& array, QString* error = nullptr,
                                                       const QString& where = QStringLiteral("items"));
};
