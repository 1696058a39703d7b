/*
 * Records a key chord for one of three targets, checks it against the other two shortcuts and
 * writes it to the settings. start() grabs the window's keyboard and filters its key presses into
 * handleKey(), which ends the recording, clears the shortcut or hands a chord to consider(). An
 * accepted chord is written and ends the recording; a refused one leaves it running with a message
 * and a beep, so another can be tried. The window pointer doubles as the recording flag, and
 * stop() is the common way out that undoes what start() set up.
 */
#include "Settings/Window/ShortcutRecorderModel.h"

#include "Language/Localization.h"
#include "Platform/ShortcutKeys.h"
#include "Settings/Model/Settings.h"
#include "Settings/Model/ShortcutNames.h"
#include "Settings/Window/SettingsEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace {

// These are in the numbering that ShortcutKeys::keyCode() returns, not Qt::Key values, so
// handleKey() compares them only after converting the key.
constexpr int escapeKey = 53;
constexpr int tabKey = 48;
constexpr int deleteKey = 51;
constexpr int forwardDeleteKey = 117;
constexpr int commandOptionControl =
    BarAIShortcut::commandMask | BarAIShortcut::optionMask | BarAIShortcut::controlMask;

// The messages are held as keys and translated when message() is read, so one already on display
// can follow a language change.
const QString unavailable = LOCALIZABLE("Shortcut unavailable. Choose another combination.");
const QString usedByBrowserLinks = LOCALIZABLE("This shortcut is used by Browser Links. Choose another combination.");
const QString usedByAskAI = LOCALIZABLE("This shortcut is used by Ask AI. Choose another combination.");
// X servers are often silent, so a refused chord says why in words as well.
const QString needsModifier = LOCALIZABLE("Include Command, Option or Control in the shortcut.");

BarAIShortcut activationShortcut(const Settings& settings) {
    return {settings.hotkeyKeyCode(), settings.hotkeyModifiers()};
}

} // namespace

// The settings object is looked up once, here; changing the environment's pointer later does not
// move an existing model to another object.
ShortcutRecorderModel::ShortcutRecorderModel(QObject* parent)
    : QObject(parent), settings(SettingsEnvironment::shared().settingsObject()) {
    // All three shortcuts are watched whatever the target is, because a change to another one can
    // create or remove a conflict with this target's default.
    for (const auto signal : {&Settings::hotkeyKeyCodeChanged, &Settings::hotkeyModifiersChanged,
                              &Settings::askAIShortcutChanged, &Settings::browserLinksShortcutChanged}) {
        connect(&settings, signal, this, &ShortcutRecorderModel::shortcutChanged);
        connect(&settings, signal, this, &ShortcutRecorderModel::displayChanged);
    }
    // The accessible name is translated too and has shortcutChanged as its notifier, so that
    // signal is needed although no shortcut changed.
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this, [this] {
        Q_EMIT displayChanged();
        Q_EMIT messageChanged();
        Q_EMIT shortcutChanged();
    });
}

ShortcutRecorderModel::~ShortcutRecorderModel() {
    // Gives back the keyboard grab if the model is destroyed while recording.
    stop();
}

void ShortcutRecorderModel::setTarget(Target target) {
    if (target == m_target) {
        return;
    }
    // Ends a running recording before the switch, so a chord begun for the old target is not
    // written to the new one.
    stop();
    m_target = target;
    Q_EMIT shortcutChanged();
    Q_EMIT displayChanged();
}

BarAIShortcut ShortcutRecorderModel::shortcut() const {
    switch (m_target) {
    case Target::activation:
        return activationShortcut(settings);
    case Target::askAI:
        return settings.askAIShortcut();
    case Target::browserLinks:
        return settings.browserLinksShortcut();
    }
    return {};
}

BarAIShortcut ShortcutRecorderModel::defaultShortcut(Target target) {
    switch (target) {
    case Target::activation:
        // Shift+Super+V: Ctrl+Shift+V is the terminals' paste.
        return {9, BarAIShortcut::shiftMask | BarAIShortcut::controlMask};
    case Target::askAI:
        return {BarAIShortcut::returnKey, BarAIShortcut::commandMask};
    case Target::browserLinks:
        return {37, commandOptionControl};
    }
    return {};
}

// Tests the default against the two other targets' current shortcuts, leaving out the target's
// own, which it may well equal.
bool ShortcutRecorderModel::defaultConflicts() const {
    const BarAIShortcut wanted = defaultShortcut(m_target);
    const BarAIShortcut activation = activationShortcut(settings);
    const BarAIShortcut askAI = settings.askAIShortcut();
    const BarAIShortcut browser = settings.browserLinksShortcut();
    switch (m_target) {
    case Target::activation:
        return askAI.collidesWith(wanted) || browser.collidesWith(wanted);
    case Target::askAI:
        return activation.collidesWith(wanted) || browser.collidesWith(wanted);
    case Target::browserLinks:
        return askAI.collidesWith(wanted) || activation.collidesWith(wanted);
    }
    return false;
}

QString ShortcutRecorderModel::displayText() const {
    if (isRecording()) {
        return localized(QStringLiteral("Press keys…"));
    }
    const BarAIShortcut current = shortcut();
    return current.isSet() ? ShortcutNames::describe(current.keyCode, current.modifiers)
                           : localized(QStringLiteral("Not Set"));
}

QString ShortcutRecorderModel::message() const {
    return m_message.isEmpty() ? QString() : localized(m_message);
}

bool ShortcutRecorderModel::canRestore() const {
    // While recording, restoring is offered even if the shortcut already is the default, since
    // restoreDefault() also ends the recording.
    return !defaultConflicts() && (isRecording() || shortcut() != defaultShortcut(m_target));
}

bool ShortcutRecorderModel::canClear() const {
    return isRecording() || shortcut().isSet();
}

QString ShortcutRecorderModel::restoreTip() const {
    if (defaultConflicts()) {
        return localized(QStringLiteral("Default shortcut is already in use."));
    }
    const BarAIShortcut wanted = defaultShortcut(m_target);
    // The text is looked up with its placeholder still in place, because the key must match the
    // translation table; the chord is filled in afterwards.
    return localized(QStringLiteral("Restore Default (%@)"))
        .replace(QStringLiteral("%@"), ShortcutNames::describe(wanted.keyCode, wanted.modifiers));
}

QString ShortcutRecorderModel::accessibleName() const {
    switch (m_target) {
    case Target::activation:
        return localized(QStringLiteral("Show Quillfen"));
    case Target::askAI:
        return localized(QStringLiteral("Ask AI Shortcut"));
    case Target::browserLinks:
        return localized(QStringLiteral("Browser Links"));
    }
    return {};
}

void ShortcutRecorderModel::toggle(QQuickWindow* target) {
    if (isRecording()) {
        stop();
    } else {
        start(target);
    }
}

void ShortcutRecorderModel::start(QQuickWindow* target) {
    if (!target) {
        return;
    }
    // Releases the grab, filter and connections of an earlier recording before the window pointer
    // is overwritten and they can no longer be reached.
    stop();
    target->requestActivate();
    window = target;
    // Installed last, so it sees the window's keys before the window's own shortcuts do.
    target->installEventFilter(this);
    target->setKeyboardGrabEnabled(true);
    // Becoming active through requestActivate() also fires this signal, so the handler checks the
    // state and stops only when activation was lost.
    connect(target, &QWindow::activeChanged, this, [this] {
        if (window && !window->isActive()) {
            stop();
        }
    });
    connect(target, &QWindow::visibleChanged, this, [this] {
        if (window && !window->isVisible()) {
            stop();
        }
    });
    setMessage({});
    Q_EMIT recordingChanged();
    Q_EMIT displayChanged();
}

void ShortcutRecorderModel::stop() {
    // Comes before the early return because a message can outlast a recording: restoreDefault()
    // sets one after it has stopped.
    setMessage({});
    if (!window) {
        return;
    }
    // The member is cleared before the grab is released, so anything that calls back in during the
    // release finds the recording already over and does not undo it twice.
    QQuickWindow* target = window;
    window = nullptr;
    target->setKeyboardGrabEnabled(false);
    target->removeEventFilter(this);
    // Drops the activeChanged and visibleChanged handlers; otherwise each start() would add
    // another pair.
    disconnect(target, nullptr, this, nullptr);
    Q_EMIT recordingChanged();
    Q_EMIT displayChanged();
}

bool ShortcutRecorderModel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return handleKey(key->key(), key->modifiers(), key->isAutoRepeat());
    }
    return QObject::eventFilter(watched, event);
}

bool ShortcutRecorderModel::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    if (!isRecording()) {
        return false;
    }
    // Repeats of a held key are swallowed, so holding a refused chord gives one beep instead of a
    // stream of them.
    if (autoRepeat) {
        return true;
    }
    // Qt reports Shift+Tab as its own key.
    const std::optional<int> code =
        ShortcutKeys::keyCode(key == Qt::Key_Backtab ? Qt::Key_Tab : static_cast<Qt::Key>(key));
    const int mask = BarAIShortcut::carbonModifiers(modifiers);
    // Modifiers are not looked at, so no chord with Escape can be recorded. An empty code equals
    // none of the constants, which lets these comparisons stand before the check for a missing
    // one.
    if (code == escapeKey) {
        stop();
        return true;
    }
    // Plain Tab and Shift+Tab end the recording and return false, so the window still receives the
    // key. With Command, Option or Control held, Tab goes on as a candidate chord.
    if (code == tabKey && (mask & commandOptionControl) == 0) {
        stop();
        return false;
    }
    // Only a bare delete key clears the shortcut; with a modifier it is a chord like others.
    if ((code == deleteKey || code == forwardDeleteKey) && mask == 0) {
        clearShortcut();
        return true;
    }
    // A modifier on its own, or a key no shortcut can use, waits for the rest of the chord.
    if (!code) {
        return true;
    }
    consider({*code, mask});
    return true;
}

// The order of the checks decides which reason is shown when several apply: for activation, a
// clash with Browser Links is named before a missing modifier. Each refusal returns early, so
// stop() at the end is reached only once a chord has been taken.
void ShortcutRecorderModel::consider(const BarAIShortcut& candidate) {
    const BarAIShortcut activation = activationShortcut(settings);
    const BarAIShortcut askAI = settings.askAIShortcut();
    const BarAIShortcut browser = settings.browserLinksShortcut();
    switch (m_target) {
    case Target::activation:
        if (browser.collidesWith(candidate)) {
            return refuse(usedByBrowserLinks);
        }
        if (candidate.lacksHoldingModifier()) {
            return refuse(needsModifier);
        }
        if (askAI.collidesWith(candidate)) {
            return refuse(usedByAskAI);
        }
        // The setter can turn down a chord that passed the checks above; its false result becomes
        // the general message.
        if (!settings.setActivationShortcut(candidate)) {
            return refuse(unavailable);
        }
        break;
    case Target::askAI:
        if (browser.collidesWith(candidate)) {
            return refuse(usedByBrowserLinks);
        }
        // An empty result means there is no objection; otherwise it carries the message key to
        // show.
        if (const auto why = candidate.validationMessage(activation)) {
            return refuse(*why);
        }
        settings.setAskAIShortcut(candidate);
        break;
    case Target::browserLinks:
        if (const auto why = candidate.validationMessage(activation)) {
            return refuse(*why);
        }
        if (askAI.collidesWith(candidate) || !settings.setBrowserLinksShortcut(candidate)) {
            return refuse(unavailable);
        }
        break;
    }
    stop();
}

bool ShortcutRecorderModel::write(const BarAIShortcut& value) {
    switch (m_target) {
    case Target::activation:
        return settings.setActivationShortcut(value);
    case Target::askAI:
        settings.setAskAIShortcut(value);
        return true;
    case Target::browserLinks:
        return settings.setBrowserLinksShortcut(value);
    }
    return false;
}

void ShortcutRecorderModel::restoreDefault() {
    if (!canRestore()) {
        return;
    }
    stop();
    // Set after stop(), which would have wiped the message. The recording is over by then, so this
    // failure shows text without a beep.
    if (!write(defaultShortcut(m_target))) {
        setMessage(unavailable);
    }
}

void ShortcutRecorderModel::clearShortcut() {
    stop();
    write({});
}

void ShortcutRecorderModel::refuse(const QString& message) {
    // The same refusal twice in a row emits no second messageChanged, but it still counts and
    // beeps.
    setMessage(message);
    ++m_beeps;
    QApplication::beep();
}

void ShortcutRecorderModel::setMessage(const QString& message) {
    if (message == m_message) {
        return;
    }
    m_message = message;
    Q_EMIT messageChanged();
}
