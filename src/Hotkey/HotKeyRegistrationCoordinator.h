#pragma once

#include "Settings/Model/BarAIShortcut.h"

#include <QObject>
#include <functional>
#include <optional>

// Keeps one global shortcut registered. When a new combination is refused, the previous one is put
// back and the new one is retried a few times; every reload advances a generation that makes
// pending retries of older requests do nothing.
class HotKeyRegistrationCoordinator : public QObject {
    Q_OBJECT
public:
    using Handle = quint64;
    using Register = std::function<std::optional<Handle>(const BarAIShortcut&)>;
    using Unregister = std::function<void(Handle)>;
    // Runs the work on the main thread after the delay in seconds.
    using Schedule = std::function<void(double seconds, std::function<void()> work)>;

    static constexpr double retryDelay = 1.0;
    static constexpr int retryAttempts = 5;

    HotKeyRegistrationCoordinator(Register registerShortcut, Unregister unregisterShortcut, Schedule schedule,
                                  QObject* parent = nullptr);

    // True when the shortcut is registered afterwards or is not set; false when it was refused. One
    // without Command, Option or Control, or with mask bits no modifier has, is refused at once and
    // never tried.
    bool reload(const BarAIShortcut& shortcut);

    std::optional<BarAIShortcut> registeredShortcut() const { return m_registeredShortcut; }
    quint64 generation() const { return m_generation; }

private:
    void retry(const BarAIShortcut& shortcut, const std::optional<BarAIShortcut>& fallback, quint64 scheduledGeneration,
               int attemptsLeft);
    void scheduleRetry(const BarAIShortcut& shortcut, const std::optional<BarAIShortcut>& fallback, int attemptsLeft);
    void dropRegistration();
    bool tryRegister(const BarAIShortcut& shortcut);

    std::optional<BarAIShortcut> m_registeredShortcut;
    std::optional<Handle> registration;
    quint64 m_generation = 0;
    Register registerShortcut;
    Unregister unregisterShortcut;
    Schedule schedule;
};
