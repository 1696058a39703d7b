/*
 * Turns the running queue's state into the texts and button states the paste-queue window binds
 * to, and its button presses into calls on the queue or the hooks. Nothing is cached here: the
 * getters read the queue and settings afresh, and the one changed signal makes the bindings ask
 * again. A hook may be left empty, so it is tested before it is called.
 */
#include "UI/PasteQueue/PasteQueueViewModel.h"

#include "Language/AppLanguage.h"
#include "Language/Localization.h"
#include "Monitor/PasteQueueSession.h"
#include "Settings/Model/Settings.h"

#include <QLocale>

PasteQueueViewModel::PasteQueueViewModel(PasteQueueSession& queue, const Settings& settings, Hooks hooks,
                                         QObject* parent)
    : QObject(parent), queue(queue), settings(settings), hooks(std::move(hooks)) {
    for (const auto signal : {&PasteQueueSession::itemsChanged, &PasteQueueSession::indexChanged,
                              &PasteQueueSession::isDispatchingChanged}) {
        connect(&queue, signal, this, &PasteQueueViewModel::changed);
    }
    connect(&settings, &Settings::hotkeyKeyCodeChanged, this, &PasteQueueViewModel::changed);
    connect(&settings, &Settings::hotkeyDisplayChanged, this, &PasteQueueViewModel::changed);
    connect(&Localization::shared(), &Localization::languageDidChange, this, &PasteQueueViewModel::changed);
}

QString PasteQueueViewModel::progressText() const {
    // The index counts from zero, so index 2 of 5 reads as "Queue 3 of 5". An index equal to the
    // count lies past the last clip; 0 of 0 counts as complete too.
    if (queue.index() >= queue.count()) {
        return localized(QStringLiteral("Queue Complete"));
    }
    const QLocale locale(AppLanguages::rawValue(Localization::shared().resolvedLanguage()));
    QString text = localized(QStringLiteral("Queue %d of %d"));
    for (const int number : {queue.index() + 1, queue.count()}) {
        // The search restarts after each replacement, so the position fills the first placeholder
        // and the count the one after it. A translation with fewer placeholders simply drops a
        // number.
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at >= 0) {
            text.replace(at, 2, locale.toString(number));
        }
    }
    return text;
}

QString PasteQueueViewModel::currentText() const {
    const std::optional<ClipItem> current = queue.currentItem();
    if (!current) {
        return localized(QStringLiteral("All queue items have been processed."));
    }
    return current->plainText().value_or(current->displayTitle());
}

QString PasteQueueViewModel::shortcutHint() const {
    // After the last clip the shortcut ends the queue, so there is no next item to promise.
    if (settings.hotkeyKeyCode() < 0 || !queue.hasPending()) {
        return {};
    }
    return localized(QStringLiteral("Press %@ for the next item"))
        .replace(QLatin1String("%@"), settings.hotkeyDisplay());
}

bool PasteQueueViewModel::canGoBack() const {
    return queue.index() >= 1 && !queue.isDispatching();
}

bool PasteQueueViewModel::canAdvance() const {
    return queue.hasPending() && !queue.isDispatching();
}

void PasteQueueViewModel::goBack() {
    queue.goBack();
    // Runs after the queue has moved, so the rebuilt menu reads the new position.
    if (hooks.rebuildStatusMenu) {
        hooks.rebuildStatusMenu();
    }
}

void PasteQueueViewModel::reverse() {
    queue.reverseRemaining();
}

void PasteQueueViewModel::skip() {
    queue.skip();
    if (hooks.rebuildStatusMenu) {
        hooks.rebuildStatusMenu();
    }
}

void PasteQueueViewModel::pasteNext() {
    // Tested again at the press itself, so no further paste is requested while one is being
    // dispatched.
    if (canAdvance() && hooks.pasteNext) {
        hooks.pasteNext();
    }
}

void PasteQueueViewModel::endQueue() {
    if (hooks.endQueue) {
        hooks.endQueue();
    }
}
