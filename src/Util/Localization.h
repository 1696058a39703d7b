#pragma once

#include <QObject>
#include <QString>

// Interface texts, looked up by their English wording in the resolved language's table.
class Localization : public QObject {
    Q_OBJECT
public:
    static Localization& shared();

    QString string(const QString& key) const;

private:
    Localization() = default;
};

// Shorthand for Localization::shared().string(key).
QString localized(const QString& key);
