#pragma once

#include "Platform/TextRecognitionEngine.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>
#include <chrono>

// Answers from a script of results per image path and records every call. Safe to call from
// several threads at once. A path without a script fails as a missing file would.
class ScriptedTextRecognitionEngine : public TextRecognitionEngine {
public:
    struct Call {
        QString imagePath;
        QStringList languages;
        QThread* thread = nullptr;
        QThread::Priority priority = QThread::InheritPriority;
    };

    explicit ScriptedTextRecognitionEngine(QStringList supported = {QStringLiteral("en-US")});
    ~ScriptedTextRecognitionEngine() override;

    QStringList supportedLanguages() const override;
    TextRecognitionResult<QStringList> recognize(const QString& imagePath, const QStringList& languages) override;
    // Held calls return at once; they and later calls fail.
    void shutDown() override;

    void setSupportedLanguages(QStringList languages);
    void setLines(const QString& imagePath, QStringList lines);
    void setFailure(const QString& imagePath, QString message);
    // Every call sleeps this long before it answers.
    void setDelay(std::chrono::milliseconds delay);
    // Calls for a held path wait inside recognize() until the path is released.
    void hold(const QString& imagePath);
    void release(const QString& imagePath);
    void releaseAll();

    QList<Call> calls() const;
    int callCount() const;
    // Calls that have entered recognize() and not yet returned.
    int runningCount() const;

private:
    mutable QMutex mutex;
    QWaitCondition released;
    QStringList supported;
    QHash<QString, TextRecognitionResult<QStringList>> script;
    QSet<QString> held;
    QList<Call> recorded;
    std::chrono::milliseconds delay{0};
    int running = 0;
    bool stopped = false;
};
