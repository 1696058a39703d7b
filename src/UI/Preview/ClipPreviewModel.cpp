/*
 * Holds the previewed clip and answers the window's bindings from it, together with the file rows,
 * the picture loader and the markup read for it. setItem() switches all of these to a new clip and
 * then emits changed, the one signal behind every property that can notify. Most answers come from
 * the clip as it was given, but recognised text goes through current(), which prefers the store's
 * copy, because recognition may finish while the preview is open. Changes in the store, file
 * access, language or picture are relayed to the same signal.
 */
#include "UI/Preview/ClipPreviewModel.h"

#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Models/UuidText.h"
#include "Platform/FileBookmarks.h"
#include "Store/ClipboardStore.h"
#include "UI/Strip/ClipCardModel.h"
#include "Util/ClipStyledText.h"
#include "Util/FileAccessPresentationState.h"
#include "Util/FileAccessStore.h"

// The status lookup reads the member hooks at call time, as the parameter has been moved from;
// without a fileStatus hook the shared access store answers.
ClipPreviewModel::ClipPreviewModel(ClipboardStore& store, Hooks hooks, QObject* parent)
    : QObject(parent), store(store), hooks(std::move(hooks)), m_files([this](const QString& entry) {
          return this->hooks.fileStatus ? this->hooks.fileStatus(entry) : FileAccessStore::shared().status(entry);
      }) {
    for (const auto signal :
         {&ClipboardStore::historyChanged, &ClipboardStore::pinboardsChanged, &ClipboardStore::ocrStatesChanged}) {
        connect(&store, signal, this, &ClipPreviewModel::changed);
    }
    // The file rows' notes follow both the access state and the language.
    const auto refresh = [this] {
        // The rows have their own model signal, so changed alone would not make a view read the
        // notes again.
        m_files.refreshStatuses();
        Q_EMIT changed();
    };
    connect(&FileAccessPresentationState::shared(), &FileAccessPresentationState::revisionChanged, this, refresh);
    connect(&Localization::shared(), &Localization::languageDidChange, this, refresh);
    connect(&picture, &ClipCardPreviewLoader::changed, this, &ClipPreviewModel::changed);
}

void ClipPreviewModel::setItem(const ClipItem& item) {
    m_item = item;
    m_files.setEntries(item.type == ClipType::file ? item.fileURLs : QStringList());
    // The picture is asked for only once it is known to load.
    const QString pictured = item.type == ClipType::image ? UuidText::format(item.id) : QString();
    // Previewing the same image again leaves the ID as it was, so the loader is told to reload
    // instead. Clips of other types pass a blank ID, which takes the previous picture's place.
    if (picture.clipID() == pictured) {
        picture.reload();
    } else {
        picture.setClipID(pictured);
    }
    m_styledText.clear();
    // Numbers each load so that a late answer can be told apart. If clip A starts run 1 and clip B
    // run 2 before A's markup arrives, A's callback finds 1 against 2 and is dropped. The old
    // markup is cleared first, so it is never shown under the new clip.
    const quint64 run = ++styledRuns;
    ClipStyledText::load(item, std::nullopt, this, [this, run](const std::optional<QString>& markup) {
        if (run == styledRuns && markup) {
            m_styledText = *markup;
            Q_EMIT changed();
        }
    });
    Q_EMIT changed();
}

ClipItem ClipPreviewModel::current() const {
    if (!m_item) {
        return ClipItem{};
    }
    // Looked up by ID at each call, so a clip since removed from the store still shows as it was
    // previewed.
    return store.item(m_item->id).value_or(*m_item);
}

QString ClipPreviewModel::body() const {
    switch (m_item ? m_item->type : ClipType::text) {
    case ClipType::image:
        return QStringLiteral("image");
    case ClipType::file:
        return QStringLiteral("file");
    case ClipType::color:
        return QStringLiteral("color");
    default:
        return QStringLiteral("text");
    }
}

QString ClipPreviewModel::symbol() const {
    return ClipCardModel::typeSymbol(m_item ? m_item->type : ClipType::text);
}

QColor ClipPreviewModel::accent() const {
    // The leading :: reaches the free function, which this method's own name would otherwise hide.
    return m_item ? ::accent(m_item->type) : QColor();
}

QString ClipPreviewModel::title() const {
    return m_item ? m_item->displayTitle() : QString();
}

QString ClipPreviewModel::typeLabel() const {
    if (!m_item) {
        return {};
    }
    // An untitled image is titled with its kind already; the line under it would only repeat it.
    const QString kind = label(m_item->type);
    return kind == m_item->displayTitle() ? QString() : kind;
}

QString ClipPreviewModel::text() const {
    return m_item ? m_item->text.value_or(QString()) : QString();
}

QUrl ClipPreviewModel::imageSource() const {
    return m_item && m_item->type == ClipType::image ? picture.imageSource() : QUrl();
}

bool ClipPreviewModel::imageLoading() const {
    return m_item && m_item->type == ClipType::image && picture.loading();
}

QString ClipPreviewModel::recognition() const {
    if (!m_item) {
        return QStringLiteral("none");
    }
    // Existing text wins over a running recognition. An empty but present result still counts as
    // "text", which lets the window tell "nothing found" from "not recognised".
    if (current().ocrText) {
        return QStringLiteral("text");
    }
    return store.ocrStatus(*m_item) == ClipOCRStatus::processing ? QStringLiteral("processing")
                                                                 : QStringLiteral("none");
}

QString ClipPreviewModel::recognizedText() const {
    return current().ocrText.value_or(QString());
}

QColor ClipPreviewModel::swatch() const {
    const std::optional<QColor> color = m_item && m_item->colorHex ? colorFromHex(*m_item->colorHex) : std::nullopt;
    // A clip without a colour, or with one that does not parse, is drawn black; colorLabel() still
    // shows the stored text.
    return color.value_or(QColor(Qt::black));
}

QString ClipPreviewModel::colorLabel() const {
    if (m_item && m_item->colorHex) {
        return *m_item->colorHex;
    }
    return localized(QStringLiteral("Color"));
}

void ClipPreviewModel::copyImageText() {
    if (m_item && hooks.copyImageText) {
        hooks.copyImageText(*m_item);
    }
}

void ClipPreviewModel::restoreFileAccess(const QString& fileURLString) {
    if (m_item && hooks.restoreFileAccess) {
        hooks.restoreFileAccess(*m_item, fileURLString);
    }
}

QString ClipPreviewModel::windowTitle(const ClipItem& item) {
    // The title is inserted after the template is translated and is not scanned again, so a clip
    // title that itself contains the placeholder stays intact.
    return localized(QStringLiteral("Preview — %@")).replace(QLatin1String("%@"), item.displayTitle());
}

QString ClipPreviewModel::filePath(const QString& fileURLString) {
    const QUrl url(fileURLString, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) {
        // The name's own bytes: Qt reads some percent-encoded names as replacement characters.
        return FileBookmarks::localPath(url).value_or(url.toLocalFile());
    }
    // An address with another scheme is cut down to its path, so host and scheme are not shown. A
    // bare /srv/a.txt has no scheme and falls through to be returned as stored, as does text that
    // strict parsing rejects.
    if (url.isValid() && !url.scheme().isEmpty() && !url.path().isEmpty()) {
        return url.path();
    }
    return fileURLString;
}
