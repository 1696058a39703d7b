#pragma once

#include "Platform/SharePicker.h"

#include <QStringList>
#include <memory>

class QMenu;

// A popup menu of what the desktop offers for the items: opening them with their default
// applications and composing an e-mail through xdg-email.
class DesktopSharePicker : public SharePicker {
    Q_OBJECT
public:
    explicit DesktopSharePicker(QVariantList items, QObject* parent = nullptr);
    ~DesktopSharePicker() override;

    void show(QWindow* window, const QRect& anchor) override;

    // The services that can take the items, in menu order.
    static QStringList services(const QVariantList& items, bool emailAvailable);
    // xdg-email's arguments: each file attached, texts and other URLs as the body. One argument
    // per value, so nothing is ever read by a shell.
    static QStringList emailArguments(const QVariantList& items);

private:
    void perform(const QString& service);

    const QVariantList items;
    std::unique_ptr<QMenu> menu;
    bool chosen = false;
};
