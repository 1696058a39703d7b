#include "Util/ClipTextRecognizer.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <exception>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using Result = TextRecognitionResult<QString>;

// Recognition is background work: low-priority threads, at most two at once (the store never
// runs more). A thread idle for the expiry time ends and frees its engine state: the loaded
// models are hundreds of megabytes.
struct RecognitionPool : QThreadPool {
    RecognitionPool() {
        setMaxThreadCount(2);
        setThreadPriority(QThread::LowPriority);
        setExpiryTimeout(ClipTextRecognizer::idleUnloadMilliseconds);
    }
    // The engines recognitions ran with, stopped when the program quits. Main thread only.
    QList<std::weak_ptr<TextRecognitionEngine>> engines;
};

// Never deleted: deleting a pool waits for its work, and a recognition can be stuck for good
// reading its picture (a pipe, a stalled mount), which would hold the program at exit.
RecognitionPool& recognitionPool() {
    static RecognitionPool* const pool = new RecognitionPool;
    return *pool;
}

// How long quit gives stopped recognitions to return before the program ends under them.
constexpr int stopGraceMilliseconds = 250;

// Qt's low priority changes nothing under Linux's default scheduler; a higher nice value does,
// and the engine's own helper threads inherit it. Pool threads only ever run recognitions.
void lowerThreadPriority() {
#ifdef Q_OS_LINUX
    static thread_local const bool lowered = [] {
        const auto thread = static_cast<id_t>(gettid());
        errno = 0;
        const int niceness = getpriority(PRIO_PROCESS, thread);
        return errno == 0 && setpriority(PRIO_PROCESS, thread, std::min(niceness + 10, 19)) == 0;
    }();
    Q_UNUSED(lowered);
#endif
}

// Runs on a pool thread; nothing escapes it but a result.
Result recognizeOffMainThread(const std::shared_ptr<TextRecognitionEngine>& engine, const QString& imagePath) {
    lowerThreadPriority();
    try {
        const QStringList languages = ClipTextRecognizer::recognitionLanguages(engine->supportedLanguages());
        const TextRecognitionResult<QStringList> lines = engine->recognize(imagePath, languages);
        if (!lines) {
            return Result::failure(lines.error());
        }
        QString text = lines.value().join(QLatin1Char('\n'));
        // No text is an empty string, never a null one that reads as "nothing recognised".
        if (text.isNull()) {
            text = QStringLiteral("");
        }
        return Result::success(text);
    } catch (const std::exception& error) {
        return Result::failure(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

ClipTextRecognizer::ClipTextRecognizer(std::shared_ptr<TextRecognitionEngine> engine) : engine(std::move(engine)) {}

ClipTextRecognizer ClipTextRecognizer::makeDefault() {
    return ClipTextRecognizer(TextRecognitionEngine::makeDefault());
}

const QStringList& ClipTextRecognizer::languagePreference() {
    static const QStringList preference = {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
                                           QStringLiteral("ja-JP"), QStringLiteral("en-US")};
    return preference;
}

QStringList ClipTextRecognizer::recognitionLanguages(const QStringList& supported) {
    QStringList languages;
    for (const QString& code : languagePreference()) {
        if (supported.contains(code)) {
            languages.append(code);
        }
    }
    return languages;
}

void ClipTextRecognizer::shutDown() {
    for (const auto& used : std::as_const(recognitionPool().engines)) {
        if (const auto engine = used.lock()) {
            engine->shutDown();
        }
    }
    // A stopped recognition returns at once and is let finish before the engine's module goes; one
    // stuck in a read never returns and is left behind.
    recognitionPool().waitForDone(stopGraceMilliseconds);
}

void ClipTextRecognizer::noteEngineInUse() const {
    auto& engines = recognitionPool().engines;
    if (engines.isEmpty()) {
        // Running work is stopped when the program quits.
        if (auto* application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, &ClipTextRecognizer::shutDown);
        }
    }
    engines.removeIf([](const std::weak_ptr<TextRecognitionEngine>& used) { return used.expired(); });
    const bool known = std::any_of(engines.cbegin(), engines.cend(), [this](const auto& used) {
        return !used.owner_before(engine) && !engine.owner_before(used);
    });
    if (!known) {
        engines.append(engine);
    }
}

QCoro::Task<TextRecognitionResult<QString>> ClipTextRecognizer::recognizeText(QString imagePath) const {
    noteEngineInUse();
    // The work owns what it uses, so it may outlive this recognizer and the awaiting task.
    QFuture<Result> future =
        QtConcurrent::run(static_cast<QThreadPool*>(&recognitionPool()), &recognizeOffMainThread, engine, imagePath);
    co_await QFuture<void>(future);
    if (future.resultCount() == 0) {
        co_return Result::failure(QStringLiteral("Text recognition did not run."));
    }
    co_return future.result();
}
