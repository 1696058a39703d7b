#include "Monitor/PasteQueue.h"

#include "Util/AutoHideSuppression.h"

#include "Language/Localization.h"
#include "Monitor/PasteService.h"
#include "Platform/Workspace.h"
#include "Store/ClipboardStore.h"

#include <QPointer>
#include <QSet>

PasteQueue::PasteQueue(Services services, Hooks hooks, QObject* parent)
    : QObject(parent), services(std::move(services)), hooks(std::move(hooks)) {}

PasteQueue::~PasteQueue() {
    // The files of a queue that never ended would otherwise stay in the store for the whole run.
    releaseLease();
}

void PasteQueue::startPasteQueue(const QList<ClipItem>& items) {
    if (items.isEmpty()) {
        return;
    }
    // A paste still waiting for its target gives up.
    PasteService::advancePasteGeneration();
    releaseLease();
    m_queueImageLease = services.store->retainQueueImages(items);
    m_queueTarget = hooks.pasteTarget ? hooks.pasteTarget() : std::nullopt;
    m_session.start(items);
    call(hooks.hideBar);
    call(hooks.presentWindow);
    if (m_queueTarget) {
        // The queue window took nothing from the user's application: put it in front again.
        services.workspace->activate(*m_queueTarget);
    }
    call(hooks.rebuildStatusMenu);
}

void PasteQueue::startSelectionPasteQueue() {
    startPasteQueue(services.store->selectedVisibleItems());
}

void PasteQueue::pasteNextInQueue() {
    if (const std::optional<ClipItem> current = m_session.currentItem(); current && !ensureFileAccess(*current)) {
        return;
    }
    // The application in front comes first, so the user directs each paste.
    std::optional<RunningApplication> target;
    for (const std::optional<RunningApplication>& candidate :
         {services.workspace->frontmostApplication(), m_queueTarget,
          hooks.lastActiveApp ? hooks.lastActiveApp() : std::nullopt}) {
        if (candidate && canReceive(*candidate)) {
            target = candidate;
            break;
        }
    }
    if (!target) {
        showToast(noTargetMessage);
        return;
    }
    const std::optional<PasteQueueSession::Ticket> ticket = m_session.beginDispatch();
    if (!ticket) {
        return;
    }
    m_queueTarget = target;
    call(hooks.hideBar);
    QPointer<PasteQueue> weak(this);
    services.paste(ticket->item, *target, [weak, ticket = *ticket](bool submitted) {
        if (weak) {
            weak->finishDispatch(ticket, submitted);
        }
    });
}

void PasteQueue::finishDispatch(const PasteQueueSession::Ticket& ticket, bool submitted) {
    if (!m_session.complete(ticket, submitted)) {
        return;
    }
    call(hooks.rebuildStatusMenu);
    if (!submitted && m_session.hasPending()) {
        showToast(keptMessage);
    }
}

void PasteQueue::endPasteQueue() {
    PasteService::advancePasteGeneration();
    m_session.start({});
    releaseLease();
    m_queueTarget.reset();
    call(hooks.orderOutWindow);
    call(hooks.rebuildStatusMenu);
}

PasteQueue::HotkeyAction PasteQueue::hotkeyAction(const PasteQueueSession& session, bool barIsUp) {
    if (session.hasPending() && !barIsUp) {
        return HotkeyAction::pasteNext;
    }
    if (session.isDone()) {
        return HotkeyAction::endQueueThenToggleBar;
    }
    return HotkeyAction::toggleBar;
}

bool PasteQueue::ensureFileAccess(const ClipItem& item) {
    if (item.type != ClipType::file || !hooks.ensureFileAccess) {
        return true;
    }
    // The prompt is modal: the bar must not hide itself while it is up.
    return AutoHideSuppression::during(hooks.isAutoHideSuppressed, hooks.setManualAutoHideSuppression,
                                       [&] { return hooks.ensureFileAccess(item); });
}

bool PasteQueue::canReceive(const RunningApplication& application) const {
    // A window that does not tell its process cannot be seen to end; it counts as running.
    const bool running = application.pid == 0 || services.workspace->isRunning(application.pid);
    return running && !(hooks.isQuillfen && hooks.isQuillfen(application));
}

void PasteQueue::releaseLease() {
    if (m_queueImageLease) {
        services.store->releaseQueueImages(*m_queueImageLease);
        m_queueImageLease.reset();
    }
}

void PasteQueue::call(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

void PasteQueue::showToast(const QString& message) {
    if (hooks.showToast) {
        hooks.showToast(localized(message), warningSymbol, toastSeconds);
    }
}
