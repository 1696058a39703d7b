/*
 * Collects fonts one entry at a time: define() makes a number current, and setCodePage() and
 * finishName() act on that entry until the next define().
 */
#include "Util/RtfFontTable.h"

void RtfFontTable::define(int number) {
    // Must run before `current` changes, so that a name still pending goes to the font it was read
    // for.
    finishName();
    current = number;
    fonts[number] = Font{};
}

void RtfFontTable::setCodePage(int codePage) {
    if (current >= 0 && codePage > 0) {
        fonts[current].codePage = codePage;
    }
}

void RtfFontTable::finishName() {
    if (current >= 0 && !pendingName.isEmpty()) {
        fonts[current].name = pendingName.trimmed();
    }
    pendingName.clear();
}

QString RtfFontTable::family(int number) const {
    const auto found = fonts.constFind(number);
    return found != fonts.constEnd() ? found->name : QString();
}

int RtfFontTable::codePage(int number, int documentCodePage) const {
    const auto found = fonts.constFind(number);
    return found != fonts.constEnd() && found->codePage > 0 ? found->codePage : documentCodePage;
}
