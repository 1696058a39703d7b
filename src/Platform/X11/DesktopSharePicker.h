#pragma once

#include "Platform/SharePicker.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QMenu;

// A popup menu of what the desktop offers for the items: opening them with their default
// applications (xdg-open) and composing an e-mail (xdg-email). The chosen tool is watched: one that
// cannot start or reports a failure is told as the service's failure.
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
    // What the service runs for the items: program and arguments, one run per item for opening.
    static QList<QStringList> commands(const QString& service, const QVariantList& items);
    // What a desktop tool's end means (the xdg-utils exit statuses); none: it did its work.
    static std::optional<Failure> failureOf(QProcess::ExitStatus status, int exitCode);

    // A tool that cannot do its work says so at once; one still running after this has started a
    // program (a mail client) that may run for hours, and counts as having shared.
    static constexpr int watchMilliseconds = 5000;

private:
    void perform(const QString& service);
    void ended(QProcess* process, std::optional<Failure> failure);
    void report();
    // A tool still running when the picker goes on is left to finish on its own, never killed.
    void letRunningGo();

    const QVariantList items;
    std::unique_ptr<QMenu> menu;
    bool chosen = false;
    QString performed;
    QList<QProcess*> running;
    std::optional<Failure> failure;
    bool reported = false;
    QTimer watch;
};
