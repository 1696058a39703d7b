#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// One language's "Localizable" string table: a flat JSON object from English key to text. A bundle made without a
// path, or over a file that is missing or does not decode, holds no entries.
class LanguageBundle {
public:
    LanguageBundle() = default;
    explicit LanguageBundle(const QString& tablePath);

    // The text for `key`; an empty text is a valid translation, none means the table lacks the key.
    std::optional<QString> string(const QString& key) const;
    bool hasTable() const { return table != nullptr; }

private:
    using Table = QHash<QString, QString>;
    static std::shared_ptr<const Table> load(const QString& path);

    std::shared_ptr<const Table> table;
};
