/*
 * Swaps one registered shortcut for another through the supplied functions, falling back to the
 * old one on refusal. A reload makes the first try; timed retries then repeat the same sequence
 * until the new shortcut registers, the attempts run out or the generation changes. The handle and
 * the registered shortcut are set and cleared together.
 */
#include "Hotkey/HotKeyRegistrationCoordinator.h"

#include <QPointer>

HotKeyRegistrationCoordinator::HotKeyRegistrationCoordinator(Register registerShortcut, Unregister unregisterShortcut,
                                                             Schedule schedule, QObject* parent)
    : QObject(parent), registerShortcut(std::move(registerShortcut)), unregisterShortcut(std::move(unregisterShortcut)),
      schedule(std::move(schedule)) {}

bool HotKeyRegistrationCoordinator::reload(const BarAIShortcut& shortcut) {
    // Grabbed for the whole desktop, a key held without Command, Option or Control would be taken from
    // every application, and one with bits no modifier has could only be grabbed as another combination;
    // either is refused as it stands, and what is registered stays.
    if (shortcut.lacksHoldingModifier() || shortcut.hasUnknownModifiers()) {
        return false;
    }
    const std::optional<BarAIShortcut> previous = m_registeredShortcut;
    // Advanced even when the shortcut is unchanged or being cleared, so older retries stop. The
    // refusal above returns earlier and leaves them running.
    ++m_generation;
    if (registration) {
        if (previous == shortcut) {
            return true;
        }
        unregisterShortcut(*registration);
    }
    registration.reset();
    m_registeredShortcut.reset();
    if (!shortcut.isSet()) {
        return true;
    }
    if (tryRegister(shortcut)) {
        return true;
    }
    // If this fails too, nothing is registered for now, but the retries still carry the old
    // shortcut as fallback.
    if (previous) {
        tryRegister(*previous);
    }
    scheduleRetry(shortcut, previous, retryAttempts);
    return false;
}

void HotKeyRegistrationCoordinator::retry(const BarAIShortcut& shortcut, const std::optional<BarAIShortcut>& fallback,
                                          quint64 scheduledGeneration, int attemptsLeft) {
    if (scheduledGeneration != m_generation) {
        return;
    }
    // The fallback may be holding the registration, and there is room for only one handle, so it
    // is released before the new shortcut is tried.
    dropRegistration();
    if (tryRegister(shortcut)) {
        return;
    }
    if (fallback) {
        tryRegister(*fallback);
    }
    // Counts 5, 4, 3, 2, 1 and stops, giving up to five retries after the first try in reload.
    if (attemptsLeft - 1 >= 1) {
        scheduleRetry(shortcut, fallback, attemptsLeft - 1);
    }
}

void HotKeyRegistrationCoordinator::scheduleRetry(const BarAIShortcut& shortcut,
                                                  const std::optional<BarAIShortcut>& fallback, int attemptsLeft) {
    QPointer<HotKeyRegistrationCoordinator> self(this);
    const quint64 scheduledGeneration = m_generation;
    schedule(retryDelay, [self, shortcut, fallback, scheduledGeneration, attemptsLeft] {
        if (self) {
            self->retry(shortcut, fallback, scheduledGeneration, attemptsLeft);
        }
    });
}

void HotKeyRegistrationCoordinator::dropRegistration() {
    if (registration) {
        unregisterShortcut(*registration);
    }
    registration.reset();
    m_registeredShortcut.reset();
}

bool HotKeyRegistrationCoordinator::tryRegister(const BarAIShortcut& shortcut) {
    const std::optional<Handle> handle = registerShortcut(shortcut);
    if (!handle) {
        return false;
    }
    registration = handle;
    m_registeredShortcut = shortcut;
    return true;
}
