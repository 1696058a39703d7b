/*
 * Holds the history and the pinboards and keeps what depends on them in step. A capture enters
 * through addCaptured(): an equal clip moves to the front or a new one is prepended, and then
 * selection, saving and image text follow. The setters emit only on a real change, and the
 * constructor's own connections to those signals invalidate the content index and advance the
 * version. Code that changes the history therefore has to emit historyChanged(), or both fall
 * behind.
 */
#include "Store/ClipboardStore.h"

#include "Models/UuidText.h"
#include "Platform/LocalFiles.h"
#include "Platform/PlatformServices.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipSelectionPolicy.h"
#include "Store/StoreJsonWriter.h"
#include "Util/ClipTextRecognizer.h"
#include "Util/DataFolders.h"
#include "Util/FileAccessStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Handing out the pointer by reference lets setShared() exchange the store and hasShared() look
// without creating one.
ClipboardStore*& sharedSlot() {
    static ClipboardStore* instance = nullptr;
    return instance;
}

} // namespace

ClipboardStore& ClipboardStore::shared() {
    ClipboardStore*& instance = sharedSlot();
    if (!instance) {
        const bool sync = Settings::shared().iCloudSync();
        // With sync turned on but no sync folder to be had, the store opens the local folder.
        const QString folder = sync ? iCloudBase().value_or(localBase()) : localBase();
        instance =
            new ClipboardStore(folder, std::make_shared<ClipTextRecognizer>(Platform::services().textRecognition), true,
                               &FileAccessStore::shared());
        if (Settings::shared().iCloudSync()) {
            instance->startWatching();
        }
    }
    return *instance;
}

bool ClipboardStore::hasShared() {
    return sharedSlot() != nullptr;
}

// Takes ownership and destroys the old store first, so references obtained from shared() before
// this call are dead afterwards. A null store empties the slot, and the next shared() creates the
// default again.
void ClipboardStore::setShared(std::unique_ptr<ClipboardStore> store) {
    delete sharedSlot();
    sharedSlot() = store.release();
}

ClipboardStore::ClipboardStore(const QString& dataDirectory, std::shared_ptr<const ClipTextRecognizing> textRecognizer,
                               bool automaticallyRecognizesImages, FileAccessStore* fileAccessStore, Settings* settings,
                               Clock clock, QObject* parent)
    : QObject(parent), m_storeURL(QDir(dataDirectory).filePath(QStringLiteral("store.json"))),
      m_imagesDir(QDir(dataDirectory).filePath(QStringLiteral("images"))), m_baseDir(QDir::cleanPath(dataDirectory)),
      textRecognizer(std::move(textRecognizer)), automaticallyRecognizesImages(automaticallyRecognizesImages),
      fileAccessStore(fileAccessStore), settings(settings), clock(std::move(clock)),
      jsonWriter(std::make_shared<StoreJsonWriter>()) {
    // Connected in the constructor and thus called before slots connected later: an observer that
    // looks for a duplicate from its own slot does not meet the old index. Captures are exempt
    // because they keep the index right themselves.
    connect(this, &ClipboardStore::historyChanged, this, [this] {
        if (!capturing) {
            contentIndex.invalidate();
        }
    });
    for (auto changed :
         {&ClipboardStore::historyChanged, &ClipboardStore::pinboardsChanged,
          &ClipboardStore::retentionPrunedRecordNamesChanged, &ClipboardStore::cloudDeletedRecordNamesChanged}) {
        connect(this, changed, this, [this] { ++contentVersion; });
    }
    // Coarse timers may fire up to 5 % early; the debounce promises 0.4 s after the last change.
    for (auto [timer, interval] :
         {std::pair{&saveTimer, saveQuietPeriodMs}, {&saveDeadlineTimer, saveLongestDelayMs}}) {
        timer->setSingleShot(true);
        timer->setInterval(interval);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] {
            // Whichever timer fires first stops the other, so one round of changes does not start
            // two saves.
            saveTimer.stop();
            saveDeadlineTimer.stop();
            saveInBackground();
        });
    }

    // The connections above are in place by now, so a signal raised while loading already advances
    // the version and invalidates the index.
    prepareDirectories();
    load();
    if (!loading) {
        recoverUnsavedSnapshot();
    }
    prepareSearchInBackground();
    pruneFilePermissions();
    queueMissingImageText(std::nullopt);
}

ClipboardStore::~ClipboardStore() {
    withdrawLatest();
    waitForBackgroundSave();
}

QString ClipboardStore::localBase() {
    return DataFolders::localBase();
}

std::optional<QString> ClipboardStore::iCloudBase() {
    return DataFolders::syncBase();
}

bool ClipboardStore::isSandboxed() {
    return DataFolders::isSandboxed();
}

bool ClipboardStore::iCloudAvailable() {
    return DataFolders::syncAvailable();
}

// Without settings of its own the store asks for the shared ones at each call.
const Settings& ClipboardStore::currentSettings() const {
    return settings ? *settings : Settings::shared();
}

// The first question after an invalidation pays for a rebuild; captures after that keep the index
// valid, so a run of them needs no other. When several clips match, the one nearest the front is
// returned.
qsizetype ClipboardStore::historyIndexOfContent(const ClipItem& item) {
    if (!contentIndex.isValid()) {
        contentIndex.rebuild(m_history);
    }
    if (!contentIndex.mayHold(item)) {
        return -1;
    }
    // A "may hold" still needs the scan. A clip that trimming removed can leave a count behind;
    // the scan then finds nothing and the answer is -1 all the same.
    const auto found = std::find_if(m_history.cbegin(), m_history.cend(),
                                    [&item](const ClipItem& clip) { return clip.sameContent(item); });
    return found == m_history.cend() ? -1 : found - m_history.cbegin();
}

void ClipboardStore::prependToHistory(ClipItem clip) {
    // Tells whether the list still lives in the block made below with a free slot in front. It
    // must be unshared, or prepending would copy it, have the same capacity, and start behind the
    // block's first slot; a start equal to historyBlock means the room is used up. The addresses
    // are kept as integers because the block they name may be long gone.
    const auto start = reinterpret_cast<std::uintptr_t>(m_history.constData());
    const bool roomAtFront = m_history.isDetached() && m_history.capacity() == historyBlockCapacity &&
                             start > historyBlock &&
                             start <= historyBlock + std::uintptr_t(historyBlockCapacity) * sizeof(ClipItem);
    if (roomAtFront) {
        m_history.prepend(std::move(clip));
        return;
    }
    // 500 clips get the minimum of 64 slots and 3200 clips get 200. The new clip takes one of
    // them, so the next 63 or 199 captures can be prepended without moving the others.
    const qsizetype room = std::max<qsizetype>(64, m_history.size() / 16);
    QList<ClipItem> grown;
    // Exactly what follows: room - 1 placeholders, the new clip and the old ones. The appends then
    // stay within one block, and the free slots end up in front of the clips.
    grown.reserve(room + m_history.size());
    // Placeholders taken off the front again leave their room there: QList drops leading elements
    // by moving its start.
    grown.resize(room - 1, ClipItem{ClipItem::Unset{}});
    grown.append(std::move(clip));
    // Only an unshared list may be emptied by moving. On a shared one begin() would first copy
    // every clip to detach, so its clips are appended as copies instead.
    if (m_history.isDetached()) {
        std::move(m_history.begin(), m_history.end(), std::back_inserter(grown));
    } else {
        grown.append(std::as_const(m_history));
    }
    grown.remove(0, room - 1);
    m_history = std::move(grown);
    // Steps back over the removed placeholders to the first slot of the block, the lower bound the
    // next call checks against.
    historyBlock = reinterpret_cast<std::uintptr_t>(m_history.constData() - (room - 1));
    historyBlockCapacity = m_history.capacity();
}

void ClipboardStore::addCaptured(const ClipItem& item) {
    const quint64 versionBefore = contentVersion;
    const ClipItem placed = placeCaptured(item);
    // A merge gets the clip as it was captured, not as it was placed. The version steps are added
    // up apart: a new clip that raises historyChanged() and also clears a cloud deletion counts
    // two, which tells captures from other changes.
    if (capturedDuringMerge) {
        capturedDuringMerge->append(item);
        captureVersionSteps += contentVersion - versionBefore;
    }
    selectCapturedItemIfVisible(placed);
    scheduleSave();
    handOverCapture(placed);
    queueMissingImageText(QList<ClipItem>{placed});
}

ClipItem ClipboardStore::placeCaptured(const ClipItem& item) {
    const qsizetype index = historyIndexOfContent(item);
    // The name belongs to the clip that stays: the older one's id when the content is known, else
    // the new one's. A deletion noted under it is forgotten below, as the clip is here again.
    const QString recordName = UuidText::format(index >= 0 ? m_history.at(index).id : item.id);
    if (index >= 0) {
        // The file stored for the new copy goes while the older clip still names its own.
        if (item.imageFileName != m_history.at(index).imageFileName) {
            // Reached only when the names differ. promoteCopiedItem() can hand in a copy of the
            // history's own clip, and then the file is the one still in use.
            deleteImageFile(item);
        }
        // Moved up in place: no clip is copied and the block keeps its size.
        std::rotate(m_history.begin(), m_history.begin() + index, m_history.begin() + index + 1);
        // The match is in front now: with index 2, A B C D has become C A B D.
        m_history.first().createdAt = item.createdAt;
        m_history.first().markChanged();
        // Copied before the signals, since a slot may change the history and with it what comes
        // first.
        const ClipItem promoted = m_history.first();
        {
            // Same contents as before: the index stays right.
            const QScopedValueRollback capture(capturing, true);
            Q_EMIT historyChanged();
        }
        forgetCloudDeletion(recordName);
        return promoted;
    }
    // Marked as a clip of its own: it may be a changed copy of one the history holds.
    ClipItem added = item;
    added.markChanged();
    prependToHistory(added);
    {
        // The index counts the new clip; what trimming removes only leaves counts behind.
        const QScopedValueRollback capture(capturing, true);
        // Counted before the signal, so a slot that asks for this content finds it. The index is
        // valid here because historyIndexOfContent() rebuilt it if needed.
        contentIndex.add(item);
        Q_EMIT historyChanged();
        forgetCloudDeletion(recordName);
        trimHistory();
    }
    return added;
}

// Content the history holds goes the way of a repeated capture and keeps the older clip's id.
// Otherwise the clip comes from elsewhere, such as a pinboard, and gets an id and an image file of
// its own, so removing one does not take the other's picture.
void ClipboardStore::promoteCopiedItem(const ClipItem& item, const TimePoint& date) {
    if (historyIndexOfContent(item) >= 0) {
        ClipItem copy = item;
        copy.createdAt = date;
        addCaptured(copy);
    } else {
        addCaptured(independentCopy(item, date));
    }
}

ClipItem ClipboardStore::independentCopy(const ClipItem& item, const TimePoint& createdAt) {
    ClipItem copy = item;
    copy.id = QUuid::createUuid();
    copy.createdAt = createdAt;
    // When no second file can be made, the copy keeps the name it came with.
    if (const auto duplicate = duplicateImageFile(item)) {
        copy.imageFileName = duplicate;
    }
    return copy;
}

std::optional<QString> ClipboardStore::duplicateImageFile(const ClipItem& item) {
    if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
        return std::nullopt;
    }
    const QString path = QDir(m_imagesDir).filePath(*item.imageFileName);
    // Image files are only ever replaced whole, never changed in place: a second name for the same file is a copy
    // of its own, made at once however large the picture, where copying it would read and write tens of megabytes.
    struct stat found {};
    const QByteArray from = QFile::encodeName(path);
    // lstat() looks at the name itself, so a symbolic link is not a regular file here and gets no
    // second name.
    if (::lstat(from.constData(), &found) == 0 && S_ISREG(found.st_mode)) {
        const QString name = UuidText::format(QUuid::createUuid()) + QStringLiteral(".png");
        // link() fails rather than replace an existing file. Any failure goes on to the copy by
        // reading and writing below.
        if (::link(from.constData(), QFile::encodeName(QDir(m_imagesDir).filePath(name)).constData()) == 0) {
            return name;
        }
    }
    // A file system without hard links.
    const LocalFiles::ReadResult source = LocalFiles::readRegularFile(path);
    if (!source.data) {
        return std::nullopt;
    }
    return writeImageFile(m_imagesDir, *source.data);
}

// The history is searched first, so its clip wins when a pinboard holds one with the same id.
std::optional<ClipItem> ClipboardStore::item(const QUuid& id) const {
    for (const ClipItem& clip : m_history) {
        if (clip.id == id) {
            return clip;
        }
    }
    for (const Pinboard& pinboard : m_pinboards) {
        for (const ClipItem& clip : pinboard.items) {
            if (clip.id == id) {
                return clip;
            }
        }
    }
    return std::nullopt;
}

QList<ClipItem> ClipboardStore::contextItems(const ClipItem& clicked) const {
    // Fetched once, so the ids given to the policy and the clips picked below come from the same
    // list and in the same order.
    const QList<ClipItem> visible = visibleItems();
    QList<QUuid> visibleIDs;
    visibleIDs.reserve(visible.size());
    for (const ClipItem& clip : visible) {
        visibleIDs.append(clip.id);
    }
    const QList<QUuid> ids = ClipSelectionPolicy::contextIDs(clicked.id, effectiveSelectionIDs(), visibleIDs);
    const QSet<QUuid> chosen(ids.cbegin(), ids.cend());
    QList<ClipItem> result;
    for (const ClipItem& clip : visible) {
        if (chosen.contains(clip.id)) {
            result.append(clip);
        }
    }
    return result;
}

// History first, then the pinboards in their order. Duplicates are not taken out, so equal clips
// in both appear twice.
QList<ClipItem> ClipboardStore::allItems() const {
    QList<ClipItem> all = m_history;
    for (const Pinboard& pinboard : m_pinboards) {
        all.append(pinboard.items);
    }
    return all;
}

// Reads and decodes anew on the calling thread at each call. A file that cannot be read and data
// that is no picture both end as a null image and give nothing.
std::optional<QImage> ClipboardStore::loadImage(const ClipItem& item) const {
    if (!item.imageFileName || !ClipItem::isValidImageFileName(*item.imageFileName)) {
        return std::nullopt;
    }
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(QDir(m_imagesDir).filePath(*item.imageFileName));
    const QImage image = read.data ? QImage::fromData(*read.data) : QImage();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

// An equal list raises no signal and so costs neither the index nor a version step. The new value
// is in place before the signal, so slots read it; the other setters work alike.
void ClipboardStore::setHistory(const QList<ClipItem>& history) {
    if (history == m_history) {
        return;
    }
    m_history = history;
    Q_EMIT historyChanged();
}

void ClipboardStore::setPinboards(const QList<Pinboard>& pinboards) {
    if (pinboards == m_pinboards) {
        return;
    }
    m_pinboards = pinboards;
    Q_EMIT pinboardsChanged();
}

void ClipboardStore::setRetentionPrunedRecordNames(const QSet<QString>& names) {
    if (names == m_retentionPrunedRecordNames) {
        return;
    }
    m_retentionPrunedRecordNames = names;
    Q_EMIT retentionPrunedRecordNamesChanged();
}

void ClipboardStore::setCloudDeletedRecordNames(const QSet<QString>& names) {
    if (names == m_cloudDeletedRecordNames) {
        return;
    }
    m_cloudDeletedRecordNames = names;
    Q_EMIT cloudDeletedRecordNamesChanged();
}

// Emits only when the name was there, so an ordinary capture adds no version step for it.
void ClipboardStore::forgetCloudDeletion(const QString& recordName) {
    if (m_cloudDeletedRecordNames.contains(recordName)) {
        m_cloudDeletedRecordNames.remove(recordName);
        Q_EMIT cloudDeletedRecordNamesChanged();
    }
}
