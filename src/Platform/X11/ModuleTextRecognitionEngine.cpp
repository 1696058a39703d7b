/*
 * Forwards text recognition to an engine created by a shared library that is loaded on first use.
 * Each request passes through one accessor, which runs the load once and hands out the engine it
 * published. Shutdown may come from another thread at any moment, even during the load, so the
 * stop flag and the engine pointer are atomic and each side checks the other's. Once stopping is
 * set, no new load begins.
 */
#include "Platform/X11/ModuleTextRecognitionEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

using CreateEngine = TextRecognitionEngine* (*)(const char* version);
// Looked up by its plain name, so the module must export it with C linkage and the signature
// above.
const char* const entryPoint = "quillfenCreateTextRecognitionEngine";

} // namespace

ModuleTextRecognitionEngine::ModuleTextRecognitionEngine(QStringList modulePaths)
    : modulePaths(std::move(modulePaths)) {}

// The module stays loaded, so the engine's code is still there to destroy it.
ModuleTextRecognitionEngine::~ModuleTextRecognitionEngine() = default;

QStringList ModuleTextRecognitionEngine::defaultModulePaths() {
    const QString fileName = QStringLiteral(QUILLFEN_TEXT_RECOGNITION_MODULE);
    const QDir programDir(QCoreApplication::applicationDirPath());
    return {programDir.filePath(fileName),
            QDir::cleanPath(
                programDir.filePath(QStringLiteral(QUILLFEN_MODULE_DIR_FROM_PROGRAM) + QLatin1Char('/') + fileName))};
}

void ModuleTextRecognitionEngine::load() const {
    QStringList problems;
    for (const QString& path : modulePaths) {
        // A missing file is no problem in itself, as only one of the places needs to hold the
        // module.
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // Never unloaded (a QLibrary leaves its library loaded): the engine's threads keep state
        // that the module's code destroys when they end.
        auto candidate = std::make_unique<QLibrary>(path);
        // Resolving loads the library first and gives null if either step fails, with the reason
        // in `errorString()`.
        const auto create = reinterpret_cast<CreateEngine>(candidate->resolve(entryPoint));
        TextRecognitionEngine* made = create ? create(QUILLFEN_VERSION) : nullptr;
        if (made) {
            // The pointer is published last, because other threads read it without waiting for the
            // load; by then the library and the owner are in place.
            library = std::move(candidate);
            owned.reset(made);
            loaded = made;
            return;
        }
        problems.append(create ? QStringLiteral("%1 is from another version").arg(path) : candidate->errorString());
    }
    if (problems.isEmpty()) {
        problems.append(QStringLiteral("no module at %1").arg(modulePaths.join(QStringLiteral(", "))));
    }
    qWarning("Quillfen: text recognition is unavailable: %s", qUtf8Printable(problems.join(QStringLiteral("; "))));
}

TextRecognitionEngine* ModuleTextRecognitionEngine::engine() const {
    // After shutdown this returns an engine already loaded, or null, without starting a load.
    if (stopping) {
        return loaded;
    }
    // Concurrent first callers wait here until the load ends. A failed load counts as done too, so
    // it is neither retried nor warned about again.
    std::call_once(loadOnce, [this] { load(); });
    TextRecognitionEngine* engine = loaded;
    // A shutdown while the module loaded may have missed the engine it made.
    if (engine && stopping) {
        // Shutdown may have reached the engine as well, so the engine can be told twice.
        engine->shutDown();
    }
    return engine;
}

QStringList ModuleTextRecognitionEngine::supportedLanguages() const {
    TextRecognitionEngine* loadedEngine = engine();
    return loadedEngine ? loadedEngine->supportedLanguages() : QStringList();
}

TextRecognitionResult<QStringList> ModuleTextRecognitionEngine::recognize(const QString& imagePath,
                                                                          const QStringList& languages) {
    using Result = TextRecognitionResult<QStringList>;
    // Checked before the engine, so a request after shutdown reports cancellation rather than a
    // missing module.
    if (stopping) {
        return Result::failure(QStringLiteral("Text recognition was cancelled."));
    }
    TextRecognitionEngine* loadedEngine = engine();
    if (!loadedEngine) {
        return Result::failure(QStringLiteral("Text recognition is not available."));
    }
    return loadedEngine->recognize(imagePath, languages);
}

void ModuleTextRecognitionEngine::shutDown() {
    // The flag is set before the pointer is read, while a load publishes the pointer before the
    // flag is read. Whichever comes second sees the other, so no engine misses the shutdown.
    stopping = true;
    if (TextRecognitionEngine* engine = loaded) {
        engine->shutDown();
    }
}
