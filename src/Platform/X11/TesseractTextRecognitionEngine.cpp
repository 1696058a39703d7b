#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Platform/X11/GreyPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <leptonica/allheaders.h>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <thread>
#include <vector>

namespace {

struct LanguageModel {
    QLatin1StringView code;
    QLatin1StringView model;
    // The scripts, as orientation and script detection names them, that the model reads.
    std::initializer_list<std::string_view> scripts;
};

const LanguageModel languageModels[] = {
    {QLatin1StringView("zh-Hans"), QLatin1StringView("chi_sim"), {"Han"}},
    {QLatin1StringView("zh-Hant"), QLatin1StringView("chi_tra"), {"Han"}},
    {QLatin1StringView("ja-JP"), QLatin1StringView("jpn"), {"Japanese", "Hiragana", "Katakana"}},
    {QLatin1StringView("en-US"), QLatin1StringView("eng"), {"Latin"}},
};

const QLatin1StringView modelSuffix(".traineddata");
const QLatin1StringView scriptModel("osd");
const QLatin1StringView englishModel("eng");

// Tesseract's diagnostics go to stderr unless its global debug file says otherwise; set it once,
// before any instance starts.
void silenceDiagnostics() {
    static std::once_flag once;
    std::call_once(once, [] {
        tesseract::TessBaseAPI api;
        api.SetVariable("debug_file", "/dev/null");
    });
}

// A Tesseract instance with the models it was started with.
struct Instance {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QByteArray key;
    int models = 0;
};

std::atomic<int> loadedInstances = 0;
std::atomic<int> loadedModels = 0;
std::atomic<int> mostLoadedModels = 0;

// Tesseract's instances, read with by one recognition at a time, whichever thread runs it: the script detector,
// English (which reads every page whose script is unknown first) and one other model. Reading with yet another model
// first frees the other one. So the process never holds more than these three models and one page, whatever the
// pictures hold and however many threads recognise. Never destroyed: a recognition stuck reading its picture may
// outlive the program's end.
struct SharedInstances {
    std::mutex gate;
    Instance script;
    Instance english;
    Instance other;
    // The thread that read last; the instances go when it ends.
    std::thread::id lastUser;
};

SharedInstances& shared() {
    static SharedInstances* const instances = new SharedInstances;
    return *instances;
}

void unload(Instance& instance);

// The instances go with the thread that read with them last, so they are freed when the idle recognition thread ends.
struct ThreadEnd {
    bool used = false;

    ~ThreadEnd() {
        if (!used) {
            return;
        }
        SharedInstances& instances = shared();
        const std::lock_guard lock(instances.gate);
        if (instances.lastUser == std::this_thread::get_id()) {
            unload(instances.script);
            unload(instances.english);
            unload(instances.other);
        }
    }
};

thread_local ThreadEnd threadEnd;

void unload(Instance& instance) {
    if (instance.api) {
        loadedModels -= instance.models;
        instance = {};
        --loadedInstances;
        // The freed models would otherwise stay in a malloc arena.
        malloc_trim(0);
    }
}

tesseract::TessBaseAPI* instanceFor(Instance& instance, const QString& dataPath, const QString& models,
                                    tesseract::PageSegMode mode) {
    const QByteArray path = QFile::encodeName(dataPath);
    const QByteArray modelList = models.toUtf8();
    const QByteArray key = path + '\n' + modelList;
    if (instance.api && instance.key == key) {
        return instance.api.get();
    }
    // The models it replaces go first, so the two are never in memory together.
    unload(instance);
    silenceDiagnostics();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(path.constData(), modelList.constData(), tesseract::OEM_DEFAULT) != 0) {
        api.reset();
        malloc_trim(0);
        return nullptr;
    }
    api->SetPageSegMode(mode);
    if (mode == tesseract::PSM_OSD_ONLY) {
        // Tells the script as surely as its default of 50 on the pages we measured, in a third of the time.
        api->SetVariable("min_characters_to_try", "30");
    }
    const int count = static_cast<int>(models.count(QLatin1Char('+'))) + 1;
    instance = {std::move(api), key, count};
    ++loadedInstances;
    const int now = loadedModels += count;
    for (int most = mostLoadedModels; now > most && !mostLoadedModels.compare_exchange_weak(most, now);) {
    }
    return instance.api.get();
}

// Tesseract refuses pages with a side longer than this.
constexpr int maxPageSide = 32767;

// The page's grey pixels, held once while Tesseract reads them: Tesseract reads a copy of the page it is given, so
// once it has one the page shares that copy and lets its own go.
class Page {
public:
    explicit Page(const QImage& grey) : m_pix(pixCreateNoInit(grey.width(), grey.height(), 8)) {
        if (!m_pix) {
            return;
        }
        const auto bytes = static_cast<size_t>(grey.width());
        for (int y = 0; y < grey.height(); ++y) {
            std::memcpy(pixGetData(m_pix) + qsizetype(y) * pixGetWpl(m_pix), grey.constScanLine(y), bytes);
        }
        // Leptonica keeps pixels in 32-bit words, the first pixel in the word's highest byte.
        pixEndianByteSwap(m_pix);
    }
    ~Page() { pixDestroy(&m_pix); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    bool isNull() const { return !m_pix; }

    void setOn(tesseract::TessBaseAPI& api) {
        api.SetImage(m_pix);
        Pix* copy = api.GetInputImage();
        if (copy && pixGetWidth(copy) == pixGetWidth(m_pix) && pixGetHeight(copy) == pixGetHeight(m_pix) &&
            pixGetDepth(copy) == 8) {
            pixDestroy(&m_pix);
            m_pix = pixClone(copy);
        }
    }

private:
    Pix* m_pix;
};

// The script most of the page is written in ("Latin", "Han", "Japanese", …), when it can tell.
std::optional<std::string> detectScript(const QString& dataPath, Page& page) {
    if (!QFileInfo::exists(dataPath + QLatin1Char('/') + scriptModel + modelSuffix)) {
        return std::nullopt;
    }
    tesseract::TessBaseAPI* api = instanceFor(shared().script, dataPath, scriptModel, tesseract::PSM_OSD_ONLY);
    if (!api) {
        return std::nullopt;
    }
    page.setOn(*api);
    int orientation = 0;
    float orientationConfidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    // Fails on pages with too little text to tell.
    const bool detected =
        api->DetectOrientationScript(&orientation, &orientationConfidence, &script, &scriptConfidence);
    std::optional<std::string> name;
    if (detected && script) {
        name = script;
    }
    api->Clear();
    return name;
}

// The models among `models` that read the script; those we know nothing about stay. None when
// none of ours reads it.
QStringList modelsForScript(const QStringList& models, std::string_view script) {
    QStringList matching;
    bool known = false;
    for (const QString& model : models) {
        const auto entry = std::find_if(std::begin(languageModels), std::end(languageModels),
                                        [&](const LanguageModel& language) { return model == language.model; });
        if (entry == std::end(languageModels)) {
            matching.append(model);
        } else if (std::find(entry->scripts.begin(), entry->scripts.end(), script) != entry->scripts.end()) {
            matching.append(model);
            known = true;
        }
    }
    return known ? matching : QStringList();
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

// Tesseract splits small steps of each line's reading over OpenMP threads that wait for each other:
// on a busy machine a page then takes minutes instead of a second, and on an idle one the threads
// add work for little gain. Nested levels of zero make every OpenMP region run on the calling
// thread. Looked up at run time: Tesseract may be built without OpenMP.
void readOnCallingThreadOnly() {
    using SetMaxActiveLevels = void (*)(int);
    static const auto setMaxActiveLevels = [] {
        const char* name = "omp_set_max_active_levels";
        void* symbol = dlsym(RTLD_DEFAULT, name);
        // In a module loaded on its own, Tesseract's libraries are not in the global scope; a
        // lookup through the module's own handle searches them.
        Dl_info self;
        if (!symbol && dladdr(reinterpret_cast<void*>(&readOnCallingThreadOnly), &self) && self.dli_fname) {
            if (void* handle = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
                symbol = dlsym(handle, name);
                dlclose(handle);
            }
        }
        return reinterpret_cast<SetMaxActiveLevels>(symbol);
    }();
    if (setMaxActiveLevels) {
        setMaxActiveLevels(0);
    }
}

bool isShutDown(void* engine, int) {
    return static_cast<const std::atomic<bool>*>(engine)->load();
}

// The mean word confidence from which a reading is taken as it is. On our rendered pages a Chinese
// model reading its own variant scores 90–93, reading the other variant 70–88.
constexpr int sureConfidence = 89;

bool hasText(const QStringList& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
}

struct Reading {
    bool started = false;
    int status = -1;
    QStringList lines;
    int confidence = 0;
};

// Reads the page as one block of text, so each line stays whole; the automatic layout and the
// single column split lines at wider gaps, Chinese and Japanese lines at almost every punctuation mark.
Reading readPage(Instance& instance, const QString& dataPath, const QString& models, Page& page,
                 std::atomic<bool>& stopping) {
    Reading reading;
    tesseract::TessBaseAPI* api = instanceFor(instance, dataPath, models, tesseract::PSM_SINGLE_BLOCK);
    if (!api) {
        return reading;
    }
    reading.started = true;
    // Loading takes no cancel callback: look after it.
    if (stopping) {
        return reading;
    }
    page.setOn(*api);
    readOnCallingThreadOnly();
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &isShutDown;
    monitor.cancel_this = &stopping;
    reading.status = api->Recognize(&monitor);
    if (reading.status == 0 && !stopping) {
        reading.lines = textLines(*api);
        reading.confidence = api->MeanTextConf();
    }
    // Drops the page and its results; the loaded models stay for the thread's next call.
    api->Clear();
    return reading;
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

int TesseractTextRecognitionEngine::loadedInstanceCount() {
    return loadedInstances;
}

int TesseractTextRecognitionEngine::loadedModelCount() {
    return loadedModels;
}

int TesseractTextRecognitionEngine::takeMostLoadedModelCount() {
    return mostLoadedModels.exchange(loadedModels);
}

QStringList TesseractTextRecognitionEngine::installedModels() const {
    const QStringList files =
        QDir(m_dataPath).entryList({QLatin1String("*") + modelSuffix}, QDir::Files | QDir::Readable, QDir::Name);
    QStringList models;
    for (const QString& file : files) {
        const QString model = file.chopped(modelSuffix.size());
        // Orientation and script detection is no recognition language.
        if (!model.isEmpty() && model != scriptModel) {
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

QImage TesseractTextRecognitionEngine::readPicture(const QString& imagePath, QString* error) {
    // Decoded here by content, so Tesseract never opens paths itself.
    return GreyPicture::read(imagePath, pixelLimit, maxPageSide, error);
}

TextRecognitionResult<QStringList> TesseractTextRecognitionEngine::recognize(const QString& imagePath,
                                                                             const QStringList& languages) {
    using Result = TextRecognitionResult<QStringList>;
    const auto cancelled = [] { return Result::failure(QStringLiteral("Text recognition was cancelled.")); };
    if (stopping) {
        return cancelled();
    }
    QStringList models;
    for (const QString& code : languages) {
        models.append(modelName(code));
    }
    if (models.isEmpty()) {
        // Without a wish the engine reads with one installed model rather than loading them all.
        const QStringList installed = installedModels();
        if (installed.isEmpty()) {
            return Result::failure(QStringLiteral("No text-recognition language is installed."));
        }
        models.append(installed.first());
    }

    // One page at a time, so the models and the decoded pixels of two are never in memory together:
    // a large picture takes more while it is decoded than the models do.
    SharedInstances& instances = shared();
    const std::lock_guard gate(instances.gate);
    instances.lastUser = std::this_thread::get_id();
    threadEnd.used = true;
    if (stopping) {
        return cancelled();
    }
    std::optional<Page> page;
    {
        QString readError;
        const QImage grey = GreyPicture::read(imagePath, pixelLimit, maxPageSide, &readError, &stopping);
        if (stopping) {
            return cancelled();
        }
        if (grey.isNull()) {
            return Result::failure(QStringLiteral("The image could not be read: %1").arg(readError));
        }
        page.emplace(grey);
    }
    if (page->isNull()) {
        return Result::failure(QStringLiteral("The image could not be read: out of memory"));
    }

    // Every model more is another full reading of each line: read with those of the page's script,
    // each on its own, in order of preference. Models of one script read its variants (Simplified
    // and Traditional Chinese) and each turns the other's characters into its own, so a reading with
    // both at once is slower and worse than the more confident of two separate ones.
    QStringList readings = {models.join(QLatin1Char('+'))};
    bool englishFirst = false;
    if (models.size() > 1) {
        const auto script = detectScript(m_dataPath, *page);
        const QStringList matching = script ? modelsForScript(models, *script) : QStringList();
        if (!matching.isEmpty()) {
            readings = matching;
        } else {
            // The script is unknown (too little text to tell) or none of ours reads it. Most such
            // pages are short English ones: English alone reads them surely. Otherwise every model
            // reads the page on its own, one loaded at a time: all of them at once would hold the
            // memory of all of them, and read no better than the most confident of them.
            readings = models;
            englishFirst = readings.removeAll(englishModel) > 0;
            if (englishFirst) {
                readings.prepend(englishModel);
            }
        }
    }
    if (stopping) {
        return cancelled();
    }

    std::vector<Reading> results;
    for (qsizetype i = 0; i < readings.size() && !stopping; ++i) {
        Instance& reader = readings.at(i) == englishModel ? instances.english : instances.other;
        results.push_back(readPage(reader, m_dataPath, readings.at(i), *page, stopping));
        const Reading& reading = results.back();
        // A sure reading ends it: the next model would most likely be the other variant.
        if (reading.status == 0 && reading.confidence >= sureConfidence) {
            break;
        }
        // Where English finds no line of text at all (a blank or evenly coloured picture) the
        // page holds nothing the others would read: they split it into the same lines.
        if (englishFirst && i == 0 && reading.status == 0 && !hasText(reading.lines)) {
            break;
        }
    }
    // The page's memory goes back too, so a backlog of large pictures does not ratchet up.
    malloc_trim(0);
    if (stopping) {
        return cancelled();
    }
    const Reading* best = nullptr;
    for (const Reading& reading : results) {
        // The earlier, more preferred reading wins a tie.
        if (reading.status == 0 && (!best || reading.confidence > best->confidence)) {
            best = &reading;
        }
    }
    if (!best) {
        const bool started = std::any_of(results.begin(), results.end(), [](const Reading& r) { return r.started; });
        if (!started) {
            return Result::failure(
                QStringLiteral("Text recognition could not start for %1.").arg(models.join(QStringLiteral(", "))));
        }
        return Result::failure(QStringLiteral("Text recognition failed on the image."));
    }
    return Result::success(best->lines);
}

void TesseractTextRecognitionEngine::shutDown() {
    stopping = true;
}
