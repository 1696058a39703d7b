#pragma once

#include <QVariantMap>

// The application's information dictionary (a JSON resource compiled into the binary).
class InfoDictionary {
public:
    virtual ~InfoDictionary() = default;
    virtual QVariantMap dictionary() const = 0;
    QVariant value(const QString& key) const { return dictionary().value(key); }
};
