#pragma once

#include <QObject>
#include <QString>

// One running copy of the program per user and display. The first launch claims the channel and
// hears later launches; a later launch finds it claimed, hands its request over and ends.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process is the running copy.
        claimed,
        // The running copy took the request; this process has nothing more to do.
        handedOver,
        // Another copy holds the channel but did not answer in time.
        unanswered,
        // No channel could be set up; this process runs on its own.
        unavailable,
    };

    using QObject::QObject;
    ~InstanceChannel() override = default;

    // Claims the channel, or asks the copy that holds it to reopen. Copies of different `scope`s
    // (the demonstration runs on its own store) never meet.
    virtual Claim claim(const QString& scope) = 0;
    // Gives the channel up, so that a later launch becomes the running copy.
    virtual void release() = 0;

Q_SIGNALS:
    // A later launch asked this copy to reopen.
    void reopenRequested();
};
