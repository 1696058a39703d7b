/*
 * Exercises the settings store on real INI files through SettingsUserDefaults, and the rules that
 * need no file through MemoryUserDefaults. The disk tests prepare a path inside a temporary folder
 * of their own, set a value, call synchronize, and then judge the result by its return value and
 * by what stands on the disk. Where something blocks the file, the test also collects the lines
 * the store reports and counts them. Stored, registered and newly set values use different
 * numbers, so the number read back tells which source answered.
 */
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/X11/SettingsUserDefaults.h"
#include "Support/PipeWriter.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test runs a slot ending in _data before the slot of the same name and then repeats that slot
// once per row. QFETCH must therefore name the columns exactly as the _data slot adds them, with
// the same type.
class UserDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An INI file holds text, so the kind of a value has to be recovered on reading. The rows pick
    // the awkward cases: a comma inside a plain string, which also separates list items, a list
    // item with its own comma, and lists of no or one element, which do not look like lists in the
    // file.
    void settingsRoundTripKeepsKinds_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << QVariant(42);
        QTest::newRow("negative") << QVariant(-3);
        QTest::newRow("double") << QVariant(0.25);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("string") << QVariant(QStringLiteral("a, b"));
        QTest::newRow("empty list") << QVariant(QStringList{});
        QTest::newRow("one-element list") << QVariant(QStringList{QStringLiteral("org.gnome.Terminal")});
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b,c")});
        QTest::newRow("data") << QVariant(QByteArray("{\"keyCode\":9}"));
    }

    // Values written to the INI file must read back through the typed readers after a restart.
    void settingsRoundTripKeepsKinds() {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        {
            // The writing object is destroyed at the end of this block, before the reading one is
            // built, so the two stand for two runs of the program.
            SettingsUserDefaults defaults(path);
            // QSettings takes the slash as a group separator and has to escape the space in an INI
            // key, so this one name covers both.
            defaults.setValue(QStringLiteral("key/with slash"), value);
            defaults.synchronize();
        }
        SettingsUserDefaults reread(path);
        QVERIFY(reread.hasStoredValue(QStringLiteral("key/with slash")));
        const QString key = QStringLiteral("key/with slash");
        // The kind that went in selects the typed reader that must give it back. The "int" and
        // "negative" rows share a case, as do the three list rows.
        switch (value.typeId()) {
        case QMetaType::Int:
            QCOMPARE(reread.integer(key), value.toInt());
            break;
        case QMetaType::Double:
            QCOMPARE(reread.doubleValue(key), value.toDouble());
            break;
        case QMetaType::Bool:
            QCOMPARE(reread.boolean(key), value.toBool());
            break;
        case QMetaType::QString:
            QCOMPARE(reread.string(key), value.toString());
            break;
        case QMetaType::QStringList:
            QCOMPARE(reread.stringList(key), value.toStringList());
            break;
        case QMetaType::QByteArray:
            QCOMPARE(reread.data(key), value.toByteArray());
            break;
        default:
            // A row added with a kind that has no case here fails instead of passing with nothing
            // compared.
            QFAIL("unexpected kind");
        }
    }

    void synchronizeReportsAWriteThatReachedTheDisk() {
        QTemporaryDir dir;
        // The Quillfen folder does not exist yet, so this passes only if the store creates the
        // folder as well as the file.
        const QString path = dir.filePath(QStringLiteral("Quillfen/Quillfen.conf"));
        SettingsUserDefaults defaults(path);
        defaults.setValue(QStringLiteral("historyLimit"), 20);
        QVERIFY(defaults.synchronize());
        // Looks at the disk itself, so a true result from synchronize is not taken on its word.
        QVERIFY(QFile::exists(path));
        QCOMPARE(SettingsUserDefaults(path).integer(QStringLiteral("historyLimit")), 20);
    }

    // The file will hold the AI model list and consent: owner-only, like the data folder, whether
    // it is new or was left readable by an earlier version.
    void settingsFileIsOwnerOnly_data() {
        QTest::addColumn<bool>("existedReadable");
        QTest::newRow("new file") << false;
        QTest::newRow("readable file of an earlier run") << true;
    }
    void settingsFileIsOwnerOnly() {
        QFETCH(bool, existedReadable);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Quillfen"));
        const QString path = folder + QStringLiteral("/Quillfen.conf");
        // With a mask of 022 a plainly created file gets mode 0644 and a folder 0755. The
        // owner-only modes checked below therefore have to come from the store and not from a
        // strict mask in the shell running the tests. The mask belongs to the whole process, so
        // the old one is kept and put back after the block.
        const mode_t mask = ::umask(022);
        if (existedReadable) {
            QVERIFY(QDir().mkpath(folder));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nhistoryLimit=30\n");
            file.close();
            // Qt spells permissions in hexadecimal with one digit each for owner, current user,
            // group and others. 0x7755 is thus Unix mode 0755 and 0x6644 is 0644, both readable by
            // everyone.
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
            QFile::setPermissions(path, QFileDevice::Permissions(0x6644));
        }
        {
            SettingsUserDefaults defaults(path);
            defaults.setValue(QStringLiteral("historyLimit"), 40);
            QVERIFY(defaults.synchronize());
        }
        ::umask(mask);
        // 0x7700 is mode 0700 and 0x6600 is 0600: the digits for group and others must be zero.
        // The mask 0x7777 keeps just the permission digits.
        QCOMPARE(int(QFileInfo(folder).permissions() & 0x7777), 0x7700);
        QCOMPARE(int(QFileInfo(path).permissions() & 0x7777), 0x6600);
        // Tightening the modes must not cost the content: the new 40 is read back, not the 30 of
        // the earlier file.
        QCOMPARE(SettingsUserDefaults(path).integer(QStringLiteral("historyLimit")), 40);
    }

    void synchronizeReportsAnUnwritableFile_data() {
        // The blocker is a path inside the temporary folder, and a trailing slash marks it as a
        // folder to create. Both obstacles are of the wrong type rather than short of permissions,
        // so they hold even when the tests run as root.
        QTest::addColumn<QString>("blocker");
        // Where the file should go a folder stands, or where its folder should go a file stands.
        QTest::newRow("folder in the file's place") << QStringLiteral("Quillfen.conf/");
        QTest::newRow("file in the folder's place") << QStringLiteral("Quillfen");
    }

    void synchronizeReportsAnUnwritableFile() {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        if (blocker.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(dir.path()).mkpath(blocker));
        } else {
            QFile file(dir.filePath(blocker));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The settings path is chosen to collide with the blocker: either it is the folder just
        // made, or its parent is the plain file just made.
        const QString path = blocker.endsWith(QLatin1Char('/'))
                                 ? dir.filePath(QStringLiteral("Quillfen.conf"))
                                 : dir.filePath(QStringLiteral("Quillfen/Quillfen.conf"));
        SettingsUserDefaults defaults(path);
        defaults.setValue(QStringLiteral("historyLimit"), 20);
        QVERIFY(!defaults.synchronize());
        // The value stays readable for the rest of the run.
        QCOMPARE(defaults.integer(QStringLiteral("historyLimit")), 20);
    }

    // The settings file is read and written only where it, or the file its link names, is a regular
    // file: anything else is never waited on or written over, and the run goes on over the defaults
    // with its values in memory. A link to a regular file is written through, as a linked dotfile
    // expects, and stays a link.
    void settingsFileThatIsNotRegularIsLeftAlone_data() {
        // The text in "place" is also an instruction: "pipe" and "folder" are created at the
        // settings path itself, and "link to X" puts a link there to the entry X in the
        // "elsewhere" folder. "used" says whether the store may read and write through it.
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("used");
        QTest::newRow("pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("link to a pipe") << QStringLiteral("link to pipe") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("link to a folder") << QStringLiteral("link to folder") << false;
        QTest::newRow("link to a regular file elsewhere") << QStringLiteral("link to regular") << true;
    }
    void settingsFileThatIsNotRegularIsLeftAlone() {
        QFETCH(QString, place);
        QFETCH(bool, used);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // The pipe, the regular file and the folder are created for every row, not just the one
        // the row links to, so the checks at the end can look at all three.
        const QString pipe = elsewhere + QStringLiteral("/pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString regular = elsewhere + QStringLiteral("/regular");
        writeFile(regular, "[General]\nhistoryLimit=30\n");
        const QString folder = elsewhere + QStringLiteral("/folder");
        QVERIFY(QDir().mkpath(folder));
        const QString path = dir.filePath(QStringLiteral("Quillfen/Quillfen.conf"));
        // The parent folder has to exist first, as neither mkfifo nor a link creates missing
        // folders.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (place == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (place == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Cuts off the eight characters of "link to ", so "link to regular" becomes a link to
            // elsewhere/regular.
            QVERIFY(QFile::link(elsewhere + QLatin1Char('/') + place.mid(8), path));
        }
        // Code that waits on the pipe is let go, to fail on the checks below.
        const PipeWriter writer(place.endsWith(QLatin1String("pipe")) ? path : QString());
        const QString key = QStringLiteral("historyLimit");
        QStringList told;
        {
            // The callback keeps a reference to "told", which is declared outside the block so
            // that it outlives the store and can be checked after the store is gone.
            SettingsUserDefaults defaults(path, [&told](const QString& line) { told.append(line); });
            defaults.registerDefaults({{key, 500}});
            QCOMPARE(defaults.storedValuesReadable(), used);
            // 30 can only come from the file and 500 only from the registered defaults, so the
            // number shows whether the file was read.
            QCOMPARE(defaults.integer(key), used ? 30 : 500);
            defaults.setValue(key, 40);
            QCOMPARE(defaults.integer(key), 40);
            QCOMPARE(defaults.synchronize(), used);
        }
        // One line for the whole life of the store, although it was read, changed, synchronized
        // and destroyed with the obstacle in place.
        QCOMPARE(told.size(), used ? 0 : 1);
        QCOMPARE(QFileInfo(path).isSymLink(), place.startsWith(QLatin1String("link to ")));
        // isFile follows links and is false for pipes and folders. It is true here only for the
        // link to the regular file, and would also turn true if the store had put a file of its
        // own in the place of a pipe.
        QCOMPARE(QFileInfo(path).isFile(), used);
        QCOMPARE(QFileInfo(pipe).isFile(), false);
        QVERIFY(QDir(folder).isEmpty());
        // The target changes only in the row that links to it. In the other rows it still holds
        // 30, and the folder above has gained no entry.
        QCOMPARE(readFile(regular).contains("historyLimit=40"), used);
    }

    // QSettings waits for its lock file before every write, for good where a pipe or a folder holds
    // its name. The lock follows the file's rule: while it is not one, the values are still read from
    // the file, changes stay in memory and nothing is written or waited on.
    void lockThatIsNotRegularHoldsNoWrite_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("written");
        QTest::newRow("pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("link to a pipe") << QStringLiteral("link to pipe") << false;
        QTest::newRow("no lock") << QString() << true;
    }
    void lockThatIsNotRegularHoldsNoWrite() {
        QFETCH(QString, place);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        // QSettings derives the name of its lock from the settings file by adding ".lock", so an
        // obstacle at this path is the one it would meet.
        const QString lock = path + QStringLiteral(".lock");
        writeFile(path, "[General]\nhistoryLimit=30\n");
        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (place == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        } else if (place == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lock));
        } else if (place == QLatin1String("link to pipe")) {
            QVERIFY(QFile::link(pipe, lock));
        }
        const PipeWriter lockWriter(lock);
        const PipeWriter pipeWriter(pipe);
        const QString key = QStringLiteral("historyLimit");
        QStringList told;
        {
            SettingsUserDefaults defaults(path, [&told](const QString& line) { told.append(line); });
            // Holds in every row: a blocked lock stops writing, not reading, so the stored 30 is
            // still found.
            QVERIFY(defaults.storedValuesReadable());
            QCOMPARE(defaults.integer(key), 30);
            defaults.setValue(key, 40);
            QCOMPARE(defaults.integer(key), 40);
            QCOMPARE(defaults.synchronize(), written);
            // The second call must give the same answer as the first. While blocked it must not
            // report again, which the count of one below confirms; without an obstacle it succeeds
            // with nothing new to write.
            QCOMPARE(defaults.synchronize(), written);
        }
        QCOMPARE(told.size(), written ? 0 : 1);
        // These checks are for blocked rows only: otherwise "told" is empty and has no first line.
        // The reported line must name the lock, not the settings file, and the obstacle must still
        // be what it was.
        if (!written) {
            QVERIFY(told.first().contains(lock));
            QCOMPARE(QFileInfo(lock).isSymLink(), place.startsWith(QLatin1String("link")));
            QCOMPARE(QFileInfo(lock).isDir(), place == QLatin1String("folder"));
        }
        QCOMPARE(readFile(path).contains("historyLimit=40"), written);
    }

    // A settings file or lock far larger than any the program writes is never read whole (the
    // files here are sparse: their size costs no disk). The file is then treated like one that
    // cannot be read: left as it is, told once, the run over the defaults; a lock like that only
    // holds saves back.
    void fileFarLargerThanSettingsIsNotRead_data() {
        // "grown" picks the file to enlarge and the moment: "file" and "lock" before the store is
        // built, "file later" once it is already running.
        QTest::addColumn<QString>("grown");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("storedValueRead");
        // Being qint64, this makes each product a qint64 too, the type the "size" column demands.
        // 200 MiB is 209715200 bytes, and the row just over the limit is 16777217.
        const qint64 mebibyte = 1024 * 1024;
        QTest::newRow("settings of 200 MiB") << QStringLiteral("file") << 200 * mebibyte << false << false;
        QTest::newRow("settings one byte over 16 MiB") << QStringLiteral("file") << 16 * mebibyte + 1 << false << false;
        QTest::newRow("lock of 200 MiB") << QStringLiteral("lock") << 200 * mebibyte << true << true;
        // The values were read while the file was small, so they stay in use. Only the later save
        // is refused.
        QTest::newRow("settings grown to 200 MiB during the run")
            << QStringLiteral("file later") << 200 * mebibyte << true << true;
    }
    void fileFarLargerThanSettingsIsNotRead() {
        QFETCH(QString, grown);
        QFETCH(qint64, size);
        QFETCH(bool, readable);
        QFETCH(bool, storedValueRead);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillfen.conf"));
        const QString lock = path + QStringLiteral(".lock");
        const QString large = grown == QLatin1String("lock") ? lock : path;
        writeFile(path, "[General]\nhistoryLimit=30\n");
        // Writes recognisable content first and then stretches the file, so its beginning can be
        // compared afterwards. The stretched part reads as zero bytes.
        const auto grow = [&] {
            writeFile(large, grown == QLatin1String("lock") ? "12345\n" : "[General]\nhistoryLimit=30\n");
            QVERIFY(QFile::resize(large, size));
        };
        if (grown != QLatin1String("file later")) {
            grow();
        }
        const QString key = QStringLiteral("historyLimit");
        QStringList told;
        {
            SettingsUserDefaults defaults(path, [&told](const QString& line) { told.append(line); });
            defaults.registerDefaults({{key, 500}});
            if (grown == QLatin1String("file later")) {
                grow();
            }
            QCOMPARE(defaults.storedValuesReadable(), readable);
            QCOMPARE(defaults.integer(key), storedValueRead ? 30 : 500);
            defaults.setValue(key, 40);
            QCOMPARE(defaults.integer(key), 40);
            // No row may save, whichever file is too large and whenever it grew.
            QVERIFY(!defaults.synchronize());
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(large), qPrintable(told.first()));
        // An unchanged size shows that the large file was neither cut short nor replaced.
        QCOMPARE(QFileInfo(large).size(), size);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads at most 64 bytes, since the file may be 200 MiB. The original text is 26 bytes
        // long: 10 for the section line and 16 for the value line.
        QCOMPARE(file.read(64).left(26), QByteArray("[General]\nhistoryLimit=30\n"));
    }

    // A document kept in the settings is its bytes, whatever kind of value holds it; one that does
    // not decode is copied beside the settings file, once for the same bytes.
    void documentsThatDoNotDecodeAreCopiedBesideTheSettings() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        const QString key = QStringLiteral("norvash.modelLibrary.v1");
        QCOMPARE(defaults.document(key), std::nullopt);
        defaults.registerDefaults({{key, QByteArray("{}")}});
        // A registered default does not count as a document: only a stored value does.
        QCOMPARE(defaults.document(key), std::nullopt);
        // An INI reader splits unquoted text at its commas, which can turn a JSON document into a
        // list. Joining the parts with a comma and a space gives {"models":[1, 2]}, the same JSON
        // again.
        defaults.setValue(key, QStringList{QStringLiteral("{\"models\":[1"), QStringLiteral("2]}")});
        QCOMPARE(defaults.document(key), QByteArray("{\"models\":[1, 2]}"));
        defaults.setValue(key, QByteArray("{\"models\":[{\"provider\":\"later\"}]}"));
        // Values that live in memory have nowhere to be copied to.
        QCOMPARE(defaults.keepDocumentAside(key), std::nullopt);

        // Naming a settings file gives the copies a place to go. Only its folder has to exist, and
        // the file itself is never created here.
        defaults.file = dir.filePath(QStringLiteral("Quillfen/Quillfen.conf"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Quillfen"))));
        const std::optional<QString> copy = defaults.keepDocumentAside(key);
        QVERIFY(copy);
        QCOMPARE(QFileInfo(*copy).path(), dir.filePath(QStringLiteral("Quillfen")));
        QVERIFY(QFileInfo(*copy).fileName().startsWith(key + QStringLiteral(".unreadable-")));
        QCOMPARE(readFile(*copy), QByteArray("{\"models\":[{\"provider\":\"later\"}]}"));
        // The same bytes give the same path again, so calling this repeatedly does not pile up
        // copies.
        QCOMPARE(defaults.keepDocumentAside(key), copy);
        // Keeping a copy leaves the stored value as it was.
        QCOMPARE(defaults.stored.value(key), QVariant(QByteArray("{\"models\":[{\"provider\":\"later\"}]}")));
        QCOMPARE(defaults.keepDocumentAside(QStringLiteral("missing")), std::nullopt);
    }

    // Follows one key through both layers: 500 from the default, 20 once stored, and 500 again
    // after remove, which deletes the stored value but not the default.
    void registeredDefaultsAreNotStored() {
        MemoryUserDefaults defaults;
        defaults.registerDefaults({{QStringLiteral("historyLimit"), 500}});
        QCOMPARE(defaults.integer(QStringLiteral("historyLimit")), 500);
        QVERIFY(!defaults.hasStoredValue(QStringLiteral("historyLimit")));
        defaults.setValue(QStringLiteral("historyLimit"), 20);
        QCOMPARE(defaults.integer(QStringLiteral("historyLimit")), 20);
        defaults.remove(QStringLiteral("historyLimit"));
        QCOMPARE(defaults.integer(QStringLiteral("historyLimit")), 500);
    }

    void typedReadersRejectOtherKinds() {
        MemoryUserDefaults defaults;
        defaults.setValue(QStringLiteral("text"), QStringLiteral("abc"));
        QCOMPARE(defaults.integer(QStringLiteral("text")), std::nullopt);
        QCOMPARE(defaults.boolean(QStringLiteral("text")), std::nullopt);
        QCOMPARE(defaults.data(QStringLiteral("text")), std::nullopt);
        QCOMPARE(defaults.integer(QStringLiteral("missing")), std::nullopt);
        // Out of int's range: refused, never wrapped into some other number.
        defaults.setValue(QStringLiteral("big"), QStringLiteral("99999999999"));
        // The largest int is 2147483647. Cut to 32 bits, 99999999999 would come out as 1215752191,
        // a believable but wrong number.
        QCOMPARE(defaults.integer(QStringLiteral("big")), std::nullopt);
        // The same number held as a 64-bit integer instead of text, so the range check has to
        // cover both forms.
        defaults.setValue(QStringLiteral("big"), QVariant(qint64(99999999999)));
        QCOMPARE(defaults.integer(QStringLiteral("big")), std::nullopt);
        // Text that is a whole number in range is accepted, which matters because INI values come
        // back as text.
        defaults.setValue(QStringLiteral("small"), QStringLiteral("-12"));
        QCOMPARE(defaults.integer(QStringLiteral("small")), -12);
    }
};

QUILLFEN_TEST(UserDefaultsTest)
#include "UserDefaultsTest.moc"
