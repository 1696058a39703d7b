#include "TesseractTextRecognitionEngine.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <memory>
#include <mutex>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

struct LanguageModel {
    QLatin1StringView code;
    QLatin1StringView model;
};

constexpr LanguageModel languageModels[] = {
    {QLatin1StringView("zh-Hans"), QLatin1StringView("chi_sim")},
    {QLatin1StringView("zh-Hant"), QLatin1StringView("chi_tra")},
    {QLatin1StringView("ja-JP"), QLatin1StringView("jpn")},
    {QLatin1StringView("en-US"), QLatin1StringView("eng")},
};

const QLatin1StringView modelSuffix(".traineddata");

// Tesseract's diagnostics go to stderr unless its global debug file says otherwise; set it once,
// before any instance starts.
void silenceDiagnostics() {
    static std::once_flag once;
    std::call_once(once, [] {
        tesseract::TessBaseAPI api;
        api.SetVariable("debug_file", "/dev/null");
    });
}

// The calling thread's Tesseract instance with the models it was started with.
struct ThreadInstance {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QByteArray key;
};

thread_local ThreadInstance threadInstance;

tesseract::TessBaseAPI* instanceFor(const QString& dataPath, const QString& models) {
    const QByteArray path = QFile::encodeName(dataPath);
    const QByteArray modelList = models.toUtf8();
    const QByteArray key = path + '\n' + modelList;
    ThreadInstance& instance = threadInstance;
    if (instance.api && instance.key == key) {
        return instance.api.get();
    }
    instance = {};
    silenceDiagnostics();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(path.constData(), modelList.constData(), tesseract::OEM_DEFAULT) != 0) {
        return nullptr;
    }
    // Clip images are screenshots and documents with any layout, not single text blocks.
    api->SetPageSegMode(tesseract::PSM_AUTO);
    instance = {std::move(api), key};
    return instance.api.get();
}

// Tesseract refuses pages with a side longer than this.
constexpr int maxPageSide = 32767;

// 8-bit grey pixels for Tesseract; transparent areas count as white paper; a very long
// screenshot is scaled down to a page Tesseract accepts.
QImage greyPixels(QImage image) {
    image.setDevicePixelRatio(1);
    if (image.width() > maxPageSide || image.height() > maxPageSide) {
        image = image.scaled(maxPageSide, maxPageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QStringList textLines(tesseract::TessBaseAPI& api) {
    QStringList lines;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) {
        return lines;
    }
    do {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text) {
            continue;
        }
        // Tesseract ends every line with a line break and the last line of a paragraph with a
        // second one; a line's own text never holds one.
        QString line = QString::fromUtf8(text.get());
        while (line.endsWith(QLatin1Char('\n'))) {
            line.chop(1);
        }
        lines.append(line);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

} // namespace

TesseractTextRecognitionEngine::TesseractTextRecognitionEngine(QString dataPath)
    : m_dataPath(dataPath.isEmpty() ? defaultDataPath() : std::move(dataPath)) {}

QString TesseractTextRecognitionEngine::defaultDataPath() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        return prefix;
    }
    const QStringList candidates = {
        QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
        QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
        QStringLiteral("/usr/share/tessdata"),
        QStringLiteral("/usr/local/share/tessdata"),
    };
    for (const QString& candidate : candidates) {
        if (QDir(candidate).exists()) {
            return candidate;
        }
    }
    return candidates.first();
}

QString TesseractTextRecognitionEngine::modelName(const QString& languageCode) {
    for (const auto& entry : languageModels) {
        if (languageCode == entry.code) {
            return entry.model;
        }
    }
    return languageCode;
}

QString TesseractTextRecognitionEngine::languageCode(const QString& modelName) {
    for (const auto& entry : languageModels) {
        if (modelName == entry.model) {
            return entry.code;
        }
    }
    return modelName;
}

QStringList TesseractTextRecognitionEngine::installedModels() const {
    const QStringList files =
        QDir(m_dataPath).entryList({QLatin1String("*") + modelSuffix}, QDir::Files | QDir::Readable, QDir::Name);
    QStringList models;
    for (const QString& file : files) {
        const QString model = file.chopped(modelSuffix.size());
        // Orientation and script detection is no recognition language.
        if (!model.isEmpty() && model != QLatin1String("osd")) {
            models.append(model);
        }
    }
    return models;
}

QStringList TesseractTextRecognitionEngine::supportedLanguages() const {
    QStringList codes;
    for (const QString& model : installedModels()) {
        codes.append(languageCode(model));
    }
    return codes;
}

TextRecognitionResult<QStringList> TesseractTextRecognitionEngine::recognize(const QString& imagePath,
                                                                             const QStringList& languages) {
    using Result = TextRecognitionResult<QStringList>;
    QStringList models;
    for (const QString& code : languages) {
        models.append(modelName(code));
    }
    if (models.isEmpty()) {
        // Tesseract cannot detect the language; without a wish it reads with one installed model
        // rather than loading them all.
        const QStringList installed = installedModels();
        if (installed.isEmpty()) {
            return Result::failure(QStringLiteral("No text-recognition language is installed."));
        }
        models.append(installed.first());
    }

    // Qt decodes the file (by content, not by name) so Tesseract never opens paths itself.
    QImageReader reader(imagePath);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        return Result::failure(QStringLiteral("The image could not be read: %1").arg(reader.errorString()));
    }

    tesseract::TessBaseAPI* api = instanceFor(m_dataPath, models.join(QLatin1Char('+')));
    if (!api) {
        return Result::failure(
            QStringLiteral("Text recognition could not start for %1.").arg(models.join(QStringLiteral(", "))));
    }
    const QImage grey = greyPixels(image);
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, static_cast<int>(grey.bytesPerLine()));
    const int status = api->Recognize(nullptr);
    const QStringList lines = status == 0 ? textLines(*api) : QStringList();
    // Drops the page and its results; the loaded models stay for the thread's next call.
    api->Clear();
    if (status != 0) {
        return Result::failure(QStringLiteral("Text recognition failed on the image."));
    }
    return Result::success(lines);
}
