#pragma once

#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace BarFocusTargets {
Q_NAMESPACE

// The focus stops of the bar's toolbar; the order of the cases is the order of the row.
enum class BarFocusTarget { pinboards, newPinboard, search, type, source, date, browserRefresh, settings, more };
Q_ENUM_NS(BarFocusTarget)

// Every target in row order.
inline const QList<BarFocusTarget>& allCases() {
    static const QList<BarFocusTarget> cases{
        BarFocusTarget::pinboards,      BarFocusTarget::newPinboard, BarFocusTarget::search,
        BarFocusTarget::type,           BarFocusTarget::source,      BarFocusTarget::date,
        BarFocusTarget::browserRefresh, BarFocusTarget::settings,    BarFocusTarget::more};
    return cases;
}

// QML names targets by their case names ("search", "more"); an absent target is the empty name.
inline QString name(std::optional<BarFocusTarget> target) {
    return target ? QString::fromLatin1(QMetaEnum::fromType<BarFocusTarget>().valueToKey(int(*target))) : QString();
}
inline std::optional<BarFocusTarget> fromName(const QString& name) {
    bool ok = false;
    const int value = QMetaEnum::fromType<BarFocusTarget>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? std::optional<BarFocusTarget>(BarFocusTarget(value)) : std::nullopt;
}

} // namespace BarFocusTargets

using BarFocusTargets::BarFocusTarget;
