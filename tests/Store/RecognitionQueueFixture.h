#pragma once

#include "Store/StoreHarness.h"

// A store whose recognizer runs the scripted engine the test holds, releases and scripts.
struct RecognitionRun {
    StoreHarness h;
    std::shared_ptr<ScriptedTextRecognitionEngine> engine = std::make_shared<ScriptedTextRecognitionEngine>();

    ClipboardStore& make(bool automatic = true) {
        h.makeSettings();
        h.store.reset();
        h.store = std::make_unique<ClipboardStore>(h.folder(), std::make_shared<ClipTextRecognizer>(engine), automatic,
                                                   nullptr, h.settings.get(), [this] { return h.now; });
        return *h.store;
    }

    // An image clip over a new file in the images folder, its path scripted to read `lines`.
    ClipItem image(const QString& hash, double createdAt, const QStringList& lines = {}) {
        const auto name = h.store->storeImageData(pngBytes());
        ClipItem clip = imageClip(name.value_or(QString()), hash, createdAt);
        engine->setLines(path(clip), lines);
        return clip;
    }

    QString path(const ClipItem& clip) const { return h.imagePath(clip.imageFileName.value_or(QString())); }

    static QString key(const QString& hash) { return QStringLiteral("hash:") + hash; }

    std::optional<ClipItem> find(const QUuid& id) const { return h.store->item(id); }
};

// The answer of one recognizeText() call, filled in when the call returns.
struct RecognitionAnswer {
    bool done = false;
    std::optional<QString> text;
};

// The coroutine owns the task it awaits, so nothing it refers to goes away before it ends.
inline QCoro::Task<> collectAnswer(QCoro::Task<std::optional<QString>> task,
                                   std::shared_ptr<RecognitionAnswer> answer) {
    answer->text = co_await task;
    answer->done = true;
}

inline std::shared_ptr<RecognitionAnswer> askText(ClipboardStore& store, const ClipItem& clip, bool force) {
    auto answer = std::make_shared<RecognitionAnswer>();
    auto task = collectAnswer(store.recognizeText(clip, force), answer);
    Q_UNUSED(task);
    return answer;
}
