/*
 * Decides, from a target's window class and desktop-file id, which keystroke pastes into it and
 * how long it may go on using an old list of clipboard types. Both answers come from fixed tables
 * with lower-case keys, so names are lower-cased before each lookup. A program in neither table
 * gets Ctrl+V and no reuse time. Nothing here sends keys or waits; callers act on the answers.
 */
#include "Platform/KeyEventPoster.h"

#include <QHash>
#include <QSet>

namespace {

using Chord = KeyEventPoster::Chord;

// Terminal emulators by window class (the class part of WM_CLASS) and desktop-file id, lower-cased,
// with the keystroke each pastes with by default.
const QHash<QString, Chord>& terminalChords() {
    // Built on the first call and then shared by reference, so iterators into it stay valid after
    // a lookup. Keys must be lower case: an entry with a capital letter would never match. When a
    // key is listed twice, the later chord wins.
    static const QHash<QString, Chord> chords{
        // Shift+Insert pastes PRIMARY. Ctrl+Shift+V does nothing here (urxvt even starts its
        // code-point input with Ctrl+Shift).
        {QStringLiteral("xterm"), Chord::ShiftInsert},
        {QStringLiteral("debian-xterm"), Chord::ShiftInsert},
        {QStringLiteral("uxterm"), Chord::ShiftInsert},
        {QStringLiteral("debian-uxterm"), Chord::ShiftInsert},
        {QStringLiteral("koi8rxterm"), Chord::ShiftInsert},
        {QStringLiteral("urxvt"), Chord::ShiftInsert},
        {QStringLiteral("rxvt"), Chord::ShiftInsert},
        {QStringLiteral("rxvt-unicode"), Chord::ShiftInsert},
        {QStringLiteral("urxvtc"), Chord::ShiftInsert},
        {QStringLiteral("mrxvt"), Chord::ShiftInsert},
        {QStringLiteral("aterm"), Chord::ShiftInsert},
        {QStringLiteral("eterm"), Chord::ShiftInsert},
        // Ctrl+Shift+V pastes CLIPBOARD.
        {QStringLiteral("gnome-terminal-server"), Chord::ControlShiftV},
        {QStringLiteral("gnome-terminal"), Chord::ControlShiftV},
        {QStringLiteral("org.gnome.terminal"), Chord::ControlShiftV},
        {QStringLiteral("kgx"), Chord::ControlShiftV},
        {QStringLiteral("org.gnome.console"), Chord::ControlShiftV},
        {QStringLiteral("konsole"), Chord::ControlShiftV},
        {QStringLiteral("org.kde.konsole"), Chord::ControlShiftV},
        {QStringLiteral("yakuake"), Chord::ControlShiftV},
        {QStringLiteral("org.kde.yakuake"), Chord::ControlShiftV},
        {QStringLiteral("kitty"), Chord::ControlShiftV},
        {QStringLiteral("alacritty"), Chord::ControlShiftV},
        {QStringLiteral("xfce4-terminal"), Chord::ControlShiftV},
        {QStringLiteral("terminator"), Chord::ControlShiftV},
        {QStringLiteral("tilix"), Chord::ControlShiftV},
        {QStringLiteral("com.gexperts.tilix"), Chord::ControlShiftV},
        {QStringLiteral("st"), Chord::ControlShiftV},
        {QStringLiteral("st-256color"), Chord::ControlShiftV},
        {QStringLiteral("foot"), Chord::ControlShiftV},
        {QStringLiteral("footclient"), Chord::ControlShiftV},
        {QStringLiteral("org.codeberg.dnkl.foot"), Chord::ControlShiftV},
        {QStringLiteral("org.wezfurlong.wezterm"), Chord::ControlShiftV},
        {QStringLiteral("wezterm"), Chord::ControlShiftV},
        {QStringLiteral("qterminal"), Chord::ControlShiftV},
        {QStringLiteral("lxterminal"), Chord::ControlShiftV},
        {QStringLiteral("mate-terminal"), Chord::ControlShiftV},
        {QStringLiteral("terminology"), Chord::ControlShiftV},
        {QStringLiteral("sakura"), Chord::ControlShiftV},
        {QStringLiteral("guake"), Chord::ControlShiftV},
        {QStringLiteral("tilda"), Chord::ControlShiftV},
        {QStringLiteral("roxterm"), Chord::ControlShiftV},
        {QStringLiteral("cool-retro-term"), Chord::ControlShiftV},
        {QStringLiteral("deepin-terminal"), Chord::ControlShiftV},
    };
    return chords;
}

// Programs that keep the clipboard's list of types they read for a while, by window class and desktop-file id,
// lower-cased. LibreOffice reads it again only once the whole seconds since its last read differ by two.
const QSet<QString>& typeListReusers() {
    // Matched as whole names, not prefixes, so each program of the suite needs its own entry.
    static const QSet<QString> programs{
        QStringLiteral("libreoffice"),
        QStringLiteral("soffice"),
        QStringLiteral("libreoffice-writer"),
        QStringLiteral("libreoffice-calc"),
        QStringLiteral("libreoffice-impress"),
        QStringLiteral("libreoffice-draw"),
        QStringLiteral("libreoffice-math"),
        QStringLiteral("libreoffice-base"),
        QStringLiteral("libreoffice-startcenter"),
        QStringLiteral("org.libreoffice.libreoffice"),
        QStringLiteral("libreoffice-xsltfilter"),
    };
    return programs;
}

constexpr std::chrono::milliseconds typeListReuseTime{2200};

} // namespace

std::chrono::milliseconds KeyEventPoster::typeListReuse(const RunningApplication& target) {
    const QSet<QString>& programs = typeListReusers();
    // Either name is enough. A missing desktop-file id becomes an empty string, which is not in
    // the set.
    const bool reuses = programs.contains(target.windowClass.toLower()) ||
                        programs.contains(target.bundleID.value_or(QString()).toLower());
    return reuses ? typeListReuseTime : std::chrono::milliseconds(0);
}

KeyEventPoster::Chord KeyEventPoster::pasteChord(const QString& identifier) {
    // An unknown or empty identifier falls back to Ctrl+V, so only programs that paste with
    // another chord need an entry.
    return terminalChords().value(identifier.toLower(), Chord::ControlV);
}

KeyEventPoster::Chord KeyEventPoster::pasteChord(const RunningApplication& target) {
    const QHash<QString, Chord>& chords = terminalChords();
    // The window class wins over the desktop-file id: class "XTerm" gives Shift+Insert even with
    // the id "org.kde.konsole". The lookup uses find because a default chord would hide a miss,
    // and the id would then never be tried.
    if (const auto found = chords.constFind(target.windowClass.toLower()); found != chords.cend()) {
        return *found;
    }
    // Class "Foo" with id "org.gnome.Terminal" ends here and gets Ctrl+Shift+V; without an id the
    // result is Ctrl+V.
    return pasteChord(target.bundleID.value_or(QString()));
}
