#include "KeyEventPoster.h"

#include <QSet>

namespace {

// Window classes (the class part of WM_CLASS, lower-cased) of terminal emulators.
const QSet<QString>& terminalClasses() {
    static const QSet<QString> classes{
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("konsole"),
        QStringLiteral("yakuake"),
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        QStringLiteral("qterminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("roxterm"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("eterm"),
    };
    return classes;
}

} // namespace

bool KeyEventPoster::isTerminal(const QString& windowClass) {
    return terminalClasses().contains(windowClass.toLower());
}

KeyEventPoster::Chord KeyEventPoster::pasteChord(const QString& windowClass) {
    return isTerminal(windowClass) ? Chord::ControlShiftV : Chord::ControlV;
}
