#pragma once

#include "TextRecognitionEngine.h"

// Text recognition with Tesseract 5. Each worker thread keeps its own Tesseract instance for the
// language set it last used (instances are never shared between threads); the instance goes
// with its thread.
class TesseractTextRecognitionEngine : public TextRecognitionEngine {
public:
    // Reads the language models from the given tessdata folder, else from defaultDataPath().
    explicit TesseractTextRecognitionEngine(QString dataPath = {});

    QStringList supportedLanguages() const override;
    TextRecognitionResult<QStringList> recognize(const QString& imagePath, const QStringList& languages) override;

    const QString& dataPath() const { return m_dataPath; }

    // $TESSDATA_PREFIX when set, else the first system tessdata folder that exists.
    static QString defaultDataPath();
    // The Tesseract model of a language code ("en-US" → "eng"); a code without one of ours is
    // taken as a model name.
    static QString modelName(const QString& languageCode);
    // The language code of a Tesseract model ("chi_tra" → "zh-Hant"), else the model name.
    static QString languageCode(const QString& modelName);

private:
    QStringList installedModels() const;

    QString m_dataPath;
};
