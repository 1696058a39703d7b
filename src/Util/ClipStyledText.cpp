#include "Util/ClipStyledText.h"

#include "Models/UnicodeText.h"
#include "Util/FormatConverter.h"
#include "Util/RichText.h"

#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QThreadPool>

namespace {

// The clip's rich data and the cut: the same data shows the same, whichever clip holds it.
QByteArray cacheKey(const ClipItem& clip, std::optional<int> graphemeLimit) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(clip.htmlData.value_or(QByteArray()));
    hash.addData(QByteArrayView("|"));
    hash.addData(clip.rtfData.value_or(QByteArray()));
    return hash.result() + QByteArray::number(graphemeLimit.value_or(-1));
}

// Main thread only.
QCache<QByteArray, std::optional<QString>>& cache() {
    static QCache<QByteArray, std::optional<QString>> kept(64);
    return kept;
}

// One reading at a time: the HTML import has few threads of its own, and turns a reading away when they are taken.
// Readings not yet started are dropped when the event loop ends, and the one running is waited for.
QThreadPool* readers() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, made, [made] {
                made->clear();
                made->waitForDone();
            });
        }
        return made;
    }();
    return pool;
}

bool hasRichData(const ClipItem& clip) {
    return clip.type == ClipType::richText &&
           (FormatConverter::withinLimit(clip.htmlData) || FormatConverter::withinLimit(clip.rtfData));
}

} // namespace

std::optional<QString> ClipStyledText::make(const ClipItem& clip, std::optional<int> graphemeLimit) {
    if (!hasRichData(clip)) {
        return std::nullopt;
    }
    std::optional<AttributedText> text = FormatConverter::attributed(clip);
    if (!text) {
        return std::nullopt;
    }
    QString plain = text->string();
    // Line breaks at the end show as empty lines.
    qsizetype end = plain.size();
    while (end > 0 && (plain.at(end - 1) == u'\n' || plain.at(end - 1) == QChar::LineSeparator)) {
        --end;
    }
    plain.truncate(end);
    if (plain.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (graphemeLimit) {
        end = UnicodeText::graphemesEnd(plain, *graphemeLimit);
    }
    return RichText::toStyledMarkup(text->left(end), graphemeLimit.has_value());
}

void ClipStyledText::load(const ClipItem& clip, std::optional<int> graphemeLimit, QObject* context,
                          std::function<void(const std::optional<QString>&)> done) {
    if (!hasRichData(clip)) {
        done(std::nullopt);
        return;
    }
    const QByteArray key = cacheKey(clip, graphemeLimit);
    if (const std::optional<QString>* known = cache().object(key)) {
        done(*known);
        return;
    }
    readers()->start([clip, graphemeLimit, key, guard = QPointer<QObject>(context), done = std::move(done)] {
        std::optional<QString> markup = make(clip, graphemeLimit);
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [markup = std::move(markup), key, guard, done] {
                    cache().insert(key, new std::optional<QString>(markup));
                    if (guard) {
                        done(markup);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}
