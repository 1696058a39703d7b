/*
 * Sets up a store in a temporary directory and supplies the clips, files and checks its tests work
 * with. A test may first put files in place with writeData(), then calls make(), which creates the
 * settings if needed and starts the store; a further make() gives a new store over the same
 * folder, settings and clock. FileOpenings watches a file through inotify, and the free functions
 * build clips, read results back and fill a table with duplicate cases.
 */
#pragma once

#include "Support/TestFiles.h"

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedTextRecognitionEngine.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "Util/ClipTextRecognizer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// A store over a throw-away data folder, with its own settings and a clock the test moves.
struct StoreHarness {
    QTemporaryDir dir;
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::unique_ptr<Settings> settings;
    TimePoint now{800000000.0};
    // Destroyed before the settings it points to, since members go in reverse order of
    // declaration.
    std::unique_ptr<ClipboardStore> store;

    // Within the harness only writeData() creates this subfolder, so a store can also be started
    // without one.
    QString folder() const { return dir.filePath(QStringLiteral("data")); }
    QString storePath() const { return QDir(folder()).filePath(QStringLiteral("store.json")); }
    QString sidePath() const { return QDir(folder()).filePath(QStringLiteral("store.unsaved.json")); }
    QString imagePath(const QString& name) const { return QDir(folder()).filePath(QStringLiteral("images/") + name); }

    Settings& makeSettings() {
        // Kept across calls, so a change a test makes to the settings is still there after the
        // next make().
        if (!settings) {
            settings = std::make_unique<Settings>(
                defaults, [] { return true; }, [] { return true; }, Settings::SideEffects{[](bool) {}, [](bool) {}});
        }
        return *settings;
    }

    ClipboardStore& make(FileAccessStore* files = nullptr) {
        makeSettings();
        // The old store must be gone before the new one is built on the same folder; the
        // assignment below would construct the new one first. References from an earlier make()
        // end here.
        store.reset();
        auto recognizer = std::make_shared<ClipTextRecognizer>(std::make_shared<ScriptedTextRecognitionEngine>());
        store =
            std::make_unique<ClipboardStore>(folder(), recognizer, true, files, settings.get(), [this] { return now; });
        return *store;
    }

    // Writes store.json (or any file of the data folder) before the store is made.
    void writeData(const QString& path, const QByteArray& bytes) const {
        // QFile creates no directories, and the data folder may not exist yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
        }
    }
};

// Tells whether a file was opened or read (or what `events` name) since the last question.
class FileOpenings {
public:
    // The watch starts here, so the file must exist by now, and earlier accesses are not counted.
    // IN_NONBLOCK is what lets sinceLastAsked() return when no event waits.
    explicit FileOpenings(const QString& path, uint32_t events = IN_OPEN | IN_ACCESS)
        : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd, QFile::encodeName(path).constData(), events);
    }
    ~FileOpenings() { ::close(fd); }
    // A copy would close the same descriptor a second time.
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;

    bool sinceLastAsked() const {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        // Reading empties the kernel's queue, so a second question with no access in between
        // answers false. The loop ends when read() returns -1 on the empty queue; what the events
        // say is not examined.
        while (::read(fd, buffer, sizeof(buffer)) > 0) {
            any = true;
        }
        return any;
    }

private:
    const int fd;
};

inline ClipItem textClip(const QString& text, double createdAt, ClipType type = ClipType::text) {
    ClipItem clip;
    clip.type = type;
    clip.text = text;
    clip.createdAt = TimePoint{createdAt};
    return clip;
}

inline ClipItem imageClip(const QString& fileName, const QString& hash, double createdAt) {
    ClipItem clip;
    clip.type = ClipType::image;
    clip.imageFileName = fileName;
    clip.imageHash = hash;
    clip.createdAt = TimePoint{createdAt};
    return clip;
}

// Rows of (held clip, new clip, same content) by the duplicate rule of ClipItem::sameContent, for a
// table whose first three columns are of those kinds.
inline void addSameContentRows() {
    // Stored image names are a clip identifier and ".png"; others are dropped at load.
    const QString name = QStringLiteral("0c2b3d4e-5f60-4172-8394-a5b6c7d8e9f0.png");
    const ClipItem image = imageClip(name, QStringLiteral("00ff"), 10);
    ClipItem imageWithoutHash = image;
    imageWithoutHash.imageHash.reset();
    ClipItem color = textClip({}, 10, ClipType::color);
    // textClip() stores an empty text; the reset leaves the clip with no text at all.
    color.text.reset();
    color.colorHex = QStringLiteral("#AABBCC");
    ClipItem file = textClip({}, 10, ClipType::file);
    file.text.reset();
    file.fileURLs = QStringList{QStringLiteral("file:///tmp/a"), QStringLiteral("file:///tmp/b")};
    ClipItem otherFiles = file;
    otherFiles.fileURLs.removeLast();
    ClipItem joinedFiles = file;
    joinedFiles.fileURLs = QStringList{QStringLiteral("file:///tmp/a|file:///tmp/b")};
    // The left text has four UTF-16 units and the right one five, yet both spell the same word, so
    // comparing unit by unit would fail this row.
    QTest::newRow("equivalent text") << textClip(QStringLiteral("caf\u00e9"), 10)
                                     << textClip(QStringLiteral("cafe\u0301"), 20) << true;
    QTest::newRow("other text") << textClip(QStringLiteral("cafe"), 10) << textClip(QStringLiteral("caf"), 20) << false;
    QTest::newRow("same text, other kind")
        << textClip(QStringLiteral("x"), 10) << textClip(QStringLiteral("x"), 20, ClipType::link) << false;
    QTest::newRow("image by hash") << image << imageClip(QStringLiteral("b.png"), QStringLiteral("00ff"), 20) << true;
    QTest::newRow("image by name") << imageWithoutHash << imageClip(name, QStringLiteral("1"), 20) << true;
    QTest::newRow("image without hash, held with one") << image << imageWithoutHash << true;
    // Hashes decide when both clips have one: the names match here, but 00ff and 1 differ. The
    // name counts where a hash is absent, as in the two rows above.
    QTest::newRow("other image") << image << imageClip(name, QStringLiteral("1"), 20) << false;
    QTest::newRow("color") << color << color << true;
    QTest::newRow("files") << file << file << true;
    QTest::newRow("other files") << file << otherFiles << false;
    // Two entries joined with a bar give the same string as the single entry here, so the lists
    // must be compared entry by entry.
    QTest::newRow("files that join to the same text") << file << joinedFiles << false;
}

inline QByteArray readBytes(const QString& path) {
    return readFile(path);
}

// Bytes that do not parse as a JSON object give an empty object, not an error.
inline QJsonObject readObject(const QString& path) {
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// The mask keeps the permission, set-id and sticky bits and drops the file type, so a regular file
// private to its owner gives 0600; -1 means stat() failed.
inline int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

inline QByteArray snapshotJson(const QList<ClipItem>& history, const QList<Pinboard>& pinboards = {},
                               std::optional<QSet<QString>> pruned = std::nullopt,
                               std::optional<QSet<QString>> deleted = std::nullopt) {
    // The arguments fill Snapshot by position, so their order must follow its fields.
    return ClipboardStore::Snapshot{history, pinboards, pruned, deleted}.toJson();
}

inline QList<QUuid> idsOf(const QList<ClipItem>& clips) {
    QList<QUuid> ids;
    for (const ClipItem& clip : clips) {
        ids.append(clip.id);
    }
    return ids;
}

// Newest first, one second apart, ending at `newest`.
inline QList<ClipItem> textClips(int count, double newest, const QString& prefix = QStringLiteral("clip ")) {
    QList<ClipItem> clips;
    clips.reserve(count);
    // textClips(3, 100) gives clip 0 at 100, clip 1 at 99 and clip 2 at 98.
    for (int i = 0; i < count; ++i) {
        clips.append(textClip(prefix + QString::number(i), newest - i));
    }
    return clips;
}
