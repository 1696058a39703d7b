#pragma once

#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace BarFilterFields {
Q_NAMESPACE

// The bar's three filters, in the order Left and Right move among them.
enum class BarFilterField { type, source, date };
Q_ENUM_NS(BarFilterField)

inline const QList<BarFilterField>& allCases() {
    static const QList<BarFilterField> cases{BarFilterField::type, BarFilterField::source, BarFilterField::date};
    return cases;
}

// QML names filters by their case names ("type", "source", "date"); an absent one is the empty name.
inline QString name(std::optional<BarFilterField> field) {
    return field ? QString::fromLatin1(QMetaEnum::fromType<BarFilterField>().valueToKey(int(*field))) : QString();
}
inline std::optional<BarFilterField> fromName(const QString& name) {
    bool ok = false;
    const int value = QMetaEnum::fromType<BarFilterField>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? std::optional<BarFilterField>(BarFilterField(value)) : std::nullopt;
}

} // namespace BarFilterFields

using BarFilterFields::BarFilterField;
