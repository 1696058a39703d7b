/*
 * Turns symbol names into pictures by looking a name up in a fixed table and drawing the character
 * found there in the embedded icon font. The lookup feeds image(), which paints one square bitmap.
 * icon() stores two such bitmaps in a fixed colour, while menuIcon() returns an icon whose engine
 * calls image() again when it is asked to draw, with the palette's current colour. An unknown name
 * passes through as an empty string and ends as a null image or icon. The table and the font
 * family are set up once, on first use, and then shared.
 */
#include "UI/Theme/SymbolIcons.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QJSEngine>
#include <QPainter>
#include <QPalette>

namespace {

// Symbol name → Material Icons code point (the icon's Material name in the comment).
const QHash<QString, char16_t>& table() {
    // Built on the first call and constant afterwards, so references and iterators into it stay
    // valid. Each value has to fit one char16_t, because glyph() makes a single QChar of it.
    // Several names may share a glyph: "doc" and "doc.fill" both give 0xe24d.
    static const QHash<QString, char16_t> entries{
        {QStringLiteral("app.dashed"), 0xe3c2},                                // crop_free
        {QStringLiteral("arrow.clockwise"), 0xe5d5},                           // refresh
        {QStringLiteral("arrow.counterclockwise"), 0xe042},                    // replay
        {QStringLiteral("arrow.down.circle"), 0xf181},                         // arrow_circle_down
        {QStringLiteral("arrow.up"), 0xe5d8},                                  // arrow_upward
        {QStringLiteral("arrow.up.arrow.down"), 0xe8d5},                       // swap_vert
        {QStringLiteral("arrow.up.forward"), 0xf1e1},                          // north_east
        {QStringLiteral("arrow.up.forward.app"), 0xe89e},                      // open_in_new
        {QStringLiteral("arrow.up.right"), 0xf1e1},                            // north_east
        {QStringLiteral("arrow.uturn.backward"), 0xe166},                      // undo
        {QStringLiteral("arrowshape.turn.up.left"), 0xe15e},                   // reply
        {QStringLiteral("backward.end"), 0xe045},                              // skip_previous
        {QStringLiteral("bold"), 0xe238},                                      // format_bold
        {QStringLiteral("character.bubble"), 0xe8e2},                          // translate
        {QStringLiteral("checkmark"), 0xe5ca},                                 // check
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},                     // check_circle
        {QStringLiteral("checkmark.icloud.fill"), 0xe2bf},                     // cloud_done
        {QStringLiteral("chevron.down"), 0xe5cf},                              // expand_more
        {QStringLiteral("chevron.left"), 0xe5cb},                              // chevron_left
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), 0xe86f},   // code
        {QStringLiteral("chevron.right"), 0xe5cc},                             // chevron_right
        {QStringLiteral("circle"), 0xe836},                                    // radio_button_unchecked
        {QStringLiteral("cursorarrow"), 0xe762},                               // ads_click
        {QStringLiteral("doc"), 0xe24d},                                       // insert_drive_file
        {QStringLiteral("doc.fill"), 0xe24d},                                  // insert_drive_file
        {QStringLiteral("doc.on.clipboard"), 0xe14f},                          // content_paste
        {QStringLiteral("doc.on.doc"), 0xe14d},                                // content_copy
        {QStringLiteral("doc.richtext"), 0xef42},                              // article
        {QStringLiteral("doc.text"), 0xe873},                                  // description
        {QStringLiteral("ellipsis"), 0xe5d3},                                  // more_horiz
        {QStringLiteral("exclamationmark.triangle"), 0xf083},                  // warning_amber
        {QStringLiteral("eye"), 0xe8f4},                                       // visibility
        {QStringLiteral("eye.slash"), 0xe8f5},                                 // visibility_off
        {QStringLiteral("gearshape"), 0xe8b8},                                 // settings
        {QStringLiteral("globe"), 0xe894},                                     // language
        {QStringLiteral("hand.raised"), 0xe764},                               // back_hand
        {QStringLiteral("info.circle"), 0xe88f},                               // info_outline
        {QStringLiteral("italic"), 0xe23f},                                    // format_italic
        {QStringLiteral("link"), 0xe157},                                      // link
        {QStringLiteral("lock.shield"), 0xe32a},                               // security
        {QStringLiteral("magnifyingglass"), 0xe8b6},                           // search
        {QStringLiteral("minus.circle.fill"), 0xe15c},                         // remove_circle
        {QStringLiteral("number"), 0xe9ef},                                    // tag
        {QStringLiteral("paintbrush"), 0xe3ae},                                // brush
        {QStringLiteral("paintpalette"), 0xe40a},                              // palette
        {QStringLiteral("pause.circle"), 0xe036},                              // pause_circle_outline
        {QStringLiteral("pencil"), 0xe3c9},                                    // edit
        {QStringLiteral("pencil.and.scribble"), 0xe746},                       // draw
        {QStringLiteral("pencil.line"), 0xe9a2},                               // drive_file_rename_outline
        {QStringLiteral("photo"), 0xe3f4},                                     // image
        {QStringLiteral("pin"), 0xf10d},                                       // push_pin
        {QStringLiteral("plus"), 0xe145},                                      // add
        {QStringLiteral("minus"), 0xe15b},                                     // remove
        {QStringLiteral("plus.rectangle.on.rectangle"), 0xe02e},               // library_add
        {QStringLiteral("power"), 0xe8ac},                                     // power_settings_new
        {QStringLiteral("questionmark.circle"), 0xe8fd},                       // help_outline
        {QStringLiteral("rectangle.stack"), 0xe3e0},                           // filter_none
        {QStringLiteral("slider.horizontal.3"), 0xe429},                       // tune
        {QStringLiteral("sparkle"), 0xe65f},                                   // auto_awesome
        {QStringLiteral("sparkles"), 0xe65f},                                  // auto_awesome
        {QStringLiteral("square.and.arrow.up"), 0xe6b8},                       // ios_share
        {QStringLiteral("stop.fill"), 0xe047},                                 // stop
        {QStringLiteral("strikethrough"), 0xe257},                             // strikethrough_s
        {QStringLiteral("text.alignleft"), 0xe236},                            // format_align_left
        {QStringLiteral("text.line.first.and.arrowtriangle.forward"), 0xe05f}, // playlist_play
        {QStringLiteral("text.magnifyingglass"), 0xf02f},                      // manage_search
        {QStringLiteral("text.viewfinder"), 0xe5fa},                           // document_scanner
        {QStringLiteral("trash"), 0xe872},                                     // delete
        {QStringLiteral("underline"), 0xe249},                                 // format_underlined
        {QStringLiteral("xmark"), 0xe5cd},                                     // close
        {QStringLiteral("xmark.circle.fill"), 0xe5c9},                         // cancel
    };
    return entries;
}

} // namespace

// The lambda runs once and its result is kept, a failure included: after a failed load every later
// call returns the same empty string without trying again. Needs a QGuiApplication, as the font
// database does.
QString SymbolIcons::family() {
    static const QString loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QString(fontPath));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // value(0) gives an empty string for an empty list, where at(0) or first() would assert,
        // so a failed load and a font without families end alike.
        return families.value(0);
    }();
    return loaded;
}

// A miss gives an empty string, which contains() and image() take as the sign of an unknown name.
// Names match exactly, case included.
QString SymbolIcons::glyph(const QString& name) {
    const auto it = table().constFind(name);
    return it == table().constEnd() ? QString() : QString(QChar(it.value()));
}

QStringList SymbolIcons::names() {
    // QHash keeps its keys in no fixed order, and that order can differ between runs; sorting
    // makes the list repeatable.
    QStringList all = table().keys();
    all.sort();
    return all;
}

namespace {

QFont glyphFont(int pixelSize) {
    QFont font(SymbolIcons::family());
    // Sized in pixels, so the glyph does not depend on the screen's DPI. Qt rejects a pixel size
    // of 0 or less, hence the lower bound of 1.
    font.setPixelSize(qMax(1, pixelSize));
    // Another family's fallback glyph would be worse than none.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace

QFont SymbolIcons::symbolFont(qreal points) {
    // A size of 13 gives 13 * 1.2 = 15.6, rounded to a font of 16 pixels; 0 stays 0 here and is
    // raised to 1 in glyphFont().
    return glyphFont(qRound(points * glyphScale));
}

QImage SymbolIcons::image(const QString& name, int pixelSize, const QColor& color, qreal scale) {
    const QString text = glyph(name);
    // Tested before anything is allocated, so callers get a null image for an unknown name and for
    // a size of zero or below.
    if (text.isEmpty() || pixelSize <= 0) {
        return {};
    }
    // The bitmap is measured in device pixels: size 16 at scale 2 makes 32 by 32, and size 17 at
    // scale 1.5 makes 25.5, rounded to 26.
    const int pixels = qRound(pixelSize * scale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this the area around the glyph would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The font takes the full device size, since the image still has a pixel ratio of 1 while it
    // is painted.
    painter.setFont(glyphFont(pixels));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixels, pixels), Qt::AlignCenter, text);
    painter.end();
    // Set only after painting. Set earlier, it would make the painter scale its coordinates too,
    // and a glyph at scale 2 would come out twice too large and be cut off. With it, the 32-pixel
    // bitmap counts as 16 logical pixels.
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon SymbolIcons::icon(const QString& name, const QColor& color, int pixelSize) {
    if (!contains(name)) {
        return {};
    }
    QIcon icon;
    // Size 16 gives bitmaps of 16 and 32 pixels, both 16 logical pixels wide, from which QIcon
    // picks by the screen's ratio. The colour is baked in, so a later palette change does not
    // reach this icon.
    for (const qreal scale : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(image(name, pixelSize, color, scale)));
    }
    return icon;
}

namespace {

// Draws at paint time, so the colour is the palette's then, not when the menu was built.
class PaletteSymbolEngine final : public QIconEngine {
public:
    // Inside the parentheses `name` is the parameter, outside them the member of the same name.
    explicit PaletteSymbolEngine(QString name) : name(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The ratio comes from the device being painted on, so the glyph is rasterised at that
        // device's resolution and not stretched afterwards.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize size = actualSize(rect.size(), mode, state);
        const QImage glyph = SymbolIcons::image(name, size.width(), SymbolIcons::menuIconColor(mode), scale);
        // Centres the square in the rectangle. For a rectangle 24 by 16 at the origin the side is
        // 16; the integer centres are (11, 7) and (7, 7), so the square moves 4 to the right and
        // leaves 4 free on each side. An empty rectangle yields a null image, which draws nothing.
        painter->drawImage(QRect(QPoint(), size).translated(rect.center() - QRect(QPoint(), size).center()), glyph);
    }

    // Uses image()'s default scale of 1, so the side counts as real pixels. A request for 24 by 16
    // returns a pixmap of 16 by 16, not a padded one.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize side = actualSize(size, mode, state);
        return QPixmap::fromImage(SymbolIcons::image(name, side.width(), SymbolIcons::menuIconColor(mode)));
    }

    // The largest square that fits. paint() and pixmap() both take their side from here, which
    // keeps the two in agreement.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    // The caller owns the copy. It carries only the name and no colour, so copied icons follow the
    // palette as well.
    QIconEngine* clone() const override { return new PaletteSymbolEngine(name); }
    QString key() const override { return QStringLiteral("QuillfenPaletteSymbol"); }

private:
    const QString name;
};

} // namespace

QIcon SymbolIcons::menuIcon(const QString& name) {
    // The name is checked here because the engine cannot report a bad one: it would make an icon
    // that is not null yet draws nothing. QIcon takes ownership of the engine.
    return contains(name) ? QIcon(new PaletteSymbolEngine(name)) : QIcon();
}

// Reads the application palette afresh on each call, which is what lets an existing menu icon
// follow a change of palette.
QColor SymbolIcons::menuIconColor(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Active:
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::Text);
    // Leaves the switch for the shared return below, which also serves as the answer for a value
    // outside the listed modes.
    case QIcon::Normal:
        break;
    }
    return palette.color(QPalette::Active, QPalette::Text);
}

SymbolIcons* SymbolIcons::create(QQmlEngine*, QJSEngine*) {
    static SymbolIcons* instance = new SymbolIcons;
    // The instance is static and shared by all callers, so a QML engine must not delete it when it
    // is torn down.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    // Loads the font before QML receives the singleton, so text that names the family finds it
    // registered.
    family();
    return instance;
}
