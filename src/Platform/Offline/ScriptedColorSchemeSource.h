/*
 * Holds one colour scheme value and signals when it changes.
 */
#pragma once

#include "Platform/ColorSchemeSource.h"

// A colour scheme that tests set.
class ScriptedColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit ScriptedColorSchemeSource(ColorScheme initial = ColorScheme::noPreference, QObject* parent = nullptr)
        : ColorSchemeSource(parent), scheme(initial) {}

    ColorScheme colorScheme() const override { return scheme; }

    void setColorScheme(ColorScheme value) {
        // Setting the present value again emits nothing.
        if (value == scheme) {
            return;
        }
        // Stored before the signal, so a directly connected slot that calls colorScheme() reads
        // the new value.
        scheme = value;
        Q_EMIT colorSchemeChanged();
    }

private:
    ColorScheme scheme;
};
