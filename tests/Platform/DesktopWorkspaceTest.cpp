/*
 * Points XDG_DATA_HOME and XDG_DATA_DIRS at two temporary folders and checks how DesktopWorkspace
 * finds applications there, names them in the user's language, matches them to a clipboard owner
 * and loads their icons. The fixture's applications are copied into the user's folder once, before
 * the first test. Tests add entries of their own and leave them, so a new one needs an id that
 * does not disturb the others. Tests that use a workspace build it after writing their files.
 * Locale, icon theme and environment belong to the whole process and are put back.
 */
#include "Platform/X11/DesktopWorkspace.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Copies a folder with all its subfolders by calling itself for each one. NoDotAndDotDot is
// essential: with "." in the list the recursion would not end. Hidden files are not listed and so
// not copied, and QFile::copy leaves a file alone that already exists at the target.
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            copyTree(info.filePath(), target);
        } else {
            QFile::copy(info.filePath(), target);
        }
    }
}

// The rectangle fills the whole view box, so at whatever size it is drawn the middle pixel is red.
const QByteArray redSquareSvg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                                "<rect width='16' height='16' fill='#ff0000'/></svg>";

} // namespace

// Lets an owner be stored as a column of test data. It has to stand outside any namespace and
// before the class that uses the type in addColumn and QFETCH.
Q_DECLARE_METATYPE(PasteboardOwner)

// Applications are found by desktop-file id in the XDG folders named by the environment.
class DesktopWorkspaceTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dataHome;
    QTemporaryDir dataDir;
    QByteArray savedHome;
    QByteArray savedDirs;
    // Takes the default locale at the time the test object is made; cleanup() returns to it after
    // each row, even a failed one, so that a row's language does not reach the next test.
    QLocale savedLocale;

private Q_SLOTS:
    void initTestCase() {
        // Both values are saved before either is replaced. A variable that was not set reads as
        // empty and is later put back as empty, which the XDG rules treat as not set.
        savedHome = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        copyTree(QStringLiteral(QUILLFEN_TEST_DATA "/applications"), dataHome.filePath(QStringLiteral("applications")));
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        qputenv("XDG_DATA_DIRS", dataDir.path().toUtf8());
    }

    void cleanupTestCase() {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
    }

    void cleanup() { QLocale::setDefault(savedLocale); }

    void defaultFoldersFollowTheEnvironment() {
        const QStringList dirs = DesktopWorkspace::defaultApplicationDirs();
        // The order is part of the result: the user's folder comes before the system's, which is
        // what gives it precedence. The system's folder is listed although nothing has been
        // created in it yet.
        QCOMPARE(dirs, (QStringList{dataHome.filePath(QStringLiteral("applications")),
                                    dataDir.filePath(QStringLiteral("applications"))}));
    }

    void namesByLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("no translation") << "en_US"
                                        << "Text Editor";
        QTest::newRow("language only") << "de_DE"
                                       << "Texteditor";
        // For pt_BR the translation for language and country must win over the one for the
        // language alone; the pt_PT row below shows the fallback, and its different text tells the
        // two apart.
        QTest::newRow("language and country first") << "pt_BR"
                                                    << "Editor de Texto";
        QTest::newRow("other country falls to language") << "pt_PT"
                                                         << "Editor de texto (PT)";
        // The action group below the main group has a French name: it must not be taken.
        QTest::newRow("translation only in another group") << "fr_FR"
                                                           << "Text Editor";
    }

    void namesByLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        // The workspace is made after the locale is set, so the row's language applies from its
        // start.
        QLocale::setDefault(QLocale(locale));
        DesktopWorkspace workspace;
        QCOMPARE(workspace.applicationName(QStringLiteral("org.example.Editor")), name);
    }

    void findsApplications_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("name");
        QTest::newRow("top level") << "org.example.Editor"
                                   << "applications/org.example.Editor.desktop"
                                   << "Text Editor";
        // A dash in an id can stand for a folder: vendor-viewer is found as viewer.desktop in the
        // folder vendor.
        QTest::newRow("subfolder id") << "vendor-viewer"
                                      << "applications/vendor/viewer.desktop"
                                      << "Image Viewer";
        // An entry without a name is still installed: its path is found while its name is not. The
        // null QString marks this case, and the check below turns it into std::nullopt.
        QTest::newRow("no name") << "org.example.Unnamed"
                                 << "applications/org.example.Unnamed.desktop" << QString();
    }

    void findsApplications() {
        QFETCH(QString, id);
        QFETCH(QString, relativePath);
        QFETCH(QString, name);
        DesktopWorkspace workspace;
        QCOMPARE(workspace.applicationPath(id), dataHome.filePath(relativePath));
        QCOMPARE(workspace.applicationName(id), name.isNull() ? std::nullopt : std::optional(name));
    }

    void unknownAndUnsafeIdsAreNotInstalled_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("unknown") << "org.example.Missing";
        QTest::newRow("unknown in subfolder") << "vendor-missing";
        // The file behind this path exists, but its id is vendor-viewer; a slash is not accepted
        // in an id.
        QTest::newRow("subfolder path itself") << "vendor/viewer";
        QTest::newRow("empty") << "";
        // The suffix is added to an id by the lookup, so an id that already has it names no
        // installed application.
        QTest::newRow("suffix given") << "org.example.Editor.desktop";
        QTest::newRow("outside the folder") << "../outside";
        QTest::newRow("hidden file") << ".hidden";
    }

    void unknownAndUnsafeIdsAreNotInstalled() {
        QFETCH(QString, id);
        // Both files exist so that the last two rows prove something: "../outside" would lead from
        // the applications folder to the first, and ".hidden" to the second. They must be refused
        // for their ids, not because no file is there.
        writeFile(dataHome.filePath(QStringLiteral("outside.desktop")), "[Desktop Entry]\nName=Outside\n");
        writeFile(dataHome.filePath(QStringLiteral("applications/.hidden.desktop")), "[Desktop Entry]\nName=Dot\n");
        DesktopWorkspace workspace;
        QCOMPARE(workspace.applicationPath(id), std::nullopt);
        QCOMPARE(workspace.applicationName(id), std::nullopt);
    }

    // The user's folder comes first; a Hidden entry there removes the system's application.
    void userFolderTakesPrecedence() {
        // Editor is in both folders, Gone is in both but hidden by the user's, and System is in
        // the system's folder alone. Together they cover overriding, removal and falling through
        // to the next folder.
        writeFile(dataDir.filePath(QStringLiteral("applications/org.example.Editor.desktop")),
                  "[Desktop Entry]\nName=System Editor\n");
        writeFile(dataDir.filePath(QStringLiteral("applications/org.example.Gone.desktop")),
                  "[Desktop Entry]\nName=Gone\n");
        writeFile(dataHome.filePath(QStringLiteral("applications/org.example.Gone.desktop")),
                  "[Desktop Entry]\nName=Gone\nHidden=true\n");
        writeFile(dataDir.filePath(QStringLiteral("applications/org.example.System.desktop")),
                  "[Desktop Entry]\nName=System Only\n");
        DesktopWorkspace workspace;
        QCOMPARE(workspace.applicationName(QStringLiteral("org.example.Editor")), QStringLiteral("Text Editor"));
        QCOMPARE(workspace.applicationPath(QStringLiteral("org.example.Gone")), std::nullopt);
        QCOMPARE(workspace.applicationName(QStringLiteral("org.example.System")), QStringLiteral("System Only"));
    }

    // Without a window of its own, the program holding the clipboard is the application it runs, else it goes by its
    // process's name or its window's class.
    void applicationOfAnOwnerWithoutWindows_data() {
        QTest::addColumn<PasteboardOwner>("owner");
        QTest::addColumn<std::optional<QString>>("bundleID");
        QTest::addColumn<QString>("name");
        // No process of this number exists, and no window names it.
        const QList<qint64> gone{999999};
        QTest::newRow("program installed to run in a terminal")
            << PasteboardOwner{gone, {QStringLiteral("vim")}, {}, {}} << std::optional<QString>(QStringLiteral("vim"))
            << "Vi IMproved";
        // With no entry for the command there is no id to give, but the command's own name still
        // serves as the application's name.
        QTest::newRow("command with no entry")
            << PasteboardOwner{gone, {QStringLiteral("xclip")}, {}, {}} << std::optional<QString>() << "xclip";
        // An owner on another machine has no local process to look up, so only its window class is
        // left. Neither of the two strings resembles the id org.example.Paint; the link is in the
        // entry, whose StartupWMClass is Gimp-2.10.
        QTest::newRow("window class of a remote owner")
            << PasteboardOwner{{}, {}, QStringLiteral("gimp"), QStringLiteral("Gimp-2.10")}
            << std::optional<QString>(QStringLiteral("org.example.Paint")) << "Paint";
        // The empty name means that no application at all is expected, not one with an empty name.
        QTest::newRow("nothing told") << PasteboardOwner() << std::optional<QString>() << "";
    }
    void applicationOfAnOwnerWithoutWindows() {
        QFETCH(PasteboardOwner, owner);
        QFETCH(std::optional<QString>, bundleID);
        QFETCH(QString, name);
        // The entries are written before the workspace exists, so that its reading of the folders
        // finds them.
        writeFile(dataHome.filePath(QStringLiteral("applications/vim.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Vi IMproved\nExec=vim %F\nTerminal=true\n");
        writeFile(dataHome.filePath(QStringLiteral("applications/org.example.Paint.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Paint\nExec=gimp-2.10 %U\nStartupWMClass=Gimp-2.10\n");
        // The rules past the desktop-file id hold once the folders are read, off this thread.
        DesktopWorkspace workspace;
        // Asked again and again until the background reading is done, as an earlier answer may
        // lack the id. No answer counts as one without an id, so the rows that expect none can
        // pass at once.
        QTRY_COMPARE(workspace.applicationOf(owner).value_or(RunningApplication()).bundleID, bundleID);
        const auto application = workspace.applicationOf(owner);
        QCOMPARE(application.has_value(), !name.isEmpty());
        if (application) {
            QCOMPARE(application->name, name);
        }
    }

    // Many applications ship their icon only as SVG; without Qt's SVG plugins it draws as nothing.
    void iconFromAbsolutePath_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("png") << QStringLiteral("icon.png") << pngBytes(0xffff0000, QSize(16, 16));
        QTest::newRow("svg") << QStringLiteral("icon.svg") << redSquareSvg;
    }

    void iconFromAbsolutePath() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        const QString iconPath = dataHome.filePath(fileName);
        writeFile(iconPath, bytes);
        const QString entry = dataHome.filePath(QStringLiteral("applications/org.example.Painted.desktop"));
        // The icon is given as a full path, so no icon theme takes part and the file alone decides
        // what is drawn.
        writeFile(entry, "[Desktop Entry]\nName=Painted\nIcon=" + iconPath.toUtf8() + "\n");
        DesktopWorkspace workspace;
        const QIcon icon = workspace.iconForFile(entry);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    }

    // A themed name found only in a scalable (SVG) folder of the icon theme.
    void themedSvgIcon() {
        const QStringList savedPaths = QIcon::themeSearchPaths();
        const QString savedTheme = QIcon::themeName();
        const QString icons = dataHome.filePath(QStringLiteral("icons"));
        // The theme names a single folder, a scalable one for sizes 8 to 512, so the 32 pixels
        // asked below are in range and can come only from the SVG.
        writeFile(icons + QStringLiteral("/hicolor/index.theme"),
                  "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                  "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        writeFile(icons + QStringLiteral("/hicolor/scalable/apps/org.example.Vector.svg"), redSquareSvg);
        const QString entry = dataHome.filePath(QStringLiteral("applications/org.example.Vector.desktop"));
        writeFile(entry, "[Desktop Entry]\nName=Vector\nIcon=org.example.Vector\n");
        QIcon::setThemeSearchPaths({icons});
        QIcon::setThemeName(QStringLiteral("hicolor"));

        const QIcon icon = DesktopWorkspace().iconForFile(entry);
        // Drawn while the test's theme is still set. The old paths and theme return before the
        // checks, because a failed check leaves the function at once and would keep the test's
        // theme for later tests.
        const QImage image = icon.pixmap(32, 32).toImage();
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
        QVERIFY(!image.isNull());
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::red));
    }

    // Under a plain window manager Qt takes hicolor, which lacks most names (PCManFM's "system-file-manager", the
    // generic application icon): another installed theme's icon beats an empty square.
    void iconOfAnotherInstalledTheme_data() {
        QTest::addColumn<QByteArray>("iconName");
        QTest::addColumn<QColor>("color");
        QTest::newRow("the entry's icon") << QByteArray("system-file-manager") << QColor(Qt::red);
        // When no theme has the entry's icon, the generic application-x-executable is drawn
        // instead. It is blue here, so the color tells which of the two icons was found.
        QTest::newRow("no theme has the entry's icon") << QByteArray("org.example.Nowhere") << QColor(Qt::blue);
    }
    void iconOfAnotherInstalledTheme() {
        QFETCH(QByteArray, iconName);
        QFETCH(QColor, color);
        const QStringList savedPaths = QIcon::themeSearchPaths();
        const QString savedTheme = QIcon::themeName();
        QTemporaryDir icons;
        // This hicolor declares a folder but has no icon in it, so whatever is drawn must come
        // from the Lightweight theme, although that one is never set as the current theme.
        writeFile(icons.filePath(QStringLiteral("hicolor/index.theme")),
                  "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        writeFile(icons.filePath(QStringLiteral("Lightweight/index.theme")),
                  "[Icon Theme]\nName=Lightweight\nDirectories=16x16/apps,16x16/mimetypes,32x32/apps\n\n"
                  "[16x16/apps]\nSize=16\nType=Fixed\n\n[16x16/mimetypes]\nSize=16\nType=Fixed\n\n"
                  "[32x32/apps]\nSize=32\nType=Fixed\n");
        writeFile(icons.filePath(QStringLiteral("Lightweight/16x16/apps/system-file-manager.png")),
                  pngBytes(0xffff0000, QSize(16, 16)));
        writeFile(icons.filePath(QStringLiteral("Lightweight/32x32/apps/system-file-manager.png")),
                  pngBytes(0xffff0000, QSize(32, 32)));
        // This icon exists at 16 pixels only, and in mimetypes instead of apps, so the fallback
        // must look beyond the applications' folder and accept a size smaller than the one asked
        // for.
        writeFile(icons.filePath(QStringLiteral("Lightweight/16x16/mimetypes/application-x-executable.png")),
                  pngBytes(0xff0000ff, QSize(16, 16)));
        const QString entry = dataHome.filePath(QStringLiteral("applications/org.example.Files.desktop"));
        writeFile(entry, "[Desktop Entry]\nName=Files\nIcon=" + iconName + "\n");
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));

        // The temporary workspace lives until the end of this statement, long enough for the
        // pixmap to be drawn and copied into an image.
        const QImage image = DesktopWorkspace().iconForFile(entry).pixmap(32, 32).toImage();
        QIcon::setThemeSearchPaths(savedPaths);
        QIcon::setThemeName(savedTheme);
        QVERIFY(!image.isNull());
        // The middle is taken from the image's real size, since QIcon may return less than the 32
        // pixels asked: a 16-pixel image is sampled at (8, 8), while (16, 16) would lie outside
        // it.
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), color);
    }
};

QUILLFEN_TEST(DesktopWorkspaceTest)
#include "DesktopWorkspaceTest.moc"
