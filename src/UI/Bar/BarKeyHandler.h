#pragma once

#include "Models/TimePoint.h"
#include "UI/Bar/BarKeyContext.h"
#include "UI/Toolbar/BarKeyPress.h"

#include <QKeyEvent>
#include <functional>
#include <optional>

class ClipboardStore;
class QEvent;
class QObject;
class QWindow;
class Settings;

// Tells the first sighting of a key press from the later ones: an application-wide event filter
// sees one press at its window and again at each item it is delivered or forwarded to.
class BarKeySightings {
public:
    // True the first time a press is seen. A press enters through exactly one window, so a sighting
    // at a window is always new, even when the event reuses the previous one's address and fields.
    bool isFirst(QObject* watched, const QKeyEvent& event);
    // A released key cannot be delivered again as pressed.
    void forget() { last.reset(); }

private:
    struct Identity {
        const QEvent* event = nullptr;
        quint64 timestamp = 0;
        int key = 0;
        quint32 scanCode = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> last;
};

// The Paste Bar's keyboard handling while the bar is open: the command shortcuts that work anywhere
// in the bar, quick paste with the digit keys, the hand-over to the toolbar, filter and search
// field, and the clip strip's and browser strip's own keys, with typing turned into a search.
// Command is Ctrl, Option is Alt, Control is Meta (Super). Main thread only.
class BarKeyHandler {
public:
    using Clock = std::function<TimePoint()>;

    // Delete right after the search was emptied belongs to the search, not to the clips.
    static constexpr double deleteGuardSeconds = 0.6;

    // Without a clock the system clock.
    BarKeyHandler(BarKeyContext& context, ClipboardStore& store, const Settings& settings, Clock now = {});

    // The key monitor's filter: key presses and left mouse presses of the whole application. True
    // swallows the event. Each press is handled once; its later sightings go on unchanged.
    bool handleEvent(QObject* watched, QEvent* event);
    // One key press in the given window; true swallows it.
    bool handleKey(const QKeyEvent& event, const QWindow* eventWindow);
    // Remembers the modifiers of a left mouse press in the bar window for the cards.
    void handleMouseDown(const QWindow* eventWindow, Qt::KeyboardModifiers modifiers);
    // The shortcuts that work anywhere in the bar; also asked by the bar panel. True: handled.
    bool handleBarCommandShortcut(const QKeyEvent& event);

    // 1 to 9 for the digit keys of the top row and the keypad, whatever Shift or the layout make
    // of them; none for every other key.
    static std::optional<int> quickPasteDigit(const QKeyEvent& event);
    // Whether the stored modifier (Carbon mask of one key) is held; other values never are.
    static bool includes(int carbonModifier, Qt::KeyboardModifiers modifiers);
    static bool isPrintableTextIntent(const QKeyEvent& event);
    // The characters typing should add to the search; none when the key is not plain typing.
    static std::optional<QString> fallbackSearchCharacters(const QKeyEvent& event);
    // The window an object belongs to: itself, an item's window or a widget's window.
    static const QWindow* windowOf(const QObject* object);

private:
    // The modifier conditions of the key tables; Shift is allowed unless named.
    static bool noCommandOptionControl(Qt::KeyboardModifiers modifiers);
    static bool commandOnly(Qt::KeyboardModifiers modifiers);
    static bool commandShiftAllowed(Qt::KeyboardModifiers modifiers);
    static bool controlShiftAllowed(Qt::KeyboardModifiers modifiers);
    static bool shiftCommand(Qt::KeyboardModifiers modifiers);

    bool quickPaste(int digit, Qt::KeyboardModifiers modifiers);
    // A key a toolbar control or filter button left alone: its press keys stay its own, typing
    // goes to the search.
    bool controlKey(const QKeyEvent& event, const BarKeyPress& press);
    bool clipKey(const QKeyEvent& event, const BarKeyPress& press);
    bool browserKey(const QKeyEvent& event, const BarKeyPress& press);
    // Return, Tab, C, Up and Space, alike in both strips; none for other keys.
    std::optional<bool> sharedKey(const BarKeyPress& press);
    void clipEscape();
    void browserEscape();
    bool clipDelete(const BarKeyPress& press);
    void browserStep(int step);
    bool searchEdit();
    bool typingRule(const QKeyEvent& event);
    TimePoint now() const { return clock ? clock() : TimePoint::now(); }

    BarKeyContext& context;
    ClipboardStore& store;
    const Settings& settings;
    Clock clock;
    BarKeySightings sightings;
};
