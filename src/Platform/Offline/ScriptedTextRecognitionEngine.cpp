/*
 * Plays text recognition from a table of results keyed by image path. A call to recognize() is
 * recorded, waits while its path is held, sleeps for the delay and then looks up its answer, so a
 * result set during the wait still counts. One mutex guards the shared state, and release(),
 * releaseAll() and shutDown() wake the waiting calls. Nothing clears the stop flag once shutDown()
 * has set it.
 */
#include "Platform/Offline/ScriptedTextRecognitionEngine.h"

#include <QMutexLocker>

ScriptedTextRecognitionEngine::ScriptedTextRecognitionEngine(QStringList supported) : supported(std::move(supported)) {}

ScriptedTextRecognitionEngine::~ScriptedTextRecognitionEngine() {
    releaseAll();
}

QStringList ScriptedTextRecognitionEngine::supportedLanguages() const {
    const QMutexLocker lock(&mutex);
    return supported;
}

TextRecognitionResult<QStringList> ScriptedTextRecognitionEngine::recognize(const QString& imagePath,
                                                                            const QStringList& languages) {
    std::chrono::milliseconds wait;
    {
        QMutexLocker lock(&mutex);
        recorded.append({imagePath, languages, QThread::currentThread(), QThread::currentThread()->priority()});
        ++running;
        // Tested again after a wakeup, because wakeAll() also wakes calls held for other paths.
        // wait() gives up the mutex while it blocks, which lets release() take it and change the
        // set.
        while (held.contains(imagePath) && !stopped) {
            released.wait(&mutex);
        }
        // Copied under the lock so that the sleep can run without it; otherwise one delayed call
        // would block the setters and the other calls.
        wait = delay;
    }
    if (wait.count() > 0) {
        QThread::msleep(static_cast<unsigned long>(wait.count()));
    }
    const QMutexLocker lock(&mutex);
    --running;
    // Checked after the sleep, so a shutdown during the delay also cancels the call, though it
    // does not cut the sleep short.
    if (stopped) {
        return TextRecognitionResult<QStringList>::failure(QStringLiteral("Text recognition was cancelled."));
    }
    const auto scripted = script.constFind(imagePath);
    if (scripted == script.cend()) {
        return TextRecognitionResult<QStringList>::failure(
            QStringLiteral("The image could not be read: File not found"));
    }
    return *scripted;
}

void ScriptedTextRecognitionEngine::setSupportedLanguages(QStringList languages) {
    const QMutexLocker lock(&mutex);
    supported = std::move(languages);
}

void ScriptedTextRecognitionEngine::setLines(const QString& imagePath, QStringList lines) {
    const QMutexLocker lock(&mutex);
    // Replaces an earlier result for the path, whether that was a success or a failure.
    script.insert(imagePath, TextRecognitionResult<QStringList>::success(std::move(lines)));
}

void ScriptedTextRecognitionEngine::setFailure(const QString& imagePath, QString message) {
    const QMutexLocker lock(&mutex);
    script.insert(imagePath, TextRecognitionResult<QStringList>::failure(std::move(message)));
}

void ScriptedTextRecognitionEngine::setDelay(std::chrono::milliseconds value) {
    const QMutexLocker lock(&mutex);
    delay = value;
}

void ScriptedTextRecognitionEngine::hold(const QString& imagePath) {
    const QMutexLocker lock(&mutex);
    held.insert(imagePath);
}

void ScriptedTextRecognitionEngine::release(const QString& imagePath) {
    const QMutexLocker lock(&mutex);
    held.remove(imagePath);
    released.wakeAll();
}

void ScriptedTextRecognitionEngine::releaseAll() {
    const QMutexLocker lock(&mutex);
    held.clear();
    released.wakeAll();
}

QList<ScriptedTextRecognitionEngine::Call> ScriptedTextRecognitionEngine::calls() const {
    const QMutexLocker lock(&mutex);
    return recorded;
}

int ScriptedTextRecognitionEngine::callCount() const {
    const QMutexLocker lock(&mutex);
    return static_cast<int>(recorded.size());
}

int ScriptedTextRecognitionEngine::runningCount() const {
    const QMutexLocker lock(&mutex);
    return running;
}

void ScriptedTextRecognitionEngine::shutDown() {
    const QMutexLocker lock(&mutex);
    stopped = true;
    released.wakeAll();
}
