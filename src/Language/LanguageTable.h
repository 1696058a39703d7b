#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The string table of the language in force, as views read it: `Language.table.string(key)`. The table is a
// property that changes with the language in force, so a binding that looks a text up through it is evaluated
// again on a live switch. A bare method call carries no dependency, and the QML compiler drops a property read
// whose value is not used, so such a binding kept the first text it showed.
class LanguageTable : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

    // Localization::shared().string(key).
    Q_INVOKABLE QString string(const QString& key) const;
};

class Language : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LanguageTable* table READ table NOTIFY tableChanged)
public:
    // Follows the shared localisation's language in force.
    explicit Language(QObject* parent = nullptr);
    static Language* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    LanguageTable* table() { return &m_table; }

Q_SIGNALS:
    void tableChanged();

private:
    LanguageTable m_table{this};
};
