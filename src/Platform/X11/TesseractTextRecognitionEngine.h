#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <atomic>

class QImage;

// Text recognition with Tesseract 5. One page is read at a time over the process, whichever thread
// asks; the Tesseract instances are kept for the next page (the script detector, English and one
// other model at most) and go when the thread that read last ends. With several languages, the
// page's script is detected first (when the orientation and script model is installed) and only the
// models that read that script are used, one after another until one reads the page with
// confidence; the most confident reading is kept. A page whose script cannot be told is read by
// English first, then by each other model on its own.
class TesseractTextRecognitionEngine : public TextRecognitionEngine {
public:
    // Reads the language models from the given tessdata folder, else from defaultDataPath().
    explicit TesseractTextRecognitionEngine(QString dataPath = {});

    QStringList supportedLanguages() const override;
    TextRecognitionResult<QStringList> recognize(const QString& imagePath, const QStringList& languages) override;
    void shutDown() override;

    const QString& dataPath() const { return m_dataPath; }

    // $TESSDATA_PREFIX when set, else the first system tessdata folder that exists.
    static QString defaultDataPath();
    // The Tesseract model of a language code ("en-US" → "eng"); a code without one of ours is
    // taken as a model name.
    static QString modelName(const QString& languageCode);
    // The language code of a Tesseract model ("chi_tra" → "zh-Hant"), else the model name.
    static QString languageCode(const QString& modelName);
    // Tesseract instances with loaded models.
    static int loadedInstanceCount();
    // Models loaded in Tesseract instances; the script detector counts as one.
    static int loadedModelCount();
    // The most models loaded at once since the last call.
    static int takeMostLoadedModelCount();
    // The picture as the engine reads it: decoded by content to 8-bit grey, transparent areas white, scaled down
    // to pixelLimit and to a page Tesseract accepts; a null image with the reason in `error` when it cannot be read.
    static QImage readPicture(const QString& imagePath, QString* error = nullptr);

private:
    QStringList installedModels() const;

    QString m_dataPath;
    std::atomic<bool> stopping = false;
};
