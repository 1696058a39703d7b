#pragma once

#include "Platform/SharePicker.h"

#include <QObject>
#include <QRectF>
#include <QVariantList>
#include <functional>
#include <memory>

class FileAccessLease;
class QQuickItem;
class QWindow;

// Runs the share picker for a clip and holds the clip's file-access lease until sharing is over.
// The owner keeps the session until onFinish runs; a session dropped before that ends its lease
// without calling onFinish. Main thread only.
class FileShareSession : public QObject {
    Q_OBJECT
public:
    // Without a picker, SharePicker::make(items) makes one.
    FileShareSession(const QVariantList& items, std::shared_ptr<FileAccessLease> lease, std::function<void()> onFinish,
                     std::unique_ptr<SharePicker> picker = nullptr, QObject* parent = nullptr);
    ~FileShareSession() override;

    // Shows the picker at the centre of the view.
    void show(QQuickItem* view);
    // Shows the picker at the centre of bounds, given in the window's coordinates.
    void show(QWindow* window, const QRectF& bounds);

    bool isFinished() const { return finished; }

    void pickerDidChoose(const QString& service);
    void pickerWasDismissed();
    void serviceDidShare(const QString& service);
    void serviceDidFailToShare(const QString& service, SharePicker::Failure failure);

    // Tells the user of a failed service; by default a plain-text warning. The session finishes
    // once it returns.
    using Alert = std::function<void(const QString& message, const QString& informative)>;
    void setAlert(Alert alert) { this->alert = std::move(alert); }
    // The alert's texts for a service (its shown title) that failed.
    static QString failureMessage(const QString& serviceTitle);
    static QString failureInformative(SharePicker::Failure failure);

private:
    void finish();
    static QString serviceTitle(const QString& service);

    std::unique_ptr<SharePicker> picker;
    std::shared_ptr<FileAccessLease> lease;
    std::function<void()> onFinish;
    Alert alert;
    bool finished = false;
};
