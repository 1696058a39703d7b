#include "UI/Bar/BarWindowController.h"

#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarPanel.h"
#include "UI/Bar/BarPlacement.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/WindowCompositing.h"
#include "UI/Toolbar/BarFilterButton.h"
#include "UI/Toolbar/BarFirstResponder.h"
#include "UI/Windows/QmlEngineSetup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

BarFocusTarget targetOf(BarFilterField field) {
    switch (field) {
    case BarFilterField::type:
        return BarFocusTarget::type;
    case BarFilterField::source:
        return BarFocusTarget::source;
    case BarFilterField::date:
        return BarFocusTarget::date;
    }
    return BarFocusTarget::type;
}

bool isFilterTarget(std::optional<BarFocusTarget> target) {
    return target == BarFocusTarget::type || target == BarFocusTarget::source || target == BarFocusTarget::date;
}

// The view compiled ahead, with the engine it was compiled in; taken by the next controller, and
// dropped by it when it is for another view, so no engine outlives its use.
struct PreparedContent {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQmlComponent> component;
};

PreparedContent& preparedContent() {
    static PreparedContent prepared;
    return prepared;
}

// Controllers alive now: each has an engine and a view of its own already.
int liveControllers = 0;

std::unique_ptr<QQmlEngine> makeEngine() {
    auto engine = std::make_unique<QQmlEngine>();
    QmlEngineSetup::prepare(*engine);
    return engine;
}

} // namespace

BarWindowController::BarWindowController(Hooks hooks, QUrl contentUrl, QObject* parent)
    : QObject(parent), hooks(std::move(hooks)), panel(std::make_unique<BarPanel>()) {
    ++liveControllers;
    panel->commandShortcut = [this](const QKeyEvent& event) {
        return this->hooks.handleCommandShortcut && this->hooks.handleCommandShortcut(event);
    };
    connect(panel.get(), &QWindow::activeChanged, this, &BarWindowController::activeChanged);
    connect(panel.get(), &QQuickWindow::activeFocusItemChanged, this, &BarWindowController::firstResponderChanged);
    connect(panel.get(), &BarPanel::blockedByModalChanged, this, &BarWindowController::blockedByModalChanged);
    connect(panel.get(), &BarPanel::geometryReported, this, &BarWindowController::panelGeometryReported);
    // The view takes the window's size as the window system reports it, within the same event, so
    // no frame is drawn for a size the window does not have (yet, or any longer).
    connect(panel->contentItem(), &QQuickItem::widthChanged, this, &BarWindowController::followWindowSize);
    connect(panel->contentItem(), &QQuickItem::heightChanged, this, &BarWindowController::followWindowSize);
    // The slide is drawn where the time has brought it when each frame is made, so the first frame
    // of an opening shows the bar already on its way instead of a frame with nothing of it yet. The
    // ticks ask for the frames between, and move the bar on when no frame is drawn.
    connect(panel.get(), &QQuickWindow::afterAnimating, this, &BarWindowController::advanceSlide);
    slideTicks.setTimerType(Qt::PreciseTimer);
    slideTicks.setInterval(16);
    connect(&slideTicks, &QTimer::timeout, this, [this] {
        advanceSlide();
        panel->update();
    });
    // A window manager that never answers a request must not stop the resizing.
    panelFrameFallback.setSingleShot(true);
    panelFrameFallback.setInterval(250);
    connect(&panelFrameFallback, &QTimer::timeout, this, &BarWindowController::panelGeometryReported);
    loadContent(contentUrl);
    installFocusRegistrations();
}

BarWindowController::~BarWindowController() {
    // Tearing the window down must not run the auto-hide rule or a slide's end.
    QObject::disconnect(panel.get(), nullptr, this, nullptr);
    delete root.data();
    panel.reset();
    --liveControllers;
}

QQuickWindow* BarWindowController::window() const {
    return panel.get();
}

bool BarWindowController::blockedByModal() const {
    return panel->isBlockedByModal();
}

Settings& BarWindowController::settings() const {
    return hooks.settings ? *hooks.settings : Settings::shared();
}

ClipboardStore& BarWindowController::store() const {
    return hooks.store ? *hooks.store : ClipboardStore::shared();
}

void BarWindowController::prepareContent(const QUrl& contentUrl) {
    // A bar made before this (opened early) would never use it: a second engine kept for nothing.
    if (liveControllers > 0)
        return;
    PreparedContent& prepared = preparedContent();
    if (prepared.component && prepared.component->url() == contentUrl)
        return;
    prepared.component.reset();
    prepared.engine = makeEngine();
    prepared.component = std::make_unique<QQmlComponent>(prepared.engine.get(), contentUrl);
}

bool BarWindowController::hasPreparedContent() {
    return preparedContent().component != nullptr;
}

void BarWindowController::loadContent(const QUrl& url) {
    PreparedContent prepared = std::exchange(preparedContent(), PreparedContent{});
    std::unique_ptr<QQmlComponent> compiled;
    if (prepared.component && prepared.component->url() == url) {
        engine = std::move(prepared.engine);
        compiled = std::move(prepared.component);
    } else {
        engine = makeEngine();
        compiled = std::make_unique<QQmlComponent>(engine.get(), url);
    }
    QQmlComponent& component = *compiled;
    QObject* object = component.createWithInitialProperties({
        {QStringLiteral("controller"), QVariant::fromValue(this)},
        {QStringLiteral("searchBridge"), QVariant::fromValue(&m_searchBridge)},
        {QStringLiteral("filterBridge"), QVariant::fromValue(&m_filterBridge)},
        {QStringLiteral("toolbarFocus"), QVariant::fromValue(&m_toolbarFocus)},
    });
    root = qobject_cast<QQuickItem*>(object);
    if (!root) {
        qWarning("Paste Bar view did not load: %s", qPrintable(component.errorString()));
        delete object;
        return;
    }
    root->setParent(panel->contentItem());
    root->setParentItem(panel->contentItem());
    placeContent(panel->geometry(), panel->height());
    panel->setSlidingContent(root);
}

void BarWindowController::installFocusRegistrations() {
    QPointer<BarSearchFieldBridge> search(&m_searchBridge);
    m_toolbarFocus.registerTarget(
        BarFocusTarget::search, nullptr, [search] { return search && search->focusPreservingSelection(); },
        [search](QQuickWindow* window) { return search && search->ownsFocus(window); });

    QPointer<BarFilterBridge> filters(&m_filterBridge);
    for (const BarFilterField field : BarFilterFields::allCases()) {
        m_toolbarFocus.registerTarget(
            targetOf(field), nullptr, [filters, field] { return filters && filters->focus(field); },
            [filters, field](QQuickWindow* window) {
                auto* button = window ? qobject_cast<BarFilterButton*>(window->activeFocusItem()) : nullptr;
                return filters && button && button->bridge() == filters && filters->focusedField() == field;
            });
    }

    m_filterBridge.onTab = [this](bool backwards) { return m_toolbarFocus.move(backwards ? -1 : 1, panel.get()); };
    m_filterBridge.onFocusChanged = [this](std::optional<BarFilterField> field) {
        if (field)
            m_toolbarFocus.didFocus(targetOf(*field));
        else if (isFilterTarget(m_toolbarFocus.focusedTarget()))
            m_toolbarFocus.setFocusedTarget(std::nullopt);
    };
}

void BarWindowController::setPhase(BarPhase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void BarWindowController::clearKeyboardFocus() {
    // A Qt window never refuses to drop its focus item, so the toolbar target always follows.
    BarFirstResponder::clear(panel.get());
    // An inactive window has no active focus item, yet the control that last had the keyboard keeps
    // its focus and would take the keyboard again on the next activation.
    if (QQuickItem* kept = panel->contentItem()->scopedFocusItem())
        kept->setFocus(false, Qt::OtherFocusReason);
    m_toolbarFocus.setFocusedTarget(std::nullopt);
}

void BarWindowController::showCards() {
    if (store().barInputMode() != BarInputMode::cards)
        store().setBarInputMode(BarInputMode::cards);
}

void BarWindowController::placeContent(const QRect& frame, double y) {
    if (!root)
        return;
    root->setSize(frame.size());
    root->setPosition(QPointF(0, y));
}

void BarWindowController::show() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> frames;
    for (const QScreen* screen : screens)
        frames.append(screen->geometry());
    const auto index = BarPlacement::targetScreen(QCursor::pos(), frames);
    if (!index)
        return;

    const QRect visible = screens.at(*index)->availableGeometry();
    const QRect frame = BarPlacement::pixelFrame(BarPlacement::frame(visible, settings().barHeight()));
    m_targetVisibleFrame = visible;
    m_resizeSession.reset();
    m_focusLossHideStartedAt.reset();
    // The content starts one full height below the window's bottom edge and slides up; the window
    // shows none of it until it has been drawn there.
    panel->forgetDrawnContent();
    panelFrameFallback.stop();
    panelFramePending = false;
    panel->setGeometry(frame);
    panelFrame = askedFrame = frame;
    if (!root)
        return;
    placeContent(frame, frame.height());

    const int epoch = ++m_epoch;
    setPhase(BarPhase::showing(epoch));
    // Resized later with its grabber, the bar stays put against the bottom edge, and the rows it
    // gains show its own colour until they are drawn.
    panel->create();
    WindowCompositing::shared().keepDrawingAtBottomEdge(*panel, Theme::shared().window());
    panel->show();
    panel->raise();
    panel->requestActivate();
    // A bar shown again while it still has the keyboard hears no activation.
    activeSinceShow = panel->isActive();

    m_searchBridge.resign();
    clearKeyboardFocus();
    showCards();
    slide(0, showMilliseconds, QEasingCurve::OutCubic, epoch, &BarWindowController::finishShow);
}

void BarWindowController::hide() {
    clearKeyboardFocus();
    if (!root || !m_phase.isUp())
        return;
    cancelBarResize();
    const int epoch = ++m_epoch;
    setPhase(BarPhase::hiding(epoch));
    slide(root->height(), hideMilliseconds, QEasingCurve::InCubic, epoch, &BarWindowController::finishHide);
}

void BarWindowController::forceHide() {
    clearKeyboardFocus();
    m_resizeSession.reset();
    stopSlide();
    ++m_epoch;
    setPhase(BarPhase::hidden());
    panel->hide();
}

void BarWindowController::slide(double toY, int milliseconds, QEasingCurve::Type curve, int epoch,
                                void (BarWindowController::*finish)(int)) {
    sliding = Slide{root->y(), toY, QEasingCurve(curve), milliseconds, {}, epoch, finish};
    sliding->clock.start();
    slideTicks.start();
    panel->update();
    // The end of the slide and a fallback both deliver the finishing step; the epoch makes the
    // later of the two, and any step of an older slide, a no-op.
    QTimer::singleShot(milliseconds + finishGraceMilliseconds, this, [this, epoch, finish] { (this->*finish)(epoch); });
}

void BarWindowController::advanceSlide() {
    if (!sliding || !root)
        return;
    const double progress = std::min(1.0, double(sliding->clock.elapsed()) / sliding->milliseconds);
    root->setY(sliding->from + (sliding->to - sliding->from) * sliding->curve.valueForProgress(progress));
    if (progress < 1)
        return;
    const int epoch = sliding->epoch;
    const auto finish = sliding->finish;
    stopSlide();
    QTimer::singleShot(0, this, [this, epoch, finish] { (this->*finish)(epoch); });
}

void BarWindowController::stopSlide() {
    sliding.reset();
    slideTicks.stop();
}

void BarWindowController::finishShow(int epoch) {
    if (m_epoch != epoch)
        return;
    m_epoch = epoch + 1;
    setPhase(BarPhase::shown());
    // The user may have clicked elsewhere while the bar slid in.
    if (panel->isVisible() && !panel->isActive())
        hideIfKeyboardStaysAway();
}

void BarWindowController::finishHide(int epoch) {
    if (m_epoch != epoch)
        return;
    m_epoch = epoch + 1;
    panel->hide();
    setPhase(BarPhase::hidden());
}

void BarWindowController::activeChanged() {
    if (panel->isActive()) {
        activeSinceShow = true;
        keyLoss.voidLoss();
        return;
    }
    // While sliding in, the end of the slide makes this test instead.
    if (m_phase == BarPhase::shown())
        hideIfKeyboardStaysAway();
}

void BarWindowController::hideIfKeyboardStaysAway() {
    if (!settings().hideOnClickOutside() || !activeSinceShow)
        return;
    const int epoch = m_epoch;
    keyLoss.lost(this, [this, epoch] {
        if (epoch != m_epoch || m_phase != BarPhase::shown() || panel->isActive() || !settings().hideOnClickOutside())
            return;
        applyAutoHideRule();
        if (m_phase.kind == BarPhaseKind::hiding)
            m_focusLossHideStartedAt = std::chrono::steady_clock::now();
    });
}

void BarWindowController::applyAutoHideRule() {
    if (hooks.autoHideSuppressed && hooks.autoHideSuppressed())
        return;
    if (hooks.endBrowserShelf)
        hooks.endBrowserShelf();
    if (hooks.stopKeyMonitor)
        hooks.stopKeyMonitor();
    hide();
}

bool BarWindowController::focusFilters(bool backwards) {
    return m_toolbarFocus.focus(backwards ? BarFocusTarget::date : BarFocusTarget::type);
}

void BarWindowController::setSearchFocused(bool focused) {
    if (focused)
        m_toolbarFocus.didFocus(BarFocusTarget::search);
    else if (m_toolbarFocus.focusedTarget() == BarFocusTarget::search)
        m_toolbarFocus.setFocusedTarget(std::nullopt);
}

bool BarWindowController::focusSearchAtEnd() {
    BarSearchFieldEditor* field = m_searchBridge.field();
    if (!field || !field->hasWindow() || !field->makeFirstResponder())
        return false;
    field->setSelectedRange({int(field->text().size()), 0});
    m_toolbarFocus.didFocus(BarFocusTarget::search);
    return true;
}

bool BarWindowController::searchHasMarkedText() const {
    const BarSearchFieldEditor* field = m_searchBridge.field();
    return field && field->hasMarkedText();
}

bool BarWindowController::isToolbarMenuTracking() const {
    return m_filterBridge.isMenuTracking() || m_toolbarFocus.isMenuTracking();
}

bool BarWindowController::filterOwnsKeyboard() const {
    if (m_filterBridge.isMenuTracking())
        return true;
    const auto* button = qobject_cast<BarFilterButton*>(panel->activeFocusItem());
    return button && button->bridge() == &m_filterBridge;
}

bool BarWindowController::searchOwnsFirstResponder() const {
    return m_searchBridge.ownsFocus(panel.get());
}

bool BarWindowController::resizeHandleOwnsKeyboard() const {
    const QQuickItem* focused = panel->activeFocusItem();
    return focused && focused->property("barResizeHandleResponder").toBool();
}

void BarWindowController::returnToClips() {
    if (searchOwnsFirstResponder())
        m_searchBridge.rememberSelection();
    clearKeyboardFocus();
    showCards();
}

void BarWindowController::beginBarResize(QPointF screenPoint) {
    if (m_phase != BarPhase::shown() || m_resizeSession || !m_targetVisibleFrame)
        return;
    m_resizeSession = BarResizeSession(panelFrame.height(), screenPoint.y(), QRectF(*m_targetVisibleFrame));
}

void BarWindowController::updateBarResize(QPointF screenPoint) {
    if (m_phase != BarPhase::shown() || !m_resizeSession)
        return;
    // Nothing is stored while dragging.
    applyResizeFrame(m_resizeSession->frame(screenPoint.y()));
}

void BarWindowController::endBarResize(QPointF screenPoint) {
    if (m_phase != BarPhase::shown() || !m_resizeSession)
        return;
    const QRectF frame = m_resizeSession->frame(screenPoint.y());
    const double height = m_resizeSession->finalPersistedHeight(screenPoint.y());
    m_resizeSession.reset();
    if (applyResizeFrame(frame))
        settings().setBarHeight(height);
}

void BarWindowController::cancelBarResize() {
    if (!m_resizeSession)
        return;
    const BarResizeSession session = *m_resizeSession;
    m_resizeSession.reset();
    if (m_phase == BarPhase::shown())
        applyResizeFrame(BarPlacement::frame(session.visibleFrame, session.initialPanelHeight));
}

void BarWindowController::adjustBarHeight(double step) {
    if (m_phase != BarPhase::shown() || m_resizeSession || !m_targetVisibleFrame)
        return;
    const QRectF frame = BarPlacement::frame(QRectF(*m_targetVisibleFrame), panelFrame.height() + step);
    if (applyResizeFrame(frame))
        settings().setBarHeight(frame.height());
}

bool BarWindowController::applyResizeFrame(const QRectF& frame) {
    // A screen too small for any bar gives an empty frame: leave the window as it is.
    if (!root || !(frame.width() > 0) || !(frame.height() > 0))
        return false;
    panelFrame = BarPlacement::pixelFrame(frame);
    requestPanelFrame();
    return true;
}

void BarWindowController::requestPanelFrame() {
    // One frame at a time: a window manager that answers late would otherwise report frames the
    // program has already left, and each would be drawn.
    if (panelFramePending || panelFrame == askedFrame)
        return;
    panelFramePending = true;
    askedFrame = panelFrame;
    panel->setGeometry(panelFrame);
    panelFrameFallback.start();
}

void BarWindowController::panelGeometryReported() {
    panelFrameFallback.stop();
    panelFramePending = false;
    requestPanelFrame();
}

void BarWindowController::followWindowSize() {
    if (root)
        root->setSize(panel->contentItem()->size());
}
