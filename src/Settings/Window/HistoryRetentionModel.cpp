/*
 * Edits the retention settings as a draft, and stores a change at once only if it would remove no
 * clips. A changed draft goes to evaluate(), which asks the store how many clips it would remove:
 * none leads straight to commit(), while any other number raises a question that confirmChange()
 * answers by committing and cancelChange() by reverting to the stored values. Separately,
 * measure() sizes the store file and the images folder on a worker, at the start and after each
 * save, and storageSummary() joins that size with the clip count.
 */
#include "Settings/Window/HistoryRetentionModel.h"

#include "Language/Localization.h"
#include "Settings/Model/HistoryRetentionPreset.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Store/ClipboardStore.h"
#include "UI/Footer/BarFooterModel.h"
#include "UI/Strip/ClipRelativeDate.h"

#include <QDirIterator>
#include <QFutureWatcher>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtConcurrent>
#include <sys/stat.h>

namespace {

// Gives the place of the preset nearest to the stored days. A number of days between two presets
// moves only the thumb; the draft keeps the exact number.
double sliderPosition(int days) {
    return HistoryRetentionPresets::rawValue(HistoryRetentionPresets::nearestDays(days));
}

} // namespace

HistoryRetentionModel::HistoryRetentionModel(QObject* parent)
    : QObject(parent), settings(SettingsEnvironment::shared().settingsObject()),
      store(SettingsEnvironment::shared().storeObject()), m_draftMode(settings.historyRetentionMode()),
      m_draftLimit(settings.historyLimit()), m_draftDays(settings.historyRetentionDays()),
      m_sliderValue(sliderPosition(m_draftDays)) {
    connect(&store, &ClipboardStore::historyChanged, this, &HistoryRetentionModel::storageChanged);
    connect(&store, &ClipboardStore::pinboardsChanged, this, &HistoryRetentionModel::storageChanged);
    // The size on disk follows saves, so it is measured then and not at every change of the
    // history.
    connect(&store, &ClipboardStore::storeDidSave, this, &HistoryRetentionModel::measure);
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this, [this] {
        Q_EMIT draftChanged();
        Q_EMIT sliderChanged();
        Q_EMIT storageChanged();
    });
    measure();
}

HistoryRetentionModel::~HistoryRetentionModel() = default;

QString HistoryRetentionModel::limitText() const {
    if (m_draftLimit == Settings::noHistoryLimit) {
        return localized(QStringLiteral("No limit"));
    }
    return BarFooterModel::withCount(localized(QStringLiteral("%d clips")), m_draftLimit);
}

QString HistoryRetentionModel::sliderTitle() const {
    return HistoryRetentionPresets::title(HistoryRetentionPresets::fromSliderIndex(m_sliderValue));
}

QStringList HistoryRetentionModel::presetShortTitles() const {
    QStringList titles;
    for (const HistoryRetentionPreset preset : HistoryRetentionPresets::all()) {
        titles.append(HistoryRetentionPresets::shortTitle(preset));
    }
    return titles;
}

QString HistoryRetentionModel::storageSummary() const {
    qsizetype count = store.history().size();
    for (const Pinboard& board : store.pinboards()) {
        count += board.items.size();
    }
    const QString clips = BarFooterModel::withCount(
        localized(count == 1 ? QStringLiteral("%d clip") : QStringLiteral("%d clips")), count);
    // Until the first measurement has finished, the summary is the count alone.
    if (!m_storageBytes) {
        return clips;
    }
    const QString size = *m_storageBytes == 0
                             ? localized(QStringLiteral("Zero bytes"))
                             : QLocale(ClipRelativeDate::localeID()).formattedDataSize(*m_storageBytes);
    QString summary = localized(QStringLiteral("%@ · %@"));
    for (const QString& part : {clips, size}) {
        // Each part takes the leftmost placeholder still there: the clips first, then the size. If
        // a translation has only one placeholder, the size is left out.
        const qsizetype at = summary.indexOf(QStringLiteral("%@"));
        if (at >= 0) {
            summary.replace(at, 2, part);
        }
    }
    return summary;
}

void HistoryRetentionModel::chooseMode(int index) {
    for (const HistoryRetentionMode mode : {HistoryRetentionMode::itemCount, HistoryRetentionMode::timeInterval}) {
        // Matched against the known modes instead of cast, so an unknown index changes nothing.
        if (int(mode) == index) {
            setDraftMode(mode);
        }
    }
}

void HistoryRetentionModel::setDraftMode(HistoryRetentionMode mode) {
    if (mode == m_draftMode) {
        return;
    }
    m_draftMode = mode;
    Q_EMIT draftChanged();
    evaluate();
}

void HistoryRetentionModel::stepLimit(int direction) {
    // In 64 bits: a stored limit may be anywhere in int's range, no limit included.
    const qint64 limit = m_draftLimit;
    qint64 next = limit;
    if (direction > 0) {
        // Moves to the next multiple of the step, also from a value between two. If the step were
        // 100, up would take both 200 and 250 to 300.
        next = (limit / limitStep + 1) * limitStep;
    } else if (direction < 0) {
        // Rounds up before going one back, so that a value in between falls to the multiple just
        // below it. With a step of 100, 250 becomes 200, and 200 becomes 100.
        next = ((limit + limitStep - 1) / limitStep - 1) * limitStep;
    }
    // If the highest limit were 1000 and 5000 were stored, down would land on 1000 at once, while
    // up would also give 1000, which is lower, and is therefore ignored below.
    next = std::clamp<qint64>(next, lowestLimit, highestLimit);
    // A stored limit outside the stepper's range is only ever stepped towards it.
    if ((direction < 0 && next > limit) || (direction > 0 && next < limit)) {
        return;
    }
    setDraftLimit(int(next));
}

void HistoryRetentionModel::setDraftLimit(int limit) {
    if (limit == m_draftLimit) {
        return;
    }
    m_draftLimit = limit;
    Q_EMIT draftChanged();
    evaluate();
}

void HistoryRetentionModel::setDraftDays(int days) {
    if (days == m_draftDays) {
        return;
    }
    m_draftDays = days;
    Q_EMIT draftChanged();
    evaluate();
}

void HistoryRetentionModel::setSliderValue(double value) {
    if (value != m_sliderValue) {
        m_sliderValue = value;
        Q_EMIT sliderChanged();
    }
    // While the thumb is dragged only the labels follow it.
    if (!sliderEditing) {
        setDraftDays(HistoryRetentionPresets::days(HistoryRetentionPresets::fromSliderIndex(m_sliderValue)));
    }
}

void HistoryRetentionModel::setSliderEditing(bool editing) {
    sliderEditing = editing;
    // A drag leaves the draft alone until it ends here, so a removal question comes at most once
    // per drag and not for each preset the thumb passes.
    if (!editing) {
        setDraftDays(HistoryRetentionPresets::days(HistoryRetentionPresets::fromSliderIndex(m_sliderValue)));
    }
}

void HistoryRetentionModel::evaluate() {
    const int removed = store.retentionRemovalCount(m_draftMode, m_draftLimit, m_draftDays);
    // Nothing would be lost, so the draft is stored without asking.
    if (removed < 1) {
        commit();
        return;
    }
    m_pendingRemovalCount = removed;
    m_confirmingChange = true;
    Q_EMIT confirmingChanged();
    // Asked once the control that made the change has finished handling its input.
    const int epoch = ++questionEpoch;
    QTimer::singleShot(0, this, [this, epoch] {
        if (epoch == questionEpoch) {
            askPending();
        }
    });
}

void HistoryRetentionModel::askPending() {
    const auto& confirm = SettingsEnvironment::shared().confirmRemoval;
    // Without a function to ask with, the change stays pending until confirmChange() or
    // cancelChange() is called.
    if (!m_confirmingChange || !confirm) {
        return;
    }
    const int count = m_pendingRemovalCount;
    const bool yes = confirm(
        BarFooterModel::withCount(localized(QStringLiteral("Remove %d Clips?")), count),
        BarFooterModel::withCount(localized(QStringLiteral("This setting removes %d clips from history on this Mac "
                                                           "now, and keeps pruning automatically. Pinboards are not "
                                                           "affected, and there is no undo.")),
                                  count),
        BarFooterModel::withCount(localized(QStringLiteral("Remove %d Clips")), count));
    if (yes) {
        confirmChange();
    } else {
        cancelChange();
    }
}

void HistoryRetentionModel::confirmChange() {
    if (!m_confirmingChange) {
        return;
    }
    // Makes a timer that is still waiting out of date, in case the answer came before the question
    // was put.
    ++questionEpoch;
    m_confirmingChange = false;
    Q_EMIT confirmingChanged();
    commit();
}

void HistoryRetentionModel::cancelChange() {
    if (!m_confirmingChange) {
        return;
    }
    ++questionEpoch;
    // Cleared before revert(), which may call evaluate() and raise a new question; clearing it
    // afterwards would wipe that one.
    m_confirmingChange = false;
    Q_EMIT confirmingChanged();
    revert();
}

void HistoryRetentionModel::commit() {
    // The settings come first because trimHistory() is given no limits. The save is scheduled
    // after trimming, so that it holds the shortened history.
    settings.setHistoryRetentionMode(m_draftMode);
    settings.setHistoryLimit(m_draftLimit);
    settings.setHistoryRetentionDays(m_draftDays);
    store.trimHistory();
    store.scheduleSave();
}

void HistoryRetentionModel::revert() {
    m_draftMode = settings.historyRetentionMode();
    m_draftLimit = settings.historyLimit();
    m_draftDays = settings.historyRetentionDays();
    m_sliderValue = sliderPosition(m_draftDays);
    Q_EMIT draftChanged();
    Q_EMIT sliderChanged();
    // Clips may have aged past the stored limit meanwhile; that is asked like any change.
    if (store.retentionRemovalCount(m_draftMode, m_draftLimit, m_draftDays) > 0) {
        // Called only when clips would go: otherwise evaluate() would commit, writing back the
        // values just read and scheduling a needless save.
        evaluate();
    }
}

void HistoryRetentionModel::measure() {
    // One measurement runs at a time. Five saves during one lead to a single repeat, which starts
    // after the last of them and so sees its files.
    if (measuring) {
        measureAgain = true;
        return;
    }
    measuring = true;
    auto* watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_storageBytes = watcher->result();
        // Cleared before the repeat below, which would otherwise only set measureAgain again and
        // never start.
        measuring = false;
        Q_EMIT storageChanged();
        if (measureAgain) {
            measureAgain = false;
            measure();
        }
    });
    // The watcher gets its future after the connection is made, so a quick result is not missed.
    // The paths are fetched here and passed along, so the worker does not use the model or the
    // store.
    watcher->setFuture(QtConcurrent::run(&HistoryRetentionModel::historySize, store.storeURL(), store.imagesDir()));
}

namespace {

// Allocated bytes of a regular file; 0 for a link or anything else, and for a file already in `counted` under
// another name (a pinned picture and its clip share one image file).
qint64 fileSize(const QString& file, QSet<std::pair<quint64, quint64>>* counted = nullptr) {
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    // Only a file with several names can turn up twice, so others skip the set. Device and inode
    // are both needed, as inode numbers repeat between file systems.
    if (counted && info.st_nlink > 1) {
        const std::pair<quint64, quint64> identity{quint64(info.st_dev), quint64(info.st_ino)};
        if (counted->contains(identity)) {
            return 0;
        }
        counted->insert(identity);
    }
    // st_blocks is in units of 512 bytes whatever the block size of the file system: 8 blocks are
    // 4096 bytes, even for a file holding a single byte.
    return qint64(info.st_blocks) * 512;
}

} // namespace

qint64 HistoryRetentionModel::directorySize(const QString& folder) {
    qint64 total = 0;
    QSet<std::pair<quint64, quint64>> counted;
    // Subfolders are listed too but add 0, as they are not regular files. Linked folders are not
    // entered, and a missing folder gives 0.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::Dirs,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        total += fileSize(it.next(), &counted);
    }
    return total;
}

qint64 HistoryRetentionModel::historySize(const QString& storeFile, const QString& imagesFolder) {
    return fileSize(storeFile) + directorySize(imagesFolder);
}
