#pragma once

#include "Settings/Model/ClipColorTheme.h"
#include "UI/Theme/AdaptiveColor.h"
#include "UI/Theme/QuillfenAppearance.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ColorSchemeSource;
class QJSEngine;
class QQmlEngine;
class SourceColor;

// The program's one warm, neutral palette. Each entry has a light and a dark value (the `…NS`
// constants, for C++ and Widgets chrome); the QML properties of the same name without the suffix
// resolve them for the appearance in force, which is the applied choice or, when following the
// system, the desktop's colour scheme.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY paletteChanged)
    Q_PROPERTY(QuillfenAppearances::QuillfenAppearance appearance READ appearance NOTIFY appearanceChanged)
    Q_PROPERTY(QColor window READ window NOTIFY paletteChanged)
    Q_PROPERTY(QColor panelTint READ window NOTIFY paletteChanged)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY paletteChanged)
    Q_PROPERTY(QColor chat READ chat NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardBody READ cardBody NOTIFY paletteChanged)
    Q_PROPERTY(QColor fieldBG READ cardBody NOTIFY paletteChanged)
    Q_PROPERTY(QColor pillSelected READ cardBody NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY paletteChanged)
    Q_PROPERTY(QColor selection READ selection NOTIFY paletteChanged)
    Q_PROPERTY(QColor selectionFill READ selectionFill NOTIFY paletteChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY paletteChanged)
    Q_PROPERTY(QColor chromeTextPrimary READ chromeTextPrimary NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardTextPrimary READ chromeTextPrimary NOTIFY paletteChanged)
    Q_PROPERTY(QColor chromeTextSecondary READ chromeTextSecondary NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardTextSecondary READ chromeTextSecondary NOTIFY paletteChanged)
    Q_PROPERTY(QColor chromeTextTertiary READ chromeTextTertiary NOTIFY paletteChanged)
    Q_PROPERTY(QColor cardTextTertiary READ chromeTextTertiary NOTIFY paletteChanged)
    Q_PROPERTY(QColor pillBG READ pillBG NOTIFY paletteChanged)
    Q_PROPERTY(QColor hoverSurface READ hoverSurface NOTIFY paletteChanged)
    Q_PROPERTY(QColor selectedTextBackground READ selectedTextBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor selectedTextForeground READ selectedTextForeground NOTIFY paletteChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY paletteChanged)
    Q_PROPERTY(QColor brandCoral READ brandCoral CONSTANT)

public:
    using PaletteWindow = std::function<QColor()>;

    // The accent and the surface of one clip card.
    struct CardColors {
        AdaptiveColor accent;
        AdaptiveColor surface;
        bool operator==(const CardColors&) const = default;
    };

    // Two 24-bit sRGB values (0xRRGGBB), opaque.
    static AdaptiveColor adaptiveNS(quint32 light, quint32 dark);

    static const AdaptiveColor windowNS;
    static const AdaptiveColor sidebarNS;
    static const AdaptiveColor chatNS;
    static const AdaptiveColor cardBodyNS;
    static const AdaptiveColor cardBorderNS;
    static const AdaptiveColor selectionNS;
    static const AdaptiveColor selectionSurfaceNS;
    static const AdaptiveColor onAccentNS;
    static const AdaptiveColor chromeTextPrimaryNS;
    static const AdaptiveColor chromeTextSecondaryNS;
    static const AdaptiveColor chromeTextTertiaryNS;
    static const AdaptiveColor pillBGNS;
    static const AdaptiveColor hoverSurfaceNS;
    static const AdaptiveColor selectedTextBackgroundNS;
    static const AdaptiveColor selectedTextForegroundNS;
    // No Widgets twin; QML reads `warning`.
    static const AdaptiveColor warningColors;
    static const QColor brandCoralColor;

    // Colours of a clip card from its source application, the card colour theme and the accent hex.
    static CardColors cardColors(const std::optional<QString>& bundleID, ClipColorTheme theme,
                                 const QString& accentHex);
    static CardColors cardColors(const std::optional<QString>& bundleID, ClipColorTheme theme, const QString& accentHex,
                                 SourceColor& sources);

    // Follows the source's scheme, falling back to the lightness of the palette's window colour.
    explicit Theme(std::shared_ptr<ColorSchemeSource> source, PaletteWindow paletteWindow = {},
                   QObject* parent = nullptr);
    ~Theme() override;

    // Made on first use: the desktop portal on X11, otherwise a source without preference.
    static Theme& shared();
    // Tests only: replaces (and deletes) the shared instance; do it before QML asks for it.
    static void setShared(std::unique_ptr<Theme> replacement);
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool isDark() const { return dark; }
    // The desktop's own answer, whatever the applied choice.
    bool isSystemDark() const;
    QuillfenAppearance appearance() const { return m_appearance; }
    // Applies a choice to every colour at once; QuillfenAppearances::apply() is the entry point.
    void setAppearance(QuillfenAppearance value);

    QColor resolve(const AdaptiveColor& color) const { return color.resolved(dark); }

    QColor window() const { return resolve(windowNS); }
    QColor sidebar() const { return resolve(sidebarNS); }
    QColor chat() const { return resolve(chatNS); }
    QColor cardBody() const { return resolve(cardBodyNS); }
    QColor cardBorder() const { return resolve(cardBorderNS); }
    QColor selection() const { return resolve(selectionNS); }
    QColor selectionFill() const { return resolve(selectionSurfaceNS); }
    QColor onAccent() const { return resolve(onAccentNS); }
    QColor chromeTextPrimary() const { return resolve(chromeTextPrimaryNS); }
    QColor chromeTextSecondary() const { return resolve(chromeTextSecondaryNS); }
    QColor chromeTextTertiary() const { return resolve(chromeTextTertiaryNS); }
    QColor pillBG() const { return resolve(pillBGNS); }
    QColor hoverSurface() const { return resolve(hoverSurfaceNS); }
    QColor selectedTextBackground() const { return resolve(selectedTextBackgroundNS); }
    QColor selectedTextForeground() const { return resolve(selectedTextForegroundNS); }
    QColor warning() const { return resolve(warningColors); }
    QColor brandCoral() const { return brandCoralColor; }

    // For QML: {accent, surface} resolved for `darkAppearance`. Bindings pass Theme.dark and the two
    // settings so that they re-evaluate when any of them changes.
    Q_INVOKABLE QVariantMap cardColorsFor(const QString& bundleID, int clipColorTheme, const QString& accentHex,
                                          bool darkAppearance) const;
    // The ten shades of the accent colour, for the settings pane.
    Q_INVOKABLE QVariantList accentShades(const QString& accentHex) const;

Q_SIGNALS:
    // The appearance in force changed: every colour property has a new value.
    void paletteChanged();
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    std::shared_ptr<ColorSchemeSource> source;
    PaletteWindow paletteWindow;
    QuillfenAppearance m_appearance = QuillfenAppearance::System;
    bool dark = false;
};
