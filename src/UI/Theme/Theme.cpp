/*
 * Holds the palette as pairs of light and dark colours and decides which half is in force. The
 * chosen appearance, the desktop's colour scheme and the palette's window colour together give one
 * flag, `dark`, which the colour getters resolve against. refresh() recomputes it after a change
 * in any of the three and emits paletteChanged only when it flips. Card colours are worked out
 * separately, from the application identifier, the card theme and the accent, and do not depend on
 * that flag.
 */
#include "UI/Theme/Theme.h"

#include "Platform/ColorSchemeSource.h"
#include "UI/Theme/SourceColor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

namespace {

// Returns a reference to the pointer, so shared() and setShared() can both replace it.
Theme*& sharedInstance() {
    static Theme* instance = nullptr;
    return instance;
}

QColor paletteWindowColor() {
    return QuillfenAppearances::desktopWindowColor();
}

QColor blended(const QColor& from, const QColor& to, double fraction) {
    // Fraction 0 gives `from` and 1 gives `to`. A white channel of 1.0 mixed with 0.0 at 0.07
    // becomes 0.93.
    const auto mix = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// The card body moved towards the accent: 7 % in the light appearance, 9 % in the dark one.
AdaptiveColor sourceSurface(const AdaptiveColor& accent) {
    return {blended(Theme::cardBodyNS.light, accent.light, 0.07), blended(Theme::cardBodyNS.dark, accent.dark, 0.09)};
}

} // namespace

AdaptiveColor Theme::adaptiveNS(quint32 light, quint32 dark) {
    // The mask drops anything above 24 bits and the top byte is set to full alpha: 0xF5F2EE
    // becomes 0xFFF5F2EE.
    return {QColor::fromRgb(QRgb(0xFF000000u | (light & 0xFFFFFFu))),
            QColor::fromRgb(QRgb(0xFF000000u | (dark & 0xFFFFFFu)))};
}

// Initialised at program start, so static initialisers in other source files cannot count on these
// values being ready.
const AdaptiveColor Theme::windowNS = adaptiveNS(0xFFFEFC, 0x211F1D);
const AdaptiveColor Theme::sidebarNS = adaptiveNS(0xF5F2EE, 0x1D1B1A);
const AdaptiveColor Theme::chatNS = adaptiveNS(0xF9F7F4, 0x211E1C);
const AdaptiveColor Theme::cardBodyNS = adaptiveNS(0xFFFFFF, 0x2C2724);
const AdaptiveColor Theme::cardBorderNS = adaptiveNS(0xE2DAD3, 0x514740);
const AdaptiveColor Theme::selectionNS = adaptiveNS(0xB94735, 0xFFAD95);
const AdaptiveColor Theme::selectionSurfaceNS = adaptiveNS(0xFFF0E8, 0x493129);
const AdaptiveColor Theme::onAccentNS = adaptiveNS(0xFFFFFF, 0x382019);
const AdaptiveColor Theme::chromeTextPrimaryNS = adaptiveNS(0x2B2623, 0xF6EFEA);
const AdaptiveColor Theme::chromeTextSecondaryNS = adaptiveNS(0x6E6059, 0xC8B7AD);
const AdaptiveColor Theme::chromeTextTertiaryNS = adaptiveNS(0x786B63, 0xB5A397);
const AdaptiveColor Theme::pillBGNS = adaptiveNS(0xEFEAE5, 0x37302C);
const AdaptiveColor Theme::hoverSurfaceNS = adaptiveNS(0xF5E9E3, 0x43342D);
const AdaptiveColor Theme::selectedTextBackgroundNS = adaptiveNS(0xFFE0D4, 0x694334);
const AdaptiveColor Theme::selectedTextForegroundNS = adaptiveNS(0x2B2623, 0xFFF5EF);
const AdaptiveColor Theme::warningColors = adaptiveNS(0x8A5609, 0xEDC17A);
const QColor Theme::brandCoralColor = QColor::fromRgb(0xFF, 0x7D, 0x60);

Theme::CardColors Theme::cardColors(const std::optional<QString>& bundleID, ClipColorTheme theme,
                                    const QString& accentHex) {
    return cardColors(bundleID, theme, accentHex, SourceColor::shared());
}

Theme::CardColors Theme::cardColors(const std::optional<QString>& bundleID, ClipColorTheme theme,
                                    const QString& accentHex, SourceColor& sources) {
    if (!bundleID || bundleID->isEmpty()) {
        return {chromeTextTertiaryNS, cardBodyNS};
    }
    // This theme uses neither the accent hex nor `sources`. The first matching word wins, in any
    // letter case: an identifier with both "notes" and "code" gets the colours for "notes".
    if (theme == ClipColorTheme::default_) {
        const QString id = bundleID->toLower();
        const auto has = [&id](const char* word) { return id.contains(QLatin1StringView(word)); };
        if (has("notes")) {
            return {adaptiveNS(0xA87532, 0xE3BD7D), adaptiveNS(0xFCFAF5, 0x322E27)};
        }
        if (has("code")) {
            return {adaptiveNS(0x8959AA, 0xC49ADC), adaptiveNS(0xFBF8FC, 0x2D2935)};
        }
        if (has("mail") || has("reminder")) {
            return {adaptiveNS(0x367C76, 0x8CCDC0), adaptiveNS(0xF5FAF9, 0x252F30)};
        }
        return {adaptiveNS(0x477CBA, 0x94B9DF), adaptiveNS(0xF7FAFD, 0x252D38)};
    }
    const QColor accent = sources.color(bundleID, theme, accentHex);
    // One accent serves both appearances; only the surface differs, as it is blended from
    // different card bodies.
    const AdaptiveColor fixed{accent, accent};
    return {fixed, sourceSurface(fixed)};
}

Theme::Theme(std::shared_ptr<ColorSchemeSource> source, PaletteWindow paletteWindow, QObject* parent)
    : QObject(parent), source(std::move(source)),
      paletteWindow(paletteWindow ? std::move(paletteWindow) : PaletteWindow(&paletteWindowColor)) {
    // The parameter of the same name has been moved from and is empty by now, so the member must
    // be named through `this->`.
    if (this->source) {
        connect(this->source.get(), &ColorSchemeSource::colorSchemeChanged, this, &Theme::refresh);
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
    // Set directly and without a signal, since nothing can be connected yet.
    dark = QuillfenAppearances::resolvesDark(
        m_appearance, this->source ? this->source->colorScheme() : ColorScheme::noPreference, this->paletteWindow());
}

Theme::~Theme() = default;

Theme& Theme::shared() {
    Theme*& instance = sharedInstance();
    if (!instance) {
        instance = new Theme(ColorSchemeSource::makeDefault());
    }
    return *instance;
}

void Theme::setShared(std::unique_ptr<Theme> replacement) {
    Theme*& instance = sharedInstance();
    // References obtained from shared() before this dangle. An empty replacement clears the slot,
    // and the next shared() builds a default instance.
    delete instance;
    instance = replacement.release();
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

bool Theme::isSystemDark() const {
    return QuillfenAppearances::systemIsDark(source ? source->colorScheme() : ColorScheme::noPreference,
                                             paletteWindow());
}

void Theme::setAppearance(QuillfenAppearance value) {
    if (value == m_appearance) {
        return;
    }
    m_appearance = value;
    // Sent before refresh(), so a handler of this signal still reads the old `dark` and the old
    // colours.
    Q_EMIT appearanceChanged();
    refresh();
}

void Theme::refresh() {
    const bool now = QuillfenAppearances::resolvesDark(
        m_appearance, source ? source->colorScheme() : ColorScheme::noPreference, paletteWindow());
    if (now == dark) {
        return;
    }
    dark = now;
    Q_EMIT paletteChanged();
}

bool Theme::eventFilter(QObject* watched, QEvent* event) {
    // The palette is the fallback when the desktop states no scheme.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

QVariantMap Theme::cardColorsFor(const QString& bundleID, int clipColorTheme, const QString& accentHex,
                                 bool darkAppearance) const {
    // A number that matches no theme falls back to the default one.
    const ClipColorTheme theme = ClipColorThemes::fromRawValue(clipColorTheme).value_or(ClipColorTheme::default_);
    const CardColors colors =
        cardColors(bundleID.isEmpty() ? std::nullopt : std::optional<QString>(bundleID), theme, accentHex);
    // Resolved with the argument, not the member `dark`, so a card can be shown in either
    // appearance.
    return {{QStringLiteral("accent"), colors.accent.resolved(darkAppearance)},
            {QStringLiteral("surface"), colors.surface.resolved(darkAppearance)}};
}

QVariantList Theme::accentShades(const QString& accentHex) const {
    QVariantList out;
    for (const QColor& shade : SourceColor::shared().accentShades(accentHex)) {
        out.append(shade);
    }
    return out;
}
