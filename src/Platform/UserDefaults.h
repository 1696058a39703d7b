#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// Persistent key-value settings with registered defaults. Readers fall back to the registered
// default when nothing is stored; typed readers return a neutral value (0, false, empty) when the
// stored value is absent or of another kind.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value, else the registered default, else an invalid QVariant.
    virtual QVariant value(const QString& key) const = 0;
    // True when a value is stored under the key (registered defaults do not count).
    virtual bool hasStoredValue(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual void registerDefaults(const QVariantMap& defaults) = 0;
    // Writes pending changes; true when they reached the disk (or there is nothing to write).
    virtual bool synchronize() { return true; }
    // False when the stored values could not be read at all (their file is not a regular file):
    // readers get the registered defaults meanwhile, which are not the user's values.
    virtual bool storedValuesReadable() const { return true; }
    // Where the values are kept, to name it to the user; empty when they live in memory.
    virtual QString location() const { return {}; }
    // Told the path of each file found in the way of saving (the values' file or its lock is not a
    // regular file, or is far larger than one; saves wait while it is there), once each, those found
    // before it was set included. Already logged: the handler is for the user.
    using SaveRefused = std::function<void(const QString& path, bool tooLarge)>;
    virtual void setSaveRefusedHandler(SaveRefused handler) { (void)handler; }

    bool contains(const QString& key) const { return value(key).isValid(); }
    std::optional<int> integer(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // The bytes of a document (JSON) stored under the key; none when nothing is stored there. A value
    // of another kind (text written by hand) gives its text: it is a document that does not decode,
    // never an absent one.
    std::optional<QByteArray> document(const QString& key) const;
    // Copies the document under the key, byte for byte, into "<key>.unreadable-<UTC time>.json" beside
    // the values' file, so that a document that does not decode outlives the value that replaces it;
    // a copy made earlier of the same bytes is used again. The copy's path; none when nothing is
    // stored, the values live in memory, or the copy could not be written.
    std::optional<QString> keepDocumentAside(const QString& key) const;

    int integerOr(const QString& key, int fallback) const { return integer(key).value_or(fallback); }
    bool booleanOr(const QString& key, bool fallback) const { return boolean(key).value_or(fallback); }
    double doubleOr(const QString& key, double fallback) const { return doubleValue(key).value_or(fallback); }

    // Defaults kept in memory only, gone when the process ends.
    static std::shared_ptr<UserDefaults> makeInMemory();
};
