#include "Platform/X11/DesktopSharePicker.h"

#include "Platform/FileBookmarks.h"

#include <QDesktopServices>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

const QString emailProgram = QStringLiteral("xdg-email");

std::optional<QUrl> urlOf(const QVariant& item) {
    if (item.metaType() == QMetaType::fromType<QUrl>()) {
        const QUrl url = item.toUrl();
        return url.isValid() && !url.scheme().isEmpty() ? std::optional(url) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

DesktopSharePicker::DesktopSharePicker(QVariantList items, QObject* parent)
    : SharePicker(parent), items(std::move(items)) {}

DesktopSharePicker::~DesktopSharePicker() = default;

QStringList DesktopSharePicker::services(const QVariantList& items, bool emailAvailable) {
    QStringList result;
    if (items.isEmpty()) {
        return result;
    }
    const bool allURLs =
        std::all_of(items.begin(), items.end(), [](const QVariant& item) { return urlOf(item).has_value(); });
    if (allURLs) {
        result.append(QString::fromLatin1(openService));
    }
    if (emailAvailable && !emailArguments(items).isEmpty()) {
        result.append(QString::fromLatin1(emailService));
    }
    return result;
}

QStringList DesktopSharePicker::emailArguments(const QVariantList& items) {
    QStringList arguments;
    QStringList body;
    for (const QVariant& item : items) {
        if (const std::optional<QUrl> url = urlOf(item)) {
            if (const std::optional<QString> path = FileBookmarks::localPath(*url)) {
                arguments << QStringLiteral("--attach") << *path;
            } else {
                body.append(url->toString(QUrl::FullyEncoded));
            }
        } else if (item.metaType() == QMetaType::fromType<QString>() && !item.toString().isEmpty()) {
            body.append(item.toString());
        }
    }
    if (!body.isEmpty()) {
        arguments << QStringLiteral("--body") << body.join(QLatin1Char('\n'));
    }
    return arguments;
}

void DesktopSharePicker::show(QWindow* window, const QRect& anchor) {
    if (!window) {
        QTimer::singleShot(0, this, [this] { Q_EMIT dismissed(); });
        return;
    }
    const bool emailAvailable = !QStandardPaths::findExecutable(emailProgram).isEmpty();
    const QStringList offered = services(items, emailAvailable);
    menu = std::make_unique<QMenu>();
    if (offered.isEmpty()) {
        // The picker still opens: a share that shows nothing at all reads as a broken command.
        menu->addAction(title(QString::fromLatin1(noService)))->setEnabled(false);
    }
    for (const QString& service : offered) {
        menu->addAction(title(service), this, [this, service] {
            chosen = true;
            Q_EMIT didChoose(service);
            // The outcome follows the choice, never inside the menu's own signal.
            QTimer::singleShot(0, this, [this, service] { perform(service); });
        });
    }
    // The menu hides before it reports the chosen action: a dismissal is known only afterwards.
    connect(menu.get(), &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!chosen) {
                Q_EMIT dismissed();
            }
        });
    });
    menu->popup(window->mapToGlobal(anchor.bottomLeft()));
}

void DesktopSharePicker::perform(const QString& service) {
    bool succeeded = true;
    if (service == QLatin1String(openService)) {
        for (const QVariant& item : items) {
            succeeded = QDesktopServices::openUrl(*urlOf(item)) && succeeded;
        }
    } else {
        succeeded = QProcess::startDetached(emailProgram, emailArguments(items));
    }
    if (succeeded) {
        Q_EMIT didShare(service);
    } else {
        Q_EMIT didFailToShare(service, QStringLiteral("The service did not start."));
    }
}
