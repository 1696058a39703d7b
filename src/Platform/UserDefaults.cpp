/*
 * Builds the typed readers on top of the virtual value(), which may answer with a native type or
 * with text. Each reader checks the kind it received and returns an empty optional when the value
 * is absent or does not convert, leaving the fallback to the caller. Documents work differently:
 * they are read only from stored values, keep whatever text is there, and can be copied beside the
 * settings file.
 */
#include "Platform/UserDefaults.h"

#include "Platform/LocalFiles.h"
#include "Platform/Offline/MemoryUserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>

// Values stored in INI files come back as strings, so the typed readers convert strictly from
// text as well as from native types.

std::optional<int> UserDefaults::integer(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The range check must come before the cast, which is undefined for a double outside int's
        // range. NaN passes both comparisons, so d != d catches it.
        if (d < static_cast<double>(INT_MIN) || d > static_cast<double>(INT_MAX) || d != d) {
            return std::nullopt;
        }
        // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(d);
    }
    default: {
        // Through double, so that values beyond int's range are refused instead of wrapped.
        const double d = v.toString().trimmed().toDouble(&ok);
        // The text "3000000000" parses as a number but lies above INT_MAX, so it gives nothing.
        if (!ok || d < static_cast<double>(INT_MIN) || d > static_cast<double>(INT_MAX)) {
            return std::nullopt;
        }
        return static_cast<int>(d);
    }
    }
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return d;
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    // Case and surrounding blanks do not matter, so " Yes " is true. Other text must be a number,
    // where anything but zero is true: "2" is true, "0.0" is false and "on" gives nothing.
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("no")) {
        return false;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok) {
        return d != 0;
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    // Only single values have a text form here; lists and byte arrays are refused, not flattened.
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return v.toString();
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QStringList) {
        return v.toStringList();
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& item : v.toList()) {
            // One item that is not a string rejects the whole list, so a caller never gets a
            // shortened one.
            if (item.typeId() != QMetaType::QString) {
                return std::nullopt;
            }
            out.append(item.toString());
        }
        return out;
    }
    // INI files store a one-element list as a plain string.
    if (v.typeId() == QMetaType::QString) {
        return QStringList{v.toString()};
    }
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

std::optional<QByteArray> UserDefaults::document(const QString& key) const {
    // value() would fall back to a registered default, which must not pass for a document the user
    // stored.
    if (!hasStoredValue(key)) {
        return std::nullopt;
    }
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::QStringList:
        // What an INI file gives for a line of text with commas in it.
        return v.toStringList().join(QStringLiteral(", ")).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

std::optional<QString> UserDefaults::keepDocumentAside(const QString& key) const {
    const QString file = location();
    const std::optional<QByteArray> bytes = document(key);
    if (file.isEmpty() || !bytes) {
        return std::nullopt;
    }
    QString name = key;
    // A slash in the key would otherwise name a subfolder: "a/b" becomes "a_b.json" beside the
    // values' file.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return LocalFiles::copyAside(QFileInfo(file).dir().filePath(name + QStringLiteral(".json")),
                                 QStringLiteral("unreadable"), *bytes);
}

// Each call returns a separate, independent store.
std::shared_ptr<UserDefaults> UserDefaults::makeInMemory() {
    return std::make_shared<MemoryUserDefaults>();
}
