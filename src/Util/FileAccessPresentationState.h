#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

// Tells the views of file clips to look again after file access has changed: they read `revision`.
// Main thread only; one instance for the whole run.
class FileAccessPresentationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    using QObject::QObject;

    static FileAccessPresentationState& shared();
    static FileAccessPresentationState* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Only grows; its value means nothing.
    int revision() const { return m_revision; }
    // Announces a change of file access, after running the refresh action.
    Q_INVOKABLE void refresh();
    // Run by refresh() before the views hear of it: the preview caches empty themselves here.
    void setRefreshAction(std::function<void()> action) { refreshAction = std::move(action); }

Q_SIGNALS:
    void revisionChanged();

private:
    int m_revision = 0;
    std::function<void()> refreshAction;
};
