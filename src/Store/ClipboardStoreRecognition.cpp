/*
 * Gets the text of image clips and stores it on them, running one recognition per distinct image
 * however many clips or callers want it. Requests are keyed by OCRFingerprint::key(): enqueueOCR
 * files or joins a request, startPendingOCR starts work up to the limit, and finishOCR writes the
 * text to the target clips, wakes the waiters and starts the next request. Clips may change or
 * vanish meanwhile, so they are found again by id and fingerprint rather than kept by reference.
 * The maps and the queue have no locks and rely on running on one thread.
 */
#include "Store/ClipboardStore.h"

#include "Util/ClipTextRecognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <coroutine>
#include <utility>

namespace {

using TextCallback = std::function<void(std::optional<QString>)>;

// Suspends a coroutine until the callback handed to `start` is called. The callback may be
// called before `start` returns; the coroutine then goes on without suspending.
class TextAwaiter {
public:
    explicit TextAwaiter(std::function<void(TextCallback)> start) : start(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
        std::shared_ptr<State> current = state;
        // The callback holds its own reference to the state, so it can be called after the awaiter
        // is gone.
        start([current](std::optional<QString> text) {
            current->text = std::move(text);
            current->done = true;
            // The handle is still empty if the callback runs inside `start`, so nothing is resumed
            // here and the `done` flag alone reports the answer. Taking the handle out also means
            // that a second call cannot resume the coroutine again.
            if (const auto waiting = std::exchange(current->handle, {})) {
                waiting.resume();
            }
        });
        if (state->done) {
            return false;
        }
        // Stored only after `start` has returned. Were it set earlier, an immediate callback could
        // resume the coroutine, and destroy this awaiter, while await_suspend was still running.
        state->handle = handle;
        return true;
    }
    std::optional<QString> await_resume() { return state->text; }

private:
    struct State {
        std::optional<QString> text;
        bool done = false;
        std::coroutine_handle<> handle;
    };
    std::function<void(TextCallback)> start;
    std::shared_ptr<State> state = std::make_shared<State>();
};

// Holds what it needs by value, so it may outlive the store; runs on the main thread and spends
// its time suspended while the recognizer works off it.
QCoro::Task<> recognizeInBackground(std::shared_ptr<const ClipTextRecognizing> recognizer, QString path,
                                    TextCallback done) {
    QCoro::Task<TextRecognitionResult<QString>> recognition = recognizer->recognizeText(path);
    const TextRecognitionResult<QString> result = co_await recognition;
    // An image without text gives an empty string, which is a result; nullopt is kept for failure.
    // The first ends as complete and is not queued again, the second as failed.
    done(result ? std::optional<QString>(result.value().trimmed()) : std::nullopt);
}

} // namespace

std::optional<ClipboardStore::OCRFingerprint> ClipboardStore::OCRFingerprint::of(const ClipItem& item) {
    if (item.type != ClipType::image || !item.imageFileName) {
        return std::nullopt;
    }
    OCRFingerprint fingerprint{*item.imageFileName, std::nullopt};
    // An empty hash counts as none. Otherwise all images with an empty hash would share one key
    // and receive each other's text.
    if (item.imageHash && !item.imageHash->isEmpty()) {
        fingerprint.hash = item.imageHash;
    }
    return fingerprint;
}

QString ClipboardStore::OCRFingerprint::key() const {
    // The prefixes keep the two kinds of key apart. Hash "ab" gives "hash:ab" whatever the file is
    // called, so copies of an image share a key; without a hash, "a.png" gives "file:a.png".
    return hash ? QStringLiteral("hash:") + *hash : QStringLiteral("file:") + fileName;
}

ClipOCRStatus ClipboardStore::ocrStatus(const ClipItem& item) const {
    const auto fingerprint = OCRFingerprint::of(item);
    // A match implies that the fingerprint has a value, so it can be dereferenced after the check
    // below.
    const auto current = matchingOCRItem(item.id, fingerprint);
    if (!current) {
        return ClipOCRStatus::idle;
    }
    const auto stored = m_ocrStates.constFind(fingerprint->key());
    if (stored != m_ocrStates.cend()) {
        return stored.value();
    }
    return current->ocrText ? ClipOCRStatus::complete : ClipOCRStatus::idle;
}

// Takes the clip by value because the coroutine can be suspended long after the caller's object is
// gone. Unless forced, it tries the clip's own text, then that of a clip with the same key, and
// gives up on an image that failed before. A forced call skips all three but still joins a request
// that is already under way.
QCoro::Task<std::optional<QString>> ClipboardStore::recognizeText(ClipItem item, bool force) {
    const auto fingerprint = OCRFingerprint::of(item);
    const auto current = matchingOCRItem(item.id, fingerprint);
    if (!current) {
        co_return std::nullopt;
    }
    const QString key = fingerprint->key();
    if (!force) {
        if (current->ocrText) {
            co_return current->ocrText;
        }
        for (const ClipItem& clip : allItems()) {
            if (clip.ocrText && recognitionKey(clip) == key) {
                if (applyOCRText(*clip.ocrText, item.id, *fingerprint)) {
                    scheduleSave();
                }
                co_return clip.ocrText;
            }
        }
        if (m_ocrStates.value(key, ClipOCRStatus::idle) == ClipOCRStatus::failed) {
            co_return std::nullopt;
        }
    }
    const auto path = imageFilePath(*current);
    if (!path || !QFileInfo::exists(*path)) {
        setOCRStatus(key, ClipOCRStatus::failed);
        co_return std::nullopt;
    }
    const ClipItem target = *current;
    const OCRFingerprint wanted = *fingerprint;
    // Named, not a temporary of the co_await expression: GCC 12 may destroy such a temporary twice.
    TextAwaiter waiting([this, key, target, wanted](TextCallback resume) {
        // The waiter must be listed before the request is queued: enqueueOCR may finish the whole
        // recognition before it returns, and a waiter added after that would not be woken.
        ocrWaiters[key].append(OCRWaiter{target.id, wanted, std::move(resume)});
        enqueueOCR(target, wanted);
    });
    const std::optional<QString> text = co_await waiting;
    co_return text;
}

// Without a list, all clips are candidates. Known text is looked up across the whole store in
// either case, and only images whose key has none are queued.
void ClipboardStore::queueMissingImageText(const std::optional<QList<ClipItem>>& items) {
    if (!automaticallyRecognizesImages) {
        return;
    }
    const QList<ClipItem> all = allItems();
    const QList<ClipItem> candidates = items.value_or(all);
    const auto lacksText = [](const ClipItem& clip) { return clip.type == ClipType::image && !clip.ocrText; };
    if (std::none_of(candidates.cbegin(), candidates.cend(), lacksText)) {
        return;
    }
    QHash<QString, QString> known;
    for (const ClipItem& clip : all) {
        if (const auto key = recognitionKey(clip); key && clip.ocrText) {
            known.insert(*key, *clip.ocrText);
        }
    }
    bool changed = false;
    for (const ClipItem& candidate : candidates) {
        const auto fingerprint = OCRFingerprint::of(candidate);
        if (!lacksText(candidate) || !fingerprint) {
            continue;
        }
        const QString key = fingerprint->key();
        if (const auto text = known.constFind(key); text != known.cend()) {
            // The call stands before `||` so that it runs even when an earlier candidate has
            // already set `changed`.
            changed = applyOCRText(text.value(), candidate.id, *fingerprint) || changed;
        } else if (m_ocrStates.value(key, ClipOCRStatus::idle) == ClipOCRStatus::failed) {
            // A failed image is retried only on request.
            continue;
        } else if (const auto path = imageFilePath(candidate); path && QFileInfo::exists(*path)) {
            enqueueOCR(candidate, *fingerprint);
        }
    }
    if (changed) {
        scheduleSave();
    }
}

// Requires both id and fingerprint, so a clip whose image was replaced during recognition no
// longer matches and does not get the old image's text. The history is searched before the
// pinboards.
std::optional<ClipItem> ClipboardStore::matchingOCRItem(const QUuid& id,
                                                        const std::optional<OCRFingerprint>& fingerprint) const {
    if (!fingerprint) {
        return std::nullopt;
    }
    const auto matches = [&](const ClipItem& clip) { return clip.id == id && OCRFingerprint::of(clip) == fingerprint; };
    for (const ClipItem& clip : m_history) {
        if (matches(clip)) {
            return clip;
        }
    }
    for (const Pinboard& pinboard : m_pinboards) {
        for (const ClipItem& clip : pinboard.items) {
            if (matches(clip)) {
                return clip;
            }
        }
    }
    return std::nullopt;
}

bool ClipboardStore::applyOCRText(const QString& text, const QUuid& id, const OCRFingerprint& fingerprint) {
    const auto apply = [&](QList<ClipItem>& clips) {
        bool changed = false;
        for (ClipItem& clip : clips) {
            if (clip.id == id && clip.ocrText != text && OCRFingerprint::of(clip) == fingerprint) {
                clip.ocrText = text;
                clip.markChanged();
                changed = true;
            }
        }
        return changed;
    };
    const bool historyChanged = apply(m_history);
    bool pinboardsChanged = false;
    for (Pinboard& pinboard : m_pinboards) {
        pinboardsChanged = apply(pinboard.items) || pinboardsChanged;
    }
    if (historyChanged) {
        // `this->` is needed because the local flag has the same name as the signal.
        Q_EMIT this->historyChanged();
    }
    if (pinboardsChanged) {
        Q_EMIT this->pinboardsChanged();
    }
    const bool changed = historyChanged || pinboardsChanged;
    // Runs after the signals, and picks the first item only if none is selected by then.
    if (changed && !selectedItem()) {
        selectFirst();
    }
    return changed;
}

void ClipboardStore::enqueueOCR(const ClipItem& item, const OCRFingerprint& fingerprint) {
    const QString key = fingerprint.key();
    // A request stays in ocrRequests while it waits and while it runs, so a clip that joins late
    // still gets the text: finishOCR reads the targets only at the end.
    if (const auto found = ocrRequests.find(key); found != ocrRequests.end()) {
        auto& targets = found->targets;
        const auto same = std::find_if(targets.begin(), targets.end(),
                                       [&item](const auto& target) { return target.first == item.id; });
        if (same != targets.end()) {
            same->second = fingerprint;
        } else {
            targets.append({item.id, fingerprint});
        }
        return;
    }
    ocrRequests.insert(key, OCRRequest{QUuid::createUuid(), {{item.id, fingerprint}}});
    pendingOCRKeys.append(key);
    // The status is already `processing` while the key only waits for a free place.
    setOCRStatus(key, ClipOCRStatus::processing);
    startPendingOCR();
}

void ClipboardStore::startPendingOCR() {
    // With a limit of 2 and three keys pending, two start and the third stays queued until
    // finishOCR frees a place and calls this again.
    while (ocrTasks.size() < maximumRunningRecognitions && !pendingOCRKeys.isEmpty()) {
        const QString key = pendingOCRKeys.takeFirst();
        const auto found = ocrRequests.constFind(key);
        if (found == ocrRequests.cend()) {
            continue;
        }
        const OCRRequest request = found.value();
        std::optional<ClipItem> source;
        // Any target will do as the source, since they share the key; the first one that still
        // exists is used.
        for (const auto& [id, fingerprint] : request.targets) {
            if ((source = matchingOCRItem(id, fingerprint))) {
                break;
            }
        }
        const auto path = source ? imageFilePath(*source) : std::nullopt;
        if (!path) {
            // No target has a usable image any more. The request is dropped and its status cleared
            // rather than set to failed, and its waiters get nullopt so that they do not stay
            // suspended.
            ocrRequests.remove(key);
            setOCRStatus(key, std::nullopt);
            finishOCRWaiters(key, std::nullopt);
            continue;
        }
        // Counted before the work starts: a recognizer that answers at once finishes inside the call.
        ocrTasks.insert(key, request.token);
        // Dropping the returned task does not cancel the coroutine; it runs on and reports through
        // the callback. The QPointer turns null when the store is destroyed, and a late answer is
        // then ignored.
        auto task = recognizeInBackground(
            textRecognizer, *path,
            [store = QPointer<ClipboardStore>(this), key, token = request.token](std::optional<QString> text) {
                if (store) {
                    store->finishOCR(key, token, text);
                }
            });
        Q_UNUSED(task);
    }
}

void ClipboardStore::finishOCR(const QString& key, const QUuid& token, const std::optional<QString>& text) {
    const auto found = ocrRequests.constFind(key);
    // The token tells apart two requests made under the same key at different times, so an answer
    // to an earlier one cannot end the current one.
    if (found == ocrRequests.cend() || found->token != token) {
        return;
    }
    // Copied because removing the entry invalidates `found`. Both entries go before anything is
    // signalled or resumed, so code that asks for this key again starts a new request instead of
    // joining a finished one.
    const OCRRequest request = found.value();
    ocrRequests.remove(key);
    ocrTasks.remove(key);
    if (text) {
        bool changed = false;
        for (const auto& [id, fingerprint] : request.targets) {
            changed = applyOCRText(*text, id, fingerprint) || changed;
        }
        if (changed) {
            scheduleSave();
        }
        setOCRStatus(key, ClipOCRStatus::complete);
    } else {
        setOCRStatus(key, ClipOCRStatus::failed);
    }
    const QList<ClipItem> all = allItems();
    // If the last clip with this image has gone, the status just set is removed again, so that
    // m_ocrStates keeps no entry for it.
    if (std::none_of(all.cbegin(), all.cend(), [&key](const ClipItem& clip) { return recognitionKey(clip) == key; })) {
        setOCRStatus(key, std::nullopt);
    }
    finishOCRWaiters(key, text);
    startPendingOCR();
}

void ClipboardStore::finishOCRWaiters(const QString& key, const std::optional<QString>& text) {
    // The list is taken out first because a continuation resumes its coroutine at once, and that
    // code may add a new waiter under the same key.
    const QList<OCRWaiter> waiters = ocrWaiters.take(key);
    for (const OCRWaiter& waiter : waiters) {
        // A waiter whose clip was deleted or changed gets nullopt even if the text was found.
        waiter.continuation(matchingOCRItem(waiter.id, waiter.fingerprint) ? text : std::nullopt);
    }
}

// A null status removes the entry. The signal is emitted only when the map really changes, so
// repeated calls with one value stay silent.
void ClipboardStore::setOCRStatus(const QString& key, std::optional<ClipOCRStatus> status) {
    const auto found = m_ocrStates.constFind(key);
    if (status) {
        if (found != m_ocrStates.cend() && found.value() == *status) {
            return;
        }
        m_ocrStates.insert(key, *status);
    } else {
        if (found == m_ocrStates.cend()) {
            return;
        }
        m_ocrStates.remove(key);
    }
    Q_EMIT ocrStatesChanged();
}

std::optional<QString> ClipboardStore::imageFilePath(const ClipItem& item) const {
    // The name is checked before the join because QDir::filePath returns an absolute name
    // unchanged, outside m_imagesDir. Whether the file exists is left to the caller.
    if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
        return std::nullopt;
    }
    return QDir(m_imagesDir).filePath(*item.imageFileName);
}
