#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The program's fixed set of fonts, each made once on first use from the desktop's interface
// font (the monospaced one for `code`). Sizes are in pixels, which are the points of the layouts.
class QuillfenTypography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont hero READ hero CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont cardTitle READ cardTitle CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont control READ control CONSTANT)
    Q_PROPERTY(QFont source READ source CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont code READ code CONSTANT)
public:
    static const QFont& hero();
    static const QFont& title();
    static const QFont& cardTitle();
    static const QFont& body();
    static const QFont& control();
    static const QFont& source();
    static const QFont& caption();
    static const QFont& code();

    // The interface font at a size and weight, for the places that name "the system font of size
    // n": QML passes Font.Medium and the like; `monospaced` gives the fixed-pitch family.
    Q_INVOKABLE static QFont system(qreal size, int weight = QFont::Normal, bool monospaced = false);

    // True when the text contains, with exact letter case, "func ", "@MainActor" or "error:".
    Q_INVOKABLE static bool isCode(const QString& text);

    // Draws a line in each of the fonts above and in the symbol font into a small picture, so that
    // the font list, the font files and their common glyphs are read now instead of while the first
    // window using them opens.
    static void warmUp();

    static QuillfenTypography* create(QQmlEngine* engine, QJSEngine* scriptEngine);

private:
    QuillfenTypography() = default;
};
