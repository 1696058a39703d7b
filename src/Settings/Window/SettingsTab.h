#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace SettingsTabs {
Q_NAMESPACE
QML_NAMED_ELEMENT(SettingsTab)

// The panes of the settings window, in toolbar and cycling order.
enum class SettingsTab { general, model, updates, privacy, about };
Q_ENUM_NS(SettingsTab)

const QList<SettingsTab>& allCases();
// "general", "model", … — the case names.
QString rawValue(SettingsTab tab);
std::optional<SettingsTab> fromRawValue(const QString& raw);
// The English key of the pane's label, which is also the window title.
QString labelKey(SettingsTab tab);
// The symbol name of the pane's toolbar item.
QString symbol(SettingsTab tab);
// The pane `step` places away in cycling order, wrapping at both ends.
SettingsTab moved(SettingsTab tab, int step);

} // namespace SettingsTabs

using SettingsTabs::SettingsTab;
