/*
 * Tests the model behind one clip card, and in its last part the QML view drawn from it. Most
 * tests fill a clip, hand it to a fresh model and read the derived values: badge, layout, title,
 * cut text, colours, age and the action of a click. The view tests load the card's QML, pass the
 * clip to the model that the card itself holds, and then look at a grabbed picture or at the body
 * item's properties. Tables supply the cases, so a new case is usually a new row.
 */
#include "UI/Strip/ClipCardModel.h"
#include "Settings/Model/ClipColorTheme.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/Theme.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs while the program is being loaded, before main, since Qt Quick reads the variable when it
// picks its renderer. The software renderer lets the cards be drawn and grabbed without a GPU.
void useSoftwareQuick() {
    qputenv("QT_QUICK_BACKEND", "software");
}
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

const QString keptShots = QStringLiteral("/tmp/quillfen-shots");
// Bits for the quick paste modifier. In the labels tested below, command reads Ctrl, option reads
// Alt, control reads Super and shift reads Shift.
constexpr int commandMask = 0x100;
constexpr int optionMask = 0x800;
constexpr int controlMask = 0x1000;
constexpr int shiftMask = 0x200;

// An empty text leaves the field unset, so clip(type) gives a clip whose text is absent and not
// merely empty.
ClipItem clip(ClipType type, const QString& text = {}) {
    ClipItem item;
    item.type = type;
    if (!text.isEmpty()) {
        item.text = text;
    }
    return item;
}

// The card view made from its QML, drawn in a window of its own.
struct CardView {
    // Members are destroyed in reverse order, so the engine, declared first, outlives the object
    // created from it, and the window goes before both.
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
    QQuickItem* card = nullptr;
    ClipCardModel* model = nullptr;
    QQuickWindow window;

    CardView() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quillfen/UI/Strip/ClipCardView.qml")));
        // A component that fails to load gives a null object. The card and the model then stay
        // null as well, which the tests check before they use the view.
        object.reset(component.create());
        if (!object) {
            qWarning() << component.errorString();
        }
        card = qobject_cast<QQuickItem*>(object.get());
        // The model belongs to the card's QML, so tests set clips on this one instead of passing
        // in their own.
        model = card ? card->property("model").value<ClipCardModel*>() : nullptr;
    }
    ~CardView() {
        // Takes the card out of the window's scene while both still exist; the members are
        // destroyed after this body has run.
        if (card) {
            card->setParentItem(nullptr);
        }
    }

    // Shows the card and keeps a picture of it under `name`; a null image when it was not drawn.
    QImage shoot(const QString& name) {
        // The card is placed 14 pixels in from the top left, which leaves a strip of bare window
        // colour around it to compare against.
        window.resize(260, 236);
        window.setColor(Theme::shared().window());
        card->setParentItem(window.contentItem());
        card->setPosition(QPointF(14, 14));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return {};
        }
        // Being exposed does not mean that the latest state has been drawn, so the scene gets a
        // moment before it is grabbed.
        QTest::qWait(100);
        const QImage shot = window.grabWindow();
        QDir().mkpath(keptShots);
        // The clip named text ends up in card-text.png. The result of saving is not looked at, so
        // the picture on disk is an aid for the eye and no part of the outcome.
        shot.save(keptShots + QStringLiteral("/card-") + name + QStringLiteral(".png"));
        return shot;
    }
};

} // namespace

class ClipCardModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kindDecidesBadgeAndLayout_data() {
        QTest::addColumn<ClipItem>("item");
        QTest::addColumn<bool>("previewFailed");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("code");

        // The same string is used for a plain and a rich text clip. Both are laid out as code, but
        // the badge says Code just for the plain one; the rich one keeps its own symbol and title.
        const QString code = QStringLiteral("main.cpp:3: error: expected ';'");
        ClipItem imageFile = clip(ClipType::file);
        imageFile.fileURLs = {QStringLiteral("file:///tmp/photo.png")};
        // Copied before the second file is added, so the single image clip keeps one entry.
        ClipItem twoImages = imageFile;
        twoImages.fileURLs.append(QStringLiteral("file:///tmp/other.png"));
        ClipItem document = clip(ClipType::file);
        document.fileURLs = {QStringLiteral("file:///tmp/notes.pdf")};
        ClipItem color = clip(ClipType::color);
        color.colorHex = QStringLiteral("#FF8800");

        const QString codeSymbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
        QTest::newRow("plain text") << clip(ClipType::text, QStringLiteral("Hello")) << false << "text.alignleft"
                                    << "Text"
                                    << "text" << false;
        QTest::newRow("text with error:") << clip(ClipType::text, code) << false << codeSymbol << "Code"
                                          << "text" << true;
        // Differs from the row above in the capital letter among other things: a sentence that
        // starts with Error: is ordinary prose and keeps the text badge.
        QTest::newRow("Error: is not code")
            << clip(ClipType::text, QStringLiteral("Error: x")) << false << "text.alignleft"
            << "Text"
            << "text" << false;
        // A text clip without any text must neither crash nor count as code.
        QTest::newRow("text absent") << clip(ClipType::text) << false << "text.alignleft"
                                     << "Text"
                                     << "text" << false;
        QTest::newRow("rich text that looks like code") << clip(ClipType::richText, code) << false << "doc.richtext"
                                                        << "Rich Text"
                                                        << "text" << true;
        QTest::newRow("link") << clip(ClipType::link, QStringLiteral("https://example.org/a")) << false << "link"
                              << "Link"
                              << "link" << false;
        QTest::newRow("image") << clip(ClipType::image) << false << "photo"
                               << "Screenshot"
                               << "image" << false;
        // An image clip keeps its badge and layout when the preview fails; it has no other form to
        // fall back on, unlike the image file below.
        QTest::newRow("image whose preview failed") << clip(ClipType::image) << true << "photo"
                                                    << "Screenshot"
                                                    << "image" << false;
        QTest::newRow("image file") << imageFile << false << "photo"
                                    << "Image"
                                    << "image" << false;
        // A single image file is shown as a picture as long as that works. Once the preview has
        // failed it is treated like any other file: doc symbol, title File, layout file.
        QTest::newRow("image file whose preview failed") << imageFile << true << "doc"
                                                         << "File"
                                                         << "file" << false;
        // Two files are counted in the badge and lose the picture layout, even though both are
        // images.
        QTest::newRow("two image files") << twoImages << false << "doc"
                                         << "2 Files"
                                         << "file" << false;
        QTest::newRow("document file") << document << false << "doc"
                                       << "File"
                                       << "file" << false;
        QTest::newRow("colour") << color << false << "paintpalette"
                                << "Color"
                                << "color" << false;
    }
    void kindDecidesBadgeAndLayout() {
        QFETCH(ClipItem, item);
        QFETCH(bool, previewFailed);
        ClipCardModel model;
        model.setItem(item);
        model.setPreviewFailed(previewFailed);
        QFETCH(QString, symbol);
        QCOMPARE(model.typeSymbol(), symbol);
        QFETCH(QString, title);
        QCOMPARE(model.typeTitle(), title);
        QFETCH(QString, layout);
        QCOMPARE(model.layout(), layout);
        QFETCH(bool, code);
        QCOMPARE(model.codeText(), code);
    }

    // A clip of several files says how many in its title; one file, or a title of the user's, stays.
    void fileTitleCountsTheFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("customTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("cut");
        // The escape %25 decodes to a percent sign, so the file is really called a%d.txt. Its name
        // goes into a title beside a number and must not be taken for a placeholder there.
        const QString a = QStringLiteral("file:///home/me/a%25d.txt");
        const QString b = QStringLiteral("file:///home/me/b.txt");
        const QString c = QStringLiteral("file:///home/me/c.txt");
        QTest::newRow("one file") << QStringList{b} << ""
                                  << "b.txt"
                                  << "File" << false;
        QTest::newRow("two files") << QStringList{b, c} << ""
                                   << "b.txt and 1 more"
                                   << "2 Files" << false;
        QTest::newRow("three files, a name with %d") << QStringList{a, b, c} << ""
                                                     << "a%d.txt and 2 more"
                                                     << "3 Files" << false;
        // A title given by the user replaces the name and the count, but the badge still tells how
        // many files there are.
        QTest::newRow("three files, renamed") << QStringList{a, b, c} << "Receipts"
                                              << "Receipts"
                                              << "3 Files" << false;
        // With 1000 entries the title names the first and counts the other 999. The cut flag turns
        // the badge from a plain count into First 1,000 Files, since the copy held more than that.
        QStringList thousand;
        for (int i = 0; i < 1000; ++i) {
            thousand.append(QStringLiteral("file:///home/me/%1.txt").arg(i));
        }
        // The copy named more files than the clip kept.
        QTest::newRow("list cut at 1,000 files") << thousand << ""
                                                 << "0.txt and 999 more"
                                                 << "First 1,000 Files" << true;
    }
    void fileTitleCountsTheFiles() {
        QFETCH(QStringList, files);
        QFETCH(QString, customTitle);
        QFETCH(bool, cut);
        ClipItem item = clip(ClipType::file);
        item.fileURLs = files;
        item.fileListCut = cut;
        // Left unset when the column is empty, so the title is built from the files.
        if (!customTitle.isEmpty()) {
            item.customTitle = customTitle;
        }
        item.sourceAppName = QStringLiteral("Files");
        ClipCardModel model;
        model.setItem(item);
        // QTEST compares with the named column of the current row, which is why title and badge
        // are not fetched first.
        QTEST(model.displayTitle(), "title");
        QTEST(model.typeTitle(), "badge");
        // The spoken label is the source application's name followed by the title as shown, so it
        // changes along with the title.
        QCOMPARE(model.accessibilityLabel(), QStringLiteral("Files, ") + model.displayTitle());
    }

    void recognizedTextBadgeOnlyForImagesWithText_data() {
        QTest::addColumn<ClipType>("type");
        // The column is optional because absent and empty text are different states: the first has
        // no recognised text stored, the second has an empty one. Neither may show the badge.
        QTest::addColumn<std::optional<QString>>("ocrText");
        QTest::addColumn<bool>("shown");
        QTest::newRow("image with text") << ClipType::image << std::optional<QString>(QStringLiteral("Hi")) << true;
        QTest::newRow("image, empty text") << ClipType::image << std::optional<QString>(QString()) << false;
        QTest::newRow("image, no text") << ClipType::image << std::optional<QString>() << false;
        // Recognised text alone is not enough; the clip has to be an image too.
        QTest::newRow("file with text") << ClipType::file << std::optional<QString>(QStringLiteral("Hi")) << false;
    }
    void recognizedTextBadgeOnlyForImagesWithText() {
        QFETCH(ClipType, type);
        ClipItem item = clip(type);
        QFETCH(std::optional<QString>, ocrText);
        item.ocrText = ocrText;
        ClipCardModel model;
        model.setItem(item);
        QFETCH(bool, shown);
        QCOMPARE(model.showsRecognizedTextBadge(), shown);
    }

    void previewCutsWholeGraphemes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // One visible character made of two code units, a letter and a combining accent. A limit
        // of 3 therefore keeps 6 units, and a cut by units would strip an accent.
        const QString accented = QStringLiteral("e\u0301");
        // A flag is a pair of regional indicators, each a surrogate pair, so it takes 4 code
        // units. Two flags kept make 8 units, and cutting inside a pair would leave half a flag.
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        QTest::newRow("short text whole") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
        QTest::newRow("exactly the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        QTest::newRow("ascii cut") << QStringLiteral("abcdefgh") << 3 << QStringLiteral("abc");
        QTest::newRow("combining marks stay") << accented.repeated(4) << 3 << accented.repeated(3);
        QTest::newRow("flags stay whole") << flag.repeated(3) << 2 << flag.repeated(2);
        // The letter takes one of the three places and two flags take the rest. Pairing has to
        // start after the letter, or the halves of neighbouring flags would be joined.
        QTest::newRow("flags after a letter stay whole")
            << QStringLiteral("x") + flag.repeated(3) << 3 << QStringLiteral("x") + flag.repeated(2);
        // Only the part before the cut is read: the rest may be megabytes.
        QTest::newRow("long text cut") << QStringLiteral("ab").repeated(2'000'000) << 4 << QStringLiteral("abab");
        QTest::newRow("empty") << QString() << 3 << QString();
    }
    void previewCutsWholeGraphemes() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(ClipCardModel::previewText(text, limit), expected);
    }

    void longTextIsCutForTheCard() {
        ClipCardModel model;
        // Each x is one code unit and one grapheme, so the size can be compared with the grapheme
        // limit directly. This works as long as the limit stays below 5000.
        model.setItem(clip(ClipType::text, QStringLiteral("x").repeated(5000)));
        QCOMPARE(model.bodyText().size(), ClipCardModel::previewGraphemeLimit);
    }

    void quickPasteLabel_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("label");
        // The index counts from zero and the label from one, so index 8 reads Ctrl+9.
        QTest::newRow("hovered at 8") << 8 << false << true << commandMask << QStringLiteral("Ctrl+9");
        QTest::newRow("selected at 0") << 0 << true << false << commandMask << QStringLiteral("Ctrl+1");
        // The label appears while a card is hovered or selected; with neither it is empty.
        QTest::newRow("idle at 0") << 0 << false << false << commandMask << QString();
        // Nine is the highest digit offered. Index 9 would need a tenth, so it gets no label even
        // when selected and hovered at once.
        QTest::newRow("hovered at 9") << 9 << true << true << commandMask << QString();
        QTest::newRow("option") << 2 << true << false << optionMask << QStringLiteral("Alt+3");
        QTest::newRow("control") << 2 << true << false << controlMask << QStringLiteral("Super+3");
        QTest::newRow("shift") << 2 << true << false << shiftMask << QStringLiteral("Shift+3");
        // A mask that matches none of the four falls back to Ctrl.
        QTest::newRow("unknown mask") << 2 << true << false << 0x4242 << QStringLiteral("Ctrl+3");
        // The two bits together make 0x300, which equals no single mask. The result is the same
        // fallback, so it reads Ctrl+3 and not Ctrl+Shift+3.
        QTest::newRow("two masks") << 2 << true << false << (commandMask | shiftMask) << QStringLiteral("Ctrl+3");
    }
    void quickPasteLabel() {
        QFETCH(int, index);
        ClipCardModel model;
        model.setItem(clip(ClipType::text, QStringLiteral("a")));
        model.setIndex(index);
        QFETCH(bool, selected);
        model.setSelected(selected);
        QFETCH(bool, hovering);
        model.setHovering(hovering);
        QFETCH(int, mask);
        model.setQuickPasteModifier(mask);
        QFETCH(QString, label);
        QCOMPARE(model.quickPasteLabel(), label);
    }

    void sourceNameAndColourKey_data() {
        QTest::addColumn<std::optional<QString>>("bundleID");
        QTest::addColumn<std::optional<QString>>("appName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("colourKey");
        using O = std::optional<QString>;
        // The name is shown without the white space around it, while the identifier, when present,
        // is the key for the colours.
        QTest::newRow("name and identifier")
            << O(QStringLiteral("org.example.Editor")) << O(QStringLiteral(" Editor\n")) << "Editor"
            << O(QStringLiteral("org.example.Editor"));
        // A name of nothing but white space counts as absent, and the identifier is shown in its
        // place.
        QTest::newRow("blank name") << O(QStringLiteral("org.example.Editor")) << O(QStringLiteral(" \n\t"))
                                    << "org.example.Editor" << O(QStringLiteral("org.example.Editor"));
        // Without an identifier the name serves as the colour key, so a clip from such a source
        // still gets a colour of its own.
        QTest::newRow("name only") << O() << O(QStringLiteral("Editor")) << "Editor" << O(QStringLiteral("Editor"));
        QTest::newRow("blank identifier, name")
            << O(QStringLiteral("  ")) << O(QStringLiteral("Editor")) << "Editor" << O(QStringLiteral("Editor"));
        // Blank on both sides is the same as nothing at all: a fixed name is shown and there is no
        // colour key.
        QTest::newRow("both blank") << O(QStringLiteral(" ")) << O(QString()) << "Unknown Source" << O();
        QTest::newRow("none") << O() << O() << "Unknown Source" << O();
    }
    void sourceNameAndColourKey() {
        QFETCH(std::optional<QString>, colourKey);
        ClipItem item = clip(ClipType::text, QStringLiteral("a"));
        QFETCH(std::optional<QString>, bundleID);
        item.sourceBundleID = bundleID;
        QFETCH(std::optional<QString>, appName);
        item.sourceAppName = appName;
        ClipCardModel model;
        model.setItem(item);
        QFETCH(QString, name);
        QCOMPARE(model.sourceName(), name);
        QCOMPARE(model.sourceTooltip(), QStringLiteral("Source · ") + name);
        // Goes through each theme in both appearances on a single model, so it also catches a
        // colour left over from the setting before.
        for (const bool dark : {false, true}) {
            model.setDark(dark);
            for (const ClipColorTheme theme : ClipColorThemes::all()) {
                model.setColorTheme(ClipColorThemes::rawValue(theme));
                model.setAccentHex(QStringLiteral("#3366CC"));
                // The expected colours are computed by the theme from the key in the table. What
                // is tested is that the model picks the right key and passes its settings on, not
                // the colour values themselves.
                const Theme::CardColors expected = Theme::cardColors(colourKey, theme, QStringLiteral("#3366CC"));
                QCOMPARE(model.accent(), expected.accent.resolved(dark));
                QCOMPARE(model.surface(), expected.surface.resolved(dark));
            }
        }
    }

    // With no source there is no key, and a model whose settings were not touched uses the light
    // variants of the neutral colours.
    void noSourceUsesNeutralColours() {
        ClipCardModel model;
        model.setItem(clip(ClipType::text, QStringLiteral("a")));
        QCOMPARE(model.accent(), Theme::chromeTextTertiaryNS.resolved(false));
        QCOMPARE(model.surface(), Theme::cardBodyNS.resolved(false));
    }

    void colourSwatch_data() {
        QTest::addColumn<std::optional<QString>>("hex");
        QTest::addColumn<QColor>("swatch");
        QTest::addColumn<QString>("label");
        using O = std::optional<QString>;
        QTest::newRow("valid") << O(QStringLiteral("#FF8800")) << QColor(0xFF, 0x88, 0x00) << QStringLiteral("#FF8800");
        // Five digits make no colour, so the swatch turns black, yet the label still shows the
        // text as it was stored.
        QTest::newRow("five digits") << O(QStringLiteral("#12345")) << QColor(Qt::black) << QStringLiteral("#12345");
        QTest::newRow("absent") << O() << QColor(Qt::black) << QString();
    }
    void colourSwatch() {
        ClipItem item = clip(ClipType::color);
        QFETCH(std::optional<QString>, hex);
        // Assigned as an optional, so the absent row leaves the clip without any colour text and
        // gives an empty label.
        item.colorHex = hex;
        ClipCardModel model;
        model.setItem(item);
        QFETCH(QColor, swatch);
        QCOMPARE(model.swatchColor(), swatch);
        QFETCH(QString, label);
        QCOMPARE(model.colorLabel(), label);
    }

    void ageTexts_data() {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("longText");
        QTest::newRow("just now") << 2.0 << "Just now"
                                  << "Just now";
        QTest::newRow("three hours") << 3 * 3600.0 << "3h ago"
                                     << "3 hours ago";
        // A clip dated a minute ahead, as after the system clock was set back, has a negative age
        // and reads Just now.
        QTest::newRow("in the future") << -60.0 << "Just now"
                                       << "Just now";
    }
    void ageTexts() {
        QFETCH(double, secondsAgo);
        // A fixed moment, given to the model below, keeps the result independent of the real time.
        // For three hours the clip is dated 10800 seconds earlier.
        const TimePoint now{800000000.0};
        ClipItem item = clip(ClipType::link, QStringLiteral("https://example.org"));
        item.createdAt = TimePoint{now.secondsSinceReferenceDate - secondsAgo};
        ClipCardModel model;
        model.setItem(item);
        model.setNow(now);
        QFETCH(QString, shortText);
        QCOMPARE(model.ageText(), shortText);
        QFETCH(QString, longText);
        // The tooltip puts the clip's kind before the long form of the age.
        QCOMPARE(model.ageTooltip(), QStringLiteral("Link · ") + longText);
    }

    void clickAction_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<ClipCardModel::ClickAction>("action");
        using A = ClipCardModel::ClickAction;
        QTest::newRow("plain") << int(Qt::NoModifier) << A::paste;
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << A::toggleSelection;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << A::extendSelection;
        // Ctrl wins over Shift when both are held, so the click toggles the one card and does not
        // extend the selection.
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << A::toggleSelection;
        // Alt and Meta have no meaning for a click, and it pastes as a plain one does.
        QTest::newRow("alt") << int(Qt::AltModifier) << A::paste;
        QTest::newRow("meta") << int(Qt::MetaModifier) << A::paste;
    }
    void clickAction() {
        QFETCH(int, modifiers);
        QFETCH(ClipCardModel::ClickAction, action);
        QCOMPARE(ClipCardModel::clickAction(Qt::KeyboardModifiers(modifiers)), action);
    }

    void plainClickAsksForPaste() {
        ClipCardModel model;
        const ClipItem item = clip(ClipType::text, QStringLiteral("a"));
        model.setItem(item);
        QSignalSpy pastes(&model, &ClipCardModel::pasteRequested);
        // Alt stands in for a plain click here, which also shows that click() goes through the
        // same choice of action as the table above.
        model.click(int(Qt::AltModifier));
        QCOMPARE(pastes.size(), 1);
        // The signal carries the identifier of the clip, so the receiver can find it without
        // knowing the card.
        QCOMPARE(pastes.at(0).at(0).value<QUuid>(), item.id);
    }

    void selectionAndAccessibility() {
        ClipCardModel model;
        ClipItem item = clip(ClipType::link, QStringLiteral("https://example.org/page"));
        item.sourceAppName = QStringLiteral("Browser");
        model.setItem(item);
        QSignalSpy changes(&model, &ClipCardModel::changed);
        model.setSelected(true);
        // Setting the same value again must stay silent; the first call alone may announce a
        // change.
        model.setSelected(true);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(model.accessibilityValue(), QStringLiteral("Selected"));
        QCOMPARE(model.accessibilityLabel(), QStringLiteral("Browser, ") + item.displayTitle());
        model.setSelected(false);
        QCOMPARE(model.accessibilityValue(), QStringLiteral("Not Selected"));
    }

    void viewDrawsSampleCards_data() {
        QTest::addColumn<ClipItem>("item");
        QTest::addColumn<QString>("name");
        // The tags in this text are literal characters of a plain text clip and not formatting.
        ClipItem text = clip(ClipType::text, QStringLiteral("Meeting moved to Thursday at 3 pm. Bring the draft of "
                                                            "the quarterly notes and <b>the</b> slides."));
        text.sourceAppName = QStringLiteral("Text Editor");
        text.sourceBundleID = QStringLiteral("org.gnome.TextEditor");
        text.customTitle = QStringLiteral("Team meeting");
        ClipItem color = clip(ClipType::color);
        color.colorHex = QStringLiteral("#E0703C");
        // Has no image file name, so the card has to draw itself without a picture to load.
        ClipItem image = clip(ClipType::image);
        QTest::newRow("text") << text << QStringLiteral("text");
        QTest::newRow("color") << color << QStringLiteral("color");
        QTest::newRow("image") << image << QStringLiteral("image");
    }
    void viewDrawsSampleCards() {
        QFETCH(ClipItem, item);
        QFETCH(QString, name);
        CardView view;
        QVERIFY(view.model);
        view.model->setItem(item);
        // Only the text sample is drawn selected, which puts both states among the kept pictures.
        view.card->setProperty("selected", name == QStringLiteral("text"));
        const QImage shot = view.shoot(name);
        QVERIFY(!shot.isNull());
        // The card's surface differs from the window behind it.
        QVERIFY(shot.pixelColor(30, 120) != shot.pixelColor(3, 3));
    }

    // A formatted copy's card shows its emphasis and links once its HTML has been read off the main thread; a clip
    // stored as plain text with HTML beside it stays plain.
    void richTextCardShowsItsFormatting_data() {
        QTest::addColumn<ClipItem>("item");
        QTest::addColumn<QStringList>("markup");
        // Returns empty data when the file cannot be opened. The test checks for that before
        // anything else, so a lost fixture fails there and is not mistaken for lost formatting.
        const auto fixture = [](const char* name) {
            QFile file(QStringLiteral(QUILLFEN_TEST_DATA "/../../Monitor/data/") + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        ClipItem office = clip(ClipType::richText, QStringLiteral("Quarterly figures are final, signed and filed."));
        office.htmlData = fixture("libreoffice-copy.html");
        ClipItem chromium =
            clip(ClipType::richText, QStringLiteral("Release notes\n\nThe new build is ready: see the notes."));
        chromium.htmlData = fixture("chromium-copy.html");
        // Same text and same HTML as the Chromium clip, with just the type changed, so a
        // difference in the result can come from the type alone.
        ClipItem stored = chromium;
        stored.type = ClipType::text;
        QTest::newRow("LibreOffice") << office
                                     << QStringList{QStringLiteral("<b>figures</b>"), QStringLiteral("<i>final</i>"),
                                                    QStringLiteral("<a href=\"https://example.org/q3\">")};
        // The address holds an ampersand, which has to stay escaped as &amp; inside the attribute
        // of the generated markup.
        QTest::newRow("Chromium") << chromium
                                  << QStringList{
                                         QStringLiteral("<b>new build</b>"),
                                         QStringLiteral("<a href=\"https://example.org/notes?v=2&amp;lang=en\">")};
        ClipItem page = clip(ClipType::richText, QStringLiteral("Quarterly notes"));
        // The path climbs out of the Monitor data folder that the helper starts from, since this
        // page lies with the Util fixtures.
        page.htmlData = fixture("../../Util/data/chromium-page.html");
        QTest::newRow("Chromium page with a heading and a list")
            << page
            << QStringList{QStringLiteral("<h3><b>Quarterly notes</b></h3>"),
                           QStringLiteral("<ul><li>Hire two engineers</li><li>Ship the <b>new build</b></li>")};
        // An empty list tells the test to expect plain text.
        QTest::newRow("stored as text") << stored << QStringList();
    }
    void richTextCardShowsItsFormatting() {
        QFETCH(ClipItem, item);
        QFETCH(QStringList, markup);
        QVERIFY(item.htmlData && !item.htmlData->isEmpty());
        CardView view;
        QVERIFY(view.model);
        view.model->setItem(item);
        auto* body = view.card->findChild<QQuickItem*>(QStringLiteral("cardBody"));
        QVERIFY(body);
        if (markup.isEmpty()) {
            // That nothing happens cannot be waited for, so the HTML gets half a second in which
            // it could wrongly be applied before the body is checked.
            QTest::qWait(500);
            // Zero is Text.PlainText, under which tags in a clip would show as typed.
            QCOMPARE(body->property("textFormat").toInt(), 0);
            QCOMPARE(body->property("text").toString(), *item.text);
            return;
        }
        // Text.StyledText (4), once the HTML has been read.
        QTRY_COMPARE_WITH_TIMEOUT(body->property("textFormat").toInt(), 4, 10000);
        // Read once after the format has switched, so all the parts are searched for in the same
        // text, which is also printed when one is absent.
        const QString shown = body->property("text").toString();
        for (const QString& part : std::as_const(markup)) {
            QVERIFY2(shown.contains(part), qPrintable(shown));
        }
        // Drawing the formatted card has to work too. The row's tag becomes part of the picture's
        // name, so the rows do not overwrite one another.
        QVERIFY(!view.shoot(QStringLiteral("rich-") + QLatin1String(QTest::currentDataTag())).isNull());
    }
};

QUILLFEN_TEST(ClipCardModelTest)
#include "ClipCardModelTest.moc"
