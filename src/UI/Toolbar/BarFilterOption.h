#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// One choice of a bar filter: the identifier reported when it is chosen and the menu text. An
// empty identifier stands for no filter.
struct BarFilterOption {
    QString id;
    QString title;

    bool operator==(const BarFilterOption&) const = default;

    // QML passes options as a list of {id, title} maps.
    static QVariantList toVariantList(const QList<BarFilterOption>& options) {
        QVariantList list;
        for (const BarFilterOption& option : options)
            list.append(QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("title"), option.title}});
        return list;
    }
    static QList<BarFilterOption> fromVariantList(const QVariantList& list) {
        QList<BarFilterOption> options;
        for (const QVariant& entry : list) {
            const QVariantMap map = entry.toMap();
            options.append({map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("title")).toString()});
        }
        return options;
    }
};
