#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

class QLibrary;

// Text recognition from the engine module, loaded on the first call rather than at start: the
// recognition libraries are large and most runs never read an image. The first call loads it on
// the calling thread, a recognition thread. A module that is missing or does not load leaves
// recognition unavailable, as if no language were installed, with one warning.
class ModuleTextRecognitionEngine : public TextRecognitionEngine {
public:
    // Tries the module files in order; the first that loads serves every call.
    explicit ModuleTextRecognitionEngine(QStringList modulePaths = defaultModulePaths());
    ~ModuleTextRecognitionEngine() override;

    QStringList supportedLanguages() const override;
    TextRecognitionResult<QStringList> recognize(const QString& imagePath, const QStringList& languages) override;
    void shutDown() override;

    // Beside the program (a build tree), then the installed module folder relative to it; both
    // follow the program's own location, never the environment or the working directory.
    static QStringList defaultModulePaths();
    // Whether the module has been loaded by this engine (tests).
    bool isLoaded() const { return loaded.load() != nullptr; }

private:
    // The module's engine, loading it on the first call; null when unavailable or shut down first.
    TextRecognitionEngine* engine() const;
    void load() const;

    const QStringList modulePaths;
    mutable std::once_flag loadOnce;
    mutable std::unique_ptr<QLibrary> library;
    mutable std::unique_ptr<TextRecognitionEngine> owned;
    mutable std::atomic<TextRecognitionEngine*> loaded = nullptr;
    std::atomic<bool> stopping = false;
};
