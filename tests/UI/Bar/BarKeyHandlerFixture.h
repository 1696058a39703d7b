/*
 * Lets a test press keys on a real BarKeyHandler and see which commands come out. The handler
 * works with a real store and real settings, while everything it asks of the bar goes to a fake
 * that answers from plain fields and writes commands to a log. A test builds a Harness, sets the
 * fields that describe the situation, calls press, and then checks the return value, the log and
 * the store. Store and handler share one clock, which moves only when the test changes it.
 */
#pragma once

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedTextRecognitionEngine.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarKeyHandler.h"
#include "Util/ClipTextRecognizer.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

// Kept in its own namespace: the UI tests share one executable.
namespace BarKeyFixture {

// Pads n to two digits, so 7 ends in "07" and the last group has its twelve digits. Keep n between
// 0 and 99: the width pads but does not cut, and 100 would make thirteen.
inline QUuid clipID(int n) {
    return QUuid(QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(n, 2, 10, QLatin1Char('0')));
}

inline ClipItem textClip(int n, const QString& text) {
    ClipItem clip;
    clip.id = clipID(n);
    clip.text = text;
    // A higher n means an older clip: clip 1 is dated 799999999 and clip 3 799999997, so clips
    // listed by rising n run from newest to oldest.
    clip.createdAt = TimePoint{800000000.0 - n};
    return clip;
}

// The bar window controller and application controller as the handler sees them; every command
// is written to the log.
struct FakeBar : BarKeyContext {
    ClipboardStore* store = nullptr;
    // Mutable because barWindow() is const yet hands out a pointer through which the window can be
    // changed.
    mutable QWindow window;
    // The fields from here on are the answers the handler gets. They are independent of each
    // other, so a test has to set a consistent situation itself.
    bool hasWindow = true;
    bool isKey = true;
    bool resizeHandleHasKeyboard = false;
    bool toolbarMenuOpen = false;
    bool filterMenuOpen = false;
    bool toolbarFocusMenuOpen = false;
    bool filterHasKeyboard = false;
    bool searchHasKeyboard = false;
    bool composing = false;
    // What focusSearchAtEnd() returns. The call does not change `searchHasKeyboard`, so a test
    // that needs the search field focused afterwards sets that too.
    bool searchTakesKeyboard = true;
    std::optional<BarFocusTarget> target;
    bool toolbarConsumes = false;
    bool filterConsumes = false;
    QStringList pages;
    int selectedPages = 0;
    std::optional<QString> focusedPage;
    bool previewVisible = false;
    TimePoint clearedAt{0};
    std::optional<Qt::KeyboardModifiers> clickModifiers;
    // Grows over the life of the fake and is never emptied here; a test that presses several keys
    // sees the commands of all of them in order.
    QStringList log;

    QWindow* barWindow() const override { return hasWindow ? &window : nullptr; }
    bool barWindowIsKey() const override { return isKey; }
    bool resizeHandleOwnsKeyboard() const override { return resizeHandleHasKeyboard; }
    bool isToolbarMenuTracking() const override { return toolbarMenuOpen; }
    bool isFilterMenuTracking() const override { return filterMenuOpen; }
    bool isToolbarFocusMenuTracking() const override { return toolbarFocusMenuOpen; }
    bool filterOwnsKeyboard() const override { return filterHasKeyboard; }
    bool searchOwnsFirstResponder() const override { return searchHasKeyboard; }
    bool searchHasMarkedText() const override { return composing; }
    bool focusSearchAtEnd() override {
        log << QStringLiteral("focusSearchAtEnd");
        return searchTakesKeyboard;
    }
    std::optional<BarFocusTarget> toolbarTarget() const override { return target; }
    // Logs that the toolbar was offered the key, whether or not it takes it, so the log also shows
    // the order in which the handler asks around.
    bool toolbarHandleKey(const BarKeyPress&) override {
        log << QStringLiteral("toolbarHandleKey");
        return toolbarConsumes;
    }
    void moveToolbarFocus(int step) override { log << QStringLiteral("moveToolbarFocus:%1").arg(step); }
    void focusRecentToolbarControl() override { log << QStringLiteral("focusRecent"); }
    bool filterHandleKey(const BarKeyPress&) override {
        log << QStringLiteral("filterHandleKey");
        return filterConsumes;
    }
    QStringList browserPageIDs() const override { return pages; }
    int browserSelectedCount() const override { return selectedPages; }
    std::optional<QString> browserFocusedID() const override { return focusedPage; }
    void browserSelectAll() override { log << QStringLiteral("selectAll"); }
    void browserRefresh() override { log << QStringLiteral("refresh"); }
    void browserSelectFirst() override {
        log << QStringLiteral("selectFirstPage");
        // The one browser command that changes an answer: a handler that asks for the count after
        // selecting sees one page. The others only write to the log.
        selectedPages = 1;
    }
    void browserSelect(const QString& id, bool extending) override {
        // The flag is written as a number: extending to p2 gives "selectPage:p2:1", a plain move
        // "selectPage:p2:0".
        log << QStringLiteral("selectPage:%1:%2").arg(id).arg(extending);
    }
    void pasteBrowserPages(const QStringList& ids) override {
        log << QStringLiteral("pastePages:") + ids.join(QLatin1Char(','));
    }
    void pasteSelected() override { log << QStringLiteral("pasteSelected"); }
    void pasteItem(const ClipItem& item, PasteFormat format) override {
        // Clips are logged by text, not by id, as in "pasteItem:one:plain". Every format other
        // than plain text appears as "copied".
        log << QStringLiteral("pasteItem:%1:%2")
                   .arg(item.text.value_or(QString()),
                        format == PasteFormat::plainText ? QStringLiteral("plain") : QStringLiteral("copied"));
    }
    void copySelected() override { log << QStringLiteral("copySelected"); }
    void askAISelection() override { log << QStringLiteral("askAI"); }
    void showPreview(const ClipItem& item) override {
        log << QStringLiteral("preview:") + item.text.value_or(QString());
    }
    bool isPreviewVisible() const override { return previewVisible; }
    void closePreview() override { log << QStringLiteral("closePreview"); }
    void deleteEffectiveSelection(bool permanently) override {
        log << QStringLiteral("delete:%1")
                   .arg(permanently ? QStringLiteral("permanently") : QStringLiteral("undoable"));
    }
    void moveBarSection(int step) override { log << QStringLiteral("moveBarSection:%1").arg(step); }
    void focusBarFilters(bool backwards) override { log << QStringLiteral("focusBarFilters:%1").arg(backwards); }
    void updateBarSearchText(const QString& text) override {
        log << QStringLiteral("search:") + text;
        // Passed on to the real store, so the clips it offers afterwards follow the search.
        // `store` must be set before this is called; Harness does that.
        store->setSearchText(text);
    }
    void clearBarSearch() override {
        log << QStringLiteral("clearBarSearch");
        store->setSearchText(QString());
    }
    void hideBar() override { log << QStringLiteral("hideBar"); }
    void showSettings() override { log << QStringLiteral("showSettings"); }
    void toggleQuillfenPause() override { log << QStringLiteral("togglePause"); }
    // Quit's key equivalent, as the menu commands have it.
    bool performMenuKeyEquivalent(const QKeyEvent& event) override {
        // The whole combination has to match: Ctrl+Shift+Q is refused and leaves no log entry.
        if (event.keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
            return false;
        }
        log << QStringLiteral("quit");
        return true;
    }
    TimePoint searchClearedAt() const override { return clearedAt; }
    void setSearchClearedAt(const TimePoint& time) override { clearedAt = time; }
    void setCardClickModifiers(Qt::KeyboardModifiers modifiers) override { clickModifiers = modifiers; }
};

// A store with three text clips ("one", "two", "three"; the first selected), settings and the bar.
struct Harness {
    // Members are destroyed from the last to the first, and the order relies on it: the handler
    // goes before the bar, store and settings it was given, the store before the settings it
    // points to, and the folder last.
    QTemporaryDir dir;
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ClipboardStore> store;
    FakeBar bar;
    // Store and handler read this through `this` at each call, so a test moves time by assigning
    // here, and the Harness must stay where it was built.
    TimePoint now{800000000.0};
    std::unique_ptr<BarKeyHandler> handler;

    explicit Harness(int quickPasteModifier = BarAIShortcut::commandMask,
                     int plainTextModifier = BarAIShortcut::shiftMask) {
        // Written before Settings is built, so the chosen modifiers are in place whenever it reads
        // them.
        defaults->setValue(QStringLiteral("quickPasteModifier"), quickPasteModifier);
        defaults->setValue(QStringLiteral("plainTextModifier"), plainTextModifier);
        settings = std::make_unique<Settings>(
            defaults, [] { return true; }, [] { return true; }, Settings::SideEffects{[](bool) {}, [](bool) {}});
        auto recognizer = std::make_shared<ClipTextRecognizer>(std::make_shared<ScriptedTextRecognitionEngine>());
        store = std::make_unique<ClipboardStore>(dir.filePath(QStringLiteral("data")), recognizer, false, nullptr,
                                                 settings.get(), [this] { return now; });
        store->setHistory({textClip(1, QStringLiteral("one")), textClip(2, QStringLiteral("two")),
                           textClip(3, QStringLiteral("three"))});
        store->selectFirst();
        // The fake's search commands go through this pointer, so it is set before any key can be
        // pressed.
        bar.store = store.get();
        // Puts the last clearing of the search a full minute back, at 799999940, so it does not
        // pass for a recent one. A test about a fresh clearing sets its own time.
        bar.clearedAt = TimePoint{now.secondsSinceReferenceDate - 60};
        handler = std::make_unique<BarKeyHandler>(bar, *store, *settings, [this] { return now; });
    }

    // Focus is on the middle page, so a step either way has somewhere to go. No page is selected:
    // `selectedPages` keeps its value, 0 in a new Harness.
    void showBrowser() {
        store->setSource(BarSource::browser());
        bar.pages = {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")};
        bar.focusedPage = QStringLiteral("p2");
    }

    // One press in the bar window; true when swallowed.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}, bool repeat = false,
               quint32 scanCode = 0) {
        // The event goes straight to the handler without passing through Qt's event queue, so the
        // window need not be shown or have the focus. The window is passed even when `hasWindow`
        // is false.
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, repeat);
        return handler->handleKey(event, &bar.window);
    }
};

// The text a press of a printable key carries: Key_A is 0x41, so it gives "a", and "A" with Shift.
// With Ctrl or Meta, or for a key outside printable ASCII such as Return, the text is empty.
inline QString letter(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier) || key < 0x20 || key > 0x7e) {
        return {};
    }
    const QChar character(key);
    return modifiers & Qt::ShiftModifier ? QString(character) : QString(character.toLower());
}

inline constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
inline constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
inline constexpr Qt::KeyboardModifiers meta = Qt::MetaModifier;

// Rows must give their values in this order and with these types. Modifiers travel as a plain int,
// so the test turns them back into Qt's flags before pressing.
inline void addKeyColumns() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("swallowed");
    QTest::addColumn<QStringList>("log");
}

} // namespace BarKeyFixture
