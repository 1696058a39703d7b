/*
 * Converts the analytics state to and from compact JSON and carries out the steps of a withdrawal
 * on it. encode and decode mirror each other through paired helpers, so a field added on one side
 * needs its counterpart on the other. Decoding is all or nothing: one malformed entry or a known
 * field of the wrong type rejects the document, and the caller never gets a partial state. For a
 * withdrawal, the current identifier becomes a pending entry that stays until its request is
 * acknowledged.
 */
#include "Analytics/DeviceAnalyticsState.h"

#include "Platform/InfoDictionary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// Serves both directions, and the texts are the stored format: changing one makes files that hold
// the old text undecodable. An enum value without a row would be written as an empty string, which
// decode then rejects.
constexpr std::array<std::pair<DeviceAnalyticsState::Choice, const char*>, 5> choices{{
    {DeviceAnalyticsState::Choice::undecided, "undecided"},
    {DeviceAnalyticsState::Choice::allowed, "allowed"},
    {DeviceAnalyticsState::Choice::declined, "declined"},
    {DeviceAnalyticsState::Choice::defaultEnabled, "defaultEnabled"},
    {DeviceAnalyticsState::Choice::betaEnabled, "betaEnabled"},
}};

// An empty optional leaves the key out. Writing null instead would make readOptional reject the
// file.
void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value) {
        object.insert(key, *value);
    }
}

// A present key must hold a string; absent gives none.
bool readOptional(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    // A missing key reads as undefined, which differs from an explicit null; null is neither
    // undefined nor a string and therefore fails.
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

// The key is required here, though an empty string is accepted. The output is written only on
// success.
bool readString(const QJsonObject& object, const QString& key, QString& out) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

QJsonObject metadataJson(const DeviceAnalyticsState::Metadata& metadata) {
    return {{QStringLiteral("version"), metadata.version},
            {QStringLiteral("build"), metadata.build},
            {QStringLiteral("channel"), metadata.channel},
            {QStringLiteral("osMajor"), metadata.osMajor},
            {QStringLiteral("isTest"), metadata.isTest}};
}

// All five fields must be present with the right type; one bad field discards the whole metadata.
std::optional<DeviceAnalyticsState::Metadata> metadataFrom(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    DeviceAnalyticsState::Metadata metadata;
    const QJsonValue osMajor = object.value(QStringLiteral("osMajor"));
    const QJsonValue isTest = object.value(QStringLiteral("isTest"));
    // toInt() gives 0 for a number that is not whole or does not fit. So 12 equals its conversion
    // and passes, while 12.5 is compared with 0 and fails; a real 0 passes.
    if (!readString(object, QStringLiteral("version"), metadata.version) ||
        !readString(object, QStringLiteral("build"), metadata.build) ||
        !readString(object, QStringLiteral("channel"), metadata.channel) || !osMajor.isDouble() ||
        osMajor.toDouble() != double(osMajor.toInt()) || !isTest.isBool()) {
        return std::nullopt;
    }
    metadata.osMajor = osMajor.toInt();
    metadata.isTest = isTest.toBool();
    return metadata;
}

// The timestamp is stored as its raw number of seconds, so no time zone or text format is involved
// in reading it back.
QJsonObject eventJson(const DeviceAnalyticsState::QueuedEvent& event) {
    QJsonObject object{{QStringLiteral("id"), event.id},
                       {QStringLiteral("name"), event.name},
                       {QStringLiteral("timestamp"), event.timestamp.secondsSinceReferenceDate},
                       {QStringLiteral("day"), event.day}};
    putOptional(object, QStringLiteral("flow"), event.flow);
    putOptional(object, QStringLiteral("operationID"), event.operationID);
    putOptional(object, QStringLiteral("result"), event.result);
    if (event.metadata) {
        object.insert(QStringLiteral("metadata"), metadataJson(*event.metadata));
    }
    if (event.diagnostic) {
        object.insert(QStringLiteral("diagnostic"), event.diagnostic->toJson());
    }
    return object;
}

// Identifier, name, day and timestamp are required and the rest may be missing. Unknown keys are
// ignored.
std::optional<DeviceAnalyticsState::QueuedEvent> eventFrom(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    DeviceAnalyticsState::QueuedEvent event;
    const QJsonValue timestamp = object.value(QStringLiteral("timestamp"));
    if (!readString(object, QStringLiteral("id"), event.id) ||
        !readString(object, QStringLiteral("name"), event.name) ||
        !readString(object, QStringLiteral("day"), event.day) || !timestamp.isDouble() ||
        !readOptional(object, QStringLiteral("flow"), event.flow) ||
        !readOptional(object, QStringLiteral("operationID"), event.operationID) ||
        !readOptional(object, QStringLiteral("result"), event.result)) {
        return std::nullopt;
    }
    event.timestamp.secondsSinceReferenceDate = timestamp.toDouble();
    // Missing metadata is allowed, and capture then substitutes unknown values. Metadata that is
    // present but malformed rejects the event instead of passing as missing.
    if (const QJsonValue metadata = object.value(QStringLiteral("metadata")); !metadata.isUndefined()) {
        event.metadata = metadataFrom(metadata);
        if (!event.metadata) {
            return std::nullopt;
        }
    }
    // Follows the same rule: absent is fine, while a value that fromJson cannot turn into a
    // diagnostic rejects the event.
    if (const QJsonValue diagnostic = object.value(QStringLiteral("diagnostic")); !diagnostic.isUndefined()) {
        event.diagnostic = AppDiagnostic::fromJson(diagnostic);
        if (!event.diagnostic) {
            return std::nullopt;
        }
    }
    return event;
}

} // namespace

// A value outside the table gives a null string.
QString DeviceAnalyticsState::rawValue(Choice choice) {
    for (const auto& [candidate, raw] : choices) {
        if (candidate == choice) {
            return QString::fromLatin1(raw);
        }
    }
    return {};
}

// The match is exact and case-sensitive; an unknown text gives no choice, and the caller decides
// what that means.
std::optional<DeviceAnalyticsState::Choice> DeviceAnalyticsState::choiceFromRaw(const QString& raw) {
    for (const auto& [candidate, text] : choices) {
        if (raw == QLatin1String(text)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Gives a random UUID in lower case with hyphens and no braces, 36 characters long. Events,
// operations and the device identifier all use this form.
QString DeviceAnalyticsState::makeIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Keeps one entry per identifier, and the earlier one wins with its request ID. With r1 for A
// pending, adding r2 for A and r3 for B leaves r1 for A and r3 for B. Entries added here are
// checked as well, so duplicates within the argument collapse too.
void DeviceAnalyticsState::retainWithdrawals(const QList<Withdrawal>& withdrawals) {
    for (const Withdrawal& withdrawal : withdrawals) {
        const bool known =
            std::any_of(pendingWithdrawals.cbegin(), pendingWithdrawals.cend(),
                        [&](const Withdrawal& pending) { return pending.identifier == withdrawal.identifier; });
        if (!known) {
            pendingWithdrawals.append(withdrawal);
        }
    }
}

// Without an identifier there is nothing to withdraw and only the choice and history change. An
// empty request ID queues no entry either, yet the identifier is still dropped. Queued events are
// left alone here; the coordinator's withdraw empties them.
void DeviceAnalyticsState::queueWithdrawal(const QString& requestID) {
    if (identifier && !requestID.isEmpty()) {
        retainWithdrawals({Withdrawal{requestID, *identifier}});
    }
    // Must come after the entry above, which copies the identifier.
    identifier.reset();
    choice = Choice::declined;
    // Delivery history belongs to the identifier just dropped, so a later one starts afresh.
    firstDelivered = false;
    lastDeliveredDay.reset();
}

// A request ID that is not pending, for example one acknowledged before, changes nothing and keeps
// the last receipt.
void DeviceAnalyticsState::acknowledgeWithdrawal(const QString& requestID) {
    const auto pending = [&](const Withdrawal& withdrawal) { return withdrawal.requestID == requestID; };
    if (std::none_of(pendingWithdrawals.cbegin(), pendingWithdrawals.cend(), pending)) {
        return;
    }
    lastReceiptID = requestID;
    pendingWithdrawals.removeIf(pending);
}

// The first three keys are written every time and decode requires them; the optional ones appear
// only when set.
QByteArray DeviceAnalyticsState::encode() const {
    QJsonArray withdrawals;
    for (const Withdrawal& withdrawal : pendingWithdrawals) {
        withdrawals.append(QJsonObject{{QStringLiteral("requestID"), withdrawal.requestID},
                                       {QStringLiteral("identifier"), withdrawal.identifier}});
    }
    QJsonObject object{{QStringLiteral("pendingWithdrawals"), withdrawals},
                       {QStringLiteral("choice"), rawValue(choice)},
                       {QStringLiteral("firstDelivered"), firstDelivered}};
    putOptional(object, QStringLiteral("lastReceiptID"), lastReceiptID);
    putOptional(object, QStringLiteral("identifier"), identifier);
    putOptional(object, QStringLiteral("lastDeliveredDay"), lastDeliveredDay);
    // No list and an empty list stay distinct: the first omits the key, the second writes an empty
    // array, and decode restores each as it was.
    if (pendingEvents) {
        QJsonArray events;
        for (const QueuedEvent& event : *pendingEvents) {
            events.append(eventJson(event));
        }
        object.insert(QStringLiteral("pendingEvents"), events);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives no state for empty or invalid JSON and for a document whose top level is not an object.
std::optional<DeviceAnalyticsState> DeviceAnalyticsState::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    DeviceAnalyticsState state;
    const QJsonValue withdrawals = object.value(QStringLiteral("pendingWithdrawals"));
    const QJsonValue choice = object.value(QStringLiteral("choice"));
    const QJsonValue firstDelivered = object.value(QStringLiteral("firstDelivered"));
    // A missing key fails these type tests too, so no default is assumed for any of the three.
    if (!withdrawals.isArray() || !choice.isString() || !firstDelivered.isBool()) {
        return std::nullopt;
    }
    for (const QJsonValue& item : withdrawals.toArray()) {
        Withdrawal withdrawal;
        if (!item.isObject() || !readString(item.toObject(), QStringLiteral("requestID"), withdrawal.requestID) ||
            !readString(item.toObject(), QStringLiteral("identifier"), withdrawal.identifier)) {
            return std::nullopt;
        }
        state.pendingWithdrawals.append(withdrawal);
    }
    const auto knownChoice = choiceFromRaw(choice.toString());
    // An unknown choice is an error and not read as undecided, because enableBetaDefault would
    // switch an undecided state on.
    if (!knownChoice) {
        return std::nullopt;
    }
    state.choice = *knownChoice;
    state.firstDelivered = firstDelivered.toBool();
    if (!readOptional(object, QStringLiteral("lastReceiptID"), state.lastReceiptID) ||
        !readOptional(object, QStringLiteral("identifier"), state.identifier) ||
        !readOptional(object, QStringLiteral("lastDeliveredDay"), state.lastDeliveredDay)) {
        return std::nullopt;
    }
    if (const QJsonValue events = object.value(QStringLiteral("pendingEvents")); !events.isUndefined()) {
        if (!events.isArray()) {
            return std::nullopt;
        }
        // Filled separately and assigned after the loop, so one bad event rejects the document and
        // none is skipped silently.
        QList<QueuedEvent> list;
        for (const QJsonValue& item : events.toArray()) {
            const auto event = eventFrom(item);
            if (!event) {
                return std::nullopt;
            }
            list.append(*event);
        }
        state.pendingEvents = list;
    }
    return state;
}

DeviceAnalyticsState::Metadata DeviceAnalyticsState::Metadata::current(const InfoDictionary& info) {
    const auto text = [&](const char* key) {
        const QVariant value = info.value(QString::fromLatin1(key));
        // A missing or non-string entry becomes unknown, so both version fields always hold a
        // string that metadataFrom can read back.
        return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("unknown");
    };
    Metadata metadata;
    metadata.version = text("CFBundleShortVersionString");
    metadata.build = text("CFBundleVersion");
    metadata.channel = QStringLiteral("direct");
    // The distribution's major release ("12" of Debian 12.5); nothing else about the machine.
    metadata.osMajor = QSysInfo::productVersion().section(QLatin1Char('.'), 0, 0).toInt();
    // The coordinator's constructor can still turn this on for its own copy through its isTest
    // argument.
    metadata.isTest = false;
    return metadata;
}
