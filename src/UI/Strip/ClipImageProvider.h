#pragma once

#include "Models/ClipItem.h"

#include <QIcon>
#include <QQuickAsyncImageProvider>
#include <QUrl>

class QQmlEngine;

// Pictures of clips for QML, at image://clip/<UUID>?part=…: "preview" (the downsampled image of an
// image clip or image file), "fileIcon" (the icon of a file clip's first file) and "sourceIcon"
// (the icon of the application the clip came from). The clip is looked up in the shared store on
// the main thread; decoding runs on the thread pool. The URLs carry what changes the picture, so a
// changed image or renewed file access gets a new URL and never a stale cached one.
class ClipImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr QLatin1StringView providerID{"clip"};

    // Registers a new provider on the engine, which owns it.
    static void install(QQmlEngine& engine);

    // Ends every request still waiting for its picture with an error, as when the program ends: the
    // loader thread can then let go of them. Main thread only.
    static void finishAll();

    // Whether an icon gives the "fileIcon" part a picture: an icon of a name the desktop's theme
    // lacks is not null, yet draws nothing. Only such icons get a URL, so no request is bound to fail.
    static bool drawsIcon(const QIcon& icon);

    static QUrl previewURL(const ClipItem& item, int accessRevision);
    static QUrl fileIconURL(const ClipItem& item, int accessRevision);
    static QUrl sourceIconURL(const ClipItem& item);

    // Called on the image loader's thread; the work itself runs on the main thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};
