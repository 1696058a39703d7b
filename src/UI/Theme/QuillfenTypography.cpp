/*
 * Supplies the shared fonts, all built through system() from the desktop's fonts. Each named
 * accessor keeps its font in a function-local static, so later calls return the same object.
 * warmUp() goes through these accessors and therefore also creates the fonts, which needs the GUI
 * application to exist already.
 */
#include "UI/Theme/QuillfenTypography.h"

#include "UI/Theme/SymbolIcons.h"

#include <QFontDatabase>
#include <QImage>
#include <QJSEngine>
#include <QPainter>

QFont QuillfenTypography::system(qreal size, int weight, bool monospaced) {
    QFont font = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    // Qt rejects pixel sizes of zero or less, hence the minimum of 1; fractions are rounded, so
    // 12.6 becomes 13.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// As in the accessors below, the font is fixed at the first call; a later change of the desktop
// font does not reach it.
const QFont& QuillfenTypography::hero() {
    static const QFont font = system(18, QFont::Medium);
    return font;
}

const QFont& QuillfenTypography::title() {
    static const QFont font = system(14, QFont::Medium);
    return font;
}

const QFont& QuillfenTypography::cardTitle() {
    static const QFont font = system(13, QFont::Medium);
    return font;
}

const QFont& QuillfenTypography::body() {
    static const QFont font = system(13);
    return font;
}

const QFont& QuillfenTypography::control() {
    static const QFont font = system(12, QFont::Medium);
    return font;
}

const QFont& QuillfenTypography::source() {
    static const QFont font = system(12);
    return font;
}

const QFont& QuillfenTypography::caption() {
    static const QFont font = system(11);
    return font;
}

const QFont& QuillfenTypography::code() {
    static const QFont font = system(11, QFont::Normal, true);
    return font;
}

void QuillfenTypography::warmUp() {
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    const QString sample = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz0123456789.,:;-/()");
    for (const QFont* font : {&hero(), &title(), &cardTitle(), &body(), &control(), &source(), &caption(), &code()}) {
        painter.setFont(*font);
        painter.drawText(0, 24, sample);
    }
    // The symbol font is separate from the text fonts, so it needs its own draw with one of its
    // glyphs.
    painter.setFont(SymbolIcons::symbolFont(13));
    painter.drawText(0, 24, SymbolIcons::glyph(QStringLiteral("xmark")));
}

bool QuillfenTypography::isCode(const QString& text) {
    // The space in "func " matters: "function" does not match. One marker anywhere in the text is
    // enough.
    for (const char* marker : {"func ", "@MainActor", "error:"}) {
        if (text.contains(QLatin1StringView(marker), Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

QuillfenTypography* QuillfenTypography::create(QQmlEngine*, QJSEngine*) {
    static QuillfenTypography* instance = new QuillfenTypography;
    // The one instance is shared through a static pointer, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
