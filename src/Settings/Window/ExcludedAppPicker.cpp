/*
 * Shows a window for choosing among the installed applications, backed by a list model tied to the
 * settings. The window is set up once in the constructor and then reused. Each opening from the
 * closed state starts with an empty search and a fresh list.
 */
#include "Settings/Window/ExcludedAppPicker.h"

#include "Platform/PlatformServices.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QQuickWindow>

namespace {

// A given workspace is only borrowed and must outlive the returned function. The shared one is
// captured by shared pointer and so kept alive; without either, the source is empty.
ExcludedAppPickerModel::Source installedApplications(Workspace* given) {
    if (given) {
        return [given] { return given->installedApplications(QLocale()); };
    }
    std::shared_ptr<Workspace> workspace = Platform::services().workspace;
    if (!workspace) {
        return {};
    }
    return [workspace] { return workspace->installedApplications(QLocale()); };
}

} // namespace

ExcludedAppPicker::ExcludedAppPicker(Settings& settings, Workspace* workspace, QObject* parent)
    : QObject(parent), m_model(settings, installedApplications(workspace)) {
    SecondaryWindowController::Options options;
    options.source =
        SecondaryWindowController::moduleUrl(QStringLiteral("Settings/Window/ExcludedAppPickerWindow.qml"));
    options.title = localized(windowTitle);
    options.properties.insert(QStringLiteral("picker"), QVariant::fromValue(&m_model));
    options.workspace = workspace;
    host = std::make_unique<SecondaryWindowController>(options);
    if (QQuickWindow* w = host->window()) {
        w->resize(windowSize);
    }
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            [this] { host->setTitle(localized(windowTitle)); });
}

ExcludedAppPicker::~ExcludedAppPicker() = default;

void ExcludedAppPicker::present(QWindow* over) {
    QQuickWindow* w = host->window();
    if (!w) {
        return;
    }
    // A picker that is already open keeps its search text, list and position and is only presented
    // again.
    if (!host->isOpen()) {
        m_model.setSearchText(QString());
        m_model.reload();
        w->setTransientParent(over);
        if (over) {
            const QRect frame = over->geometry();
            // Centres the window: over a 1000 by 800 frame at 0,0, whose centre is 499,399, a 400
            // by 300 window goes to 299,249.
            w->setPosition(frame.center() - QPoint(w->width() / 2, w->height() / 2));
        }
    }
    host->present();
}

void ExcludedAppPicker::close() {
    host->close();
}

bool ExcludedAppPicker::isOpen() const {
    return host->isOpen();
}

QQuickWindow* ExcludedAppPicker::window() const {
    return host->window();
}
