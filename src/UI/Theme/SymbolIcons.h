#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The symbols the interface names ("checkmark.circle.fill", "doc.on.clipboard" …), drawn as
// glyphs of the embedded Material Icons font. One table maps each symbol name to its glyph; a
// name outside it has no glyph.
class SymbolIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    static constexpr QLatin1StringView fontPath{":/resources/fonts/MaterialIcons-Regular.ttf"};

    // The font family of the glyphs; loads the embedded font on first use. Empty when it cannot load.
    static QString family();
    // The glyph (one character) of a symbol name; empty for an unknown name.
    Q_INVOKABLE static QString glyph(const QString& name);
    static bool contains(const QString& name) { return !glyph(name).isEmpty(); }
    // Every symbol name of the table.
    static QStringList names();

    // Material glyphs sit inside a padded 24-unit box; at 1.2 times a text size they look as large
    // as a symbol set in text of that size.
    static constexpr qreal glyphScale = 1.2;

    // The glyph font for symbols next to, or in place of, text of `points` size.
    Q_INVOKABLE static QFont symbolFont(qreal points);
    // The symbol filling a square of `pixelSize` at `scale`; a null image for an unknown name.
    static QImage image(const QString& name, int pixelSize, const QColor& color, qreal scale = 1.0);
    // The symbol in one colour at 1x and 2x; a null icon for an unknown name.
    static QIcon icon(const QString& name, const QColor& color, int pixelSize = 16);
    // For Widgets menus: the symbol drawn, when it is drawn, in the text colour of the application
    // palette (highlighted text on an active item, disabled text on a disabled one), so it stands
    // out from whatever menu it sits in. A null icon for an unknown name.
    static QIcon menuIcon(const QString& name);
    // The colour menuIcon() draws with in `mode`.
    static QColor menuIconColor(QIcon::Mode mode);

    static SymbolIcons* create(QQmlEngine* engine, QJSEngine* scriptEngine);

private:
    SymbolIcons() = default;
};
