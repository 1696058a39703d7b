#pragma once

#include "Models/ClipItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A named, coloured list of clips kept apart from the history.
struct Pinboard {
    QUuid id = QUuid::createUuid();
    QString name;
    QString colorHex; // read with colorFromHex
    QList<ClipItem> items;
    // Carried through reading, writing and equality; renaming removes it.
    std::optional<bool> isCloudPlaceholder;

    bool operator==(const Pinboard& other) const;

    QJsonObject toJson() const;
    // Strict like ClipItem::fromJson; one bad clip fails the pinboard.
    static std::optional<Pinboard> fromJson(const QJsonValue& value, QString* error = nullptr,
                                            const QString& where = QStringLiteral("pinboard"));

    static QJsonArray listToJson(const QList<Pinboard>& pinboards);
    static std::optional<QList<Pinboard>> listFromJson(const QJsonArray& array, QString* error = nullptr,
                                                       const QString& where = QStringLiteral("pinboards"));
};
