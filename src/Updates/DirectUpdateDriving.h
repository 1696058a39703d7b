#pragma once

#include <QNetworkReply>
#include <functional>
#include <optional>

// A failure of the updater: a code of its own and, for transfer failures, the network error under it.
struct UpdaterError {
    enum Code : int {
        configuration = 1,
        feedUnreadable = 1000,
        noUpdate = 1001,
        feedRefused = 1002,
        archiveNotSaved = 2000,
        // The feed offers a newer release only at a plain-http address away from this machine.
        archiveAddressInsecure = 3000,
        feedSignatureInvalid = 3001,
        archiveSignatureInvalid = 3002,
        declined = 4007,
        transfer = 5000,
    };

    int code = 0;
    std::optional<QNetworkReply::NetworkError> underlying;
};

// What the update settings need of the updater.
class DirectUpdateDriving {
public:
    virtual ~DirectUpdateDriving() = default;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual bool automaticDownloads() const = 0;
    virtual void setAutomaticDownloads(bool on) = 0;
    // Called on the main thread after any of the three values above changed.
    std::function<void()> stateDidChange;
    virtual std::optional<UpdaterError> start() = 0;
    // A check the user asked for, with its dialogs.
    virtual void checkForUpdates() = 0;
};
