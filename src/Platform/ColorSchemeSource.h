#pragma once

#include <QObject>
#include <memory>

// The desktop's light or dark preference. The raw values are the desktop portal's.
enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

// Where the system's colour scheme comes from. Reports the desktop's answer as it is; deciding what
// "no preference" means is the caller's.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorSchemeSource() override = default;

    virtual ColorScheme colorScheme() const = 0;

    // The desktop portal's setting on the xcb platform, otherwise a source without preference.
    static std::shared_ptr<ColorSchemeSource> makeDefault();

Q_SIGNALS:
    void colorSchemeChanged();
};
