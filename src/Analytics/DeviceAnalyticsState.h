#pragma once

#include "Analytics/AppDiagnostic.h"
#include "Models/TimePoint.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class InfoDictionary;

// The analytics record kept on the device: the user's choice, the identifier in use, what waits for
// delivery and what has been delivered. A plain value; the coordinator owns the live copy.
struct DeviceAnalyticsState {
    enum class Choice { undecided, allowed, declined, defaultEnabled, betaEnabled };

    struct Withdrawal {
        QString requestID;
        // The analytics identifier whose data the request asks to delete.
        QString identifier;
        bool operator==(const Withdrawal&) const = default;
    };

    struct Metadata {
        QString version;
        QString build;
        QString channel;
        int osMajor = 0;
        bool isTest = false;
        bool operator==(const Metadata&) const = default;

        // The running program's facts, isTest false.
        static Metadata current(const InfoDictionary& info);
    };

    struct QueuedEvent {
        QString id;
        QString name;
        TimePoint timestamp;
        // UTC day key "yyyy-MM-dd"; kept for the once-a-day rules, never sent.
        QString day;
        std::optional<QString> flow;
        std::optional<QString> operationID;
        std::optional<QString> result;
        std::optional<Metadata> metadata;
        std::optional<AppDiagnostic> diagnostic;
        bool operator==(const QueuedEvent&) const = default;
    };

    QList<Withdrawal> pendingWithdrawals;
    std::optional<QString> lastReceiptID;
    Choice choice = Choice::undecided;
    std::optional<QString> identifier;
    bool firstDelivered = false;
    std::optional<QString> lastDeliveredDay;
    // Absent and empty differ in the stored form.
    std::optional<QList<QueuedEvent>> pendingEvents;

    bool operator==(const DeviceAnalyticsState&) const = default;

    bool isEnabled() const { return choice == Choice::allowed || choice == Choice::betaEnabled; }
    int pendingEventCount() const { return pendingEvents ? int(pendingEvents->size()) : 0; }

    // Appends each withdrawal whose identifier has none pending yet.
    void retainWithdrawals(const QList<Withdrawal>& withdrawals);
    // Declines, queueing one withdrawal for the current identifier.
    void queueWithdrawal(const QString& requestID);
    // Records an accepted withdrawal as the receipt.
    void acknowledgeWithdrawal(const QString& requestID);

    // Compact JSON; dates as seconds since 2001, absent values left out.
    QByteArray encode() const;
    // Needs pendingWithdrawals, choice and firstDelivered; any bad value rejects the whole document.
    static std::optional<DeviceAnalyticsState> decode(const QByteArray& json);

    static QString rawValue(Choice choice);
    static std::optional<Choice> choiceFromRaw(const QString& raw);
    // A fresh random identifier, lower case, without braces.
    static QString makeIdentifier();
};
