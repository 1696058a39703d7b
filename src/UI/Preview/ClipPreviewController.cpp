/*
 * Runs the preview window around one long-lived model: show() loads the clip into the model,
 * builds the window on first use and presents it, while key presses reach the controller through
 * an event filter on that window. The closed signal leads to windowClosed(), which forgets the
 * clip and, if the bar was up at opening, asks for it back. The window binds to the model by
 * pointer, so the model has to outlive it; the member order sees to that, as the window is
 * destroyed first.
 */
#include "UI/Preview/ClipPreviewController.h"

#include "Language/Localization.h"
#include "UI/Preview/ClipPreviewKeys.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QScreen>
#include <utility>

// The parameter has been moved from by the time the model is built, so the model's hooks come from
// the member, which is declared before the model and therefore ready.
ClipPreviewController::ClipPreviewController(ClipboardStore& store, Hooks hooks, QObject* parent)
    : QObject(parent), hooks(std::move(hooks)), model(store, this->hooks.model) {
    connect(&Localization::shared(), &Localization::languageDidChange, this, &ClipPreviewController::refreshTitle);
}

// Defined here because destroying the unique_ptr needs the complete window controller type, which
// the header only forward-declares.
ClipPreviewController::~ClipPreviewController() = default;

void ClipPreviewController::show(const ClipItem& item) {
    // Has to be asked before present(), after which the window counts as open.
    if (!isVisible()) {
        // Stepping between clips keeps what was noted when the window opened.
        reopenBar = hooks.isBarUp && hooks.isBarUp();
    }
    previewed = item.id;
    // Filled before the window is created, so its bindings find the clip on their first read.
    model.setItem(item);
    if (!m_window) {
        SecondaryWindowController::Options options;
        options.source = SecondaryWindowController::moduleUrl(QStringLiteral("UI/Preview/ClipPreviewWindow.qml"));
        options.title = ClipPreviewModel::windowTitle(item);
        options.properties.insert(QStringLiteral("preview"), QVariant::fromValue(&model));
        m_window = std::make_unique<SecondaryWindowController>(options);
        connect(m_window.get(), &SecondaryWindowController::closed, this, &ClipPreviewController::windowClosed);
        if (QQuickWindow* window = m_window->window()) {
            window->installEventFilter(this);
            // Centred on the screen the first time; later it opens where it was left.
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                // An 800 by 600 window on an available area of 1920 by 1040 at the origin lands at
                // (560, 220).
                QRect frame(QPoint(), window->size());
                frame.moveCenter(screen->availableGeometry().center());
                window->setPosition(frame.topLeft());
            }
        }
    }
    // A window kept from an earlier preview still carries the previous clip's title.
    m_window->setTitle(ClipPreviewModel::windowTitle(item));
    m_window->present();
}

void ClipPreviewController::close() {
    if (m_window) {
        m_window->close();
    }
}

bool ClipPreviewController::isVisible() const {
    return m_window && m_window->isOpen();
}

void ClipPreviewController::refreshTitle() {
    if (m_window && model.item()) {
        m_window->setTitle(ClipPreviewModel::windowTitle(*model.item()));
    }
}

void ClipPreviewController::windowClosed() {
    // Both fields are cleared before the hook runs, so a preview opened from inside it starts
    // fresh and a repeated closed signal does not bring the bar back twice.
    const std::optional<QUuid> last = std::exchange(previewed, std::nullopt);
    const bool reopen = std::exchange(reopenBar, false);
    if (reopen && hooks.showBar) {
        hooks.showBar(last);
    }
}

bool ClipPreviewController::eventFilter(QObject* watched, QEvent* event) {
    if (!m_window || watched != m_window->window() || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Every text in the preview is read-only, so no input method composes in it.
    switch (ClipPreviewKeys::action(key->key(), key->modifiers(), key->isAutoRepeat(), false)) {
    case ClipPreviewKeys::Action::previous:
    case ClipPreviewKeys::Action::next:
        // Without a move hook the arrows go on to the window's ordinary handling instead of being
        // consumed.
        if (!hooks.move) {
            return QObject::eventFilter(watched, event);
        }
        hooks.move(key->key() == Qt::Key_Left ? -1 : 1);
        return true;
    case ClipPreviewKeys::Action::close:
        close();
        return true;
    // An auto-repeated Space or Escape is consumed without effect, so holding the key down does
    // not close the window.
    case ClipPreviewKeys::Action::swallow:
        return true;
    case ClipPreviewKeys::Action::pass:
        break;
    }
    return QObject::eventFilter(watched, event);
}
