#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

// What the clip store needs of text recognition.
class ClipTextRecognizing {
public:
    virtual ~ClipTextRecognizing() = default;

    // The text of the image file, lines joined by "\n", possibly empty; or the engine's message
    // when recognition cannot run. The work runs off the main thread; the caller only awaits.
    virtual QCoro::Task<TextRecognitionResult<QString>> recognizeText(QString imagePath) const = 0;
};

// Recognises with the preferred languages the engine supports. Copies are interchangeable.
class ClipTextRecognizer : public ClipTextRecognizing {
public:
    explicit ClipTextRecognizer(std::shared_ptr<TextRecognitionEngine> engine);

    // A recognizer over the platform's engine module.
    static ClipTextRecognizer makeDefault();

    // "zh-Hans", "zh-Hant", "ja-JP", "en-US", in this order.
    static const QStringList& languagePreference();
    // The preferred languages among the supported ones, in order of preference; may be empty.
    static QStringList recognitionLanguages(const QStringList& supported);

    QCoro::Task<TextRecognitionResult<QString>> recognizeText(QString imagePath) const override;

    // How long a recognition thread waits for more work before it ends and its engine state,
    // the loaded models, is freed.
    static constexpr int idleUnloadMilliseconds = 30000;
    // Stops the recognitions of every engine used so far, running and queued ones, so the pool
    // does not hold up the program's exit. Runs when the application is about to quit.
    static void shutDown();

private:
    // Main thread only.
    void noteEngineInUse() const;

    std::shared_ptr<TextRecognitionEngine> engine;
};
