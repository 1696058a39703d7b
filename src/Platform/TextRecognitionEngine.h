#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <utility>

// Either a value or the message of why text recognition could not run.
template <typename T> class TextRecognitionResult {
public:
    // A default result carries neither value nor message; it counts as a failure.
    TextRecognitionResult() = default;

    static TextRecognitionResult success(T value) {
        TextRecognitionResult result;
        result.m_value = std::move(value);
        return result;
    }
    static TextRecognitionResult failure(QString message) {
        TextRecognitionResult result;
        result.m_error = std::move(message);
        return result;
    }

    bool hasValue() const { return m_value.has_value(); }
    explicit operator bool() const { return hasValue(); }
    const T& value() const { return *m_value; }
    const QString& error() const { return m_error; }

    bool operator==(const TextRecognitionResult&) const = default;

private:
    std::optional<T> m_value;
    QString m_error;
};

// The platform's text recognition. Both calls block and may run on any thread, also on several
// threads at once; callers keep them off the main thread.
class TextRecognitionEngine {
public:
    virtual ~TextRecognitionEngine() = default;

    // The recognition languages available now, as language codes ("en-US", "zh-Hans", …).
    virtual QStringList supportedLanguages() const = 0;

    // The text lines of the image file in reading order, without line breaks. `languages` are
    // codes from supportedLanguages() in order of preference; when empty the engine chooses.
    // A missing file, a file that is not an image or an engine that cannot start is a failure;
    // an image without text yields no lines.
    virtual TextRecognitionResult<QStringList> recognize(const QString& imagePath, const QStringList& languages) = 0;

    // An engine reads a larger picture scaled down to about this many pixels: the work grows with them, and
    // text of a screen-sized picture stays readable. As many as a 3840 × 2160 screen.
    static constexpr qint64 pixelLimit = qint64(3840) * 2160;

    // For the program's end: running calls stop soon and, like every later one, fail.
    virtual void shutDown() = 0;

    // The engine module beside the program, loaded on the first call.
    static std::shared_ptr<TextRecognitionEngine> makeDefault();
};
