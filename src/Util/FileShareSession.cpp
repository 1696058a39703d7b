#include "Util/FileShareSession.h"

#include "Language/Localization.h"
#include "Util/FileAccessLease.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>

FileShareSession::FileShareSession(const QVariantList& items, std::shared_ptr<FileAccessLease> lease,
                                   std::function<void()> onFinish, std::unique_ptr<SharePicker> picker, QObject* parent)
    : QObject(parent), picker(picker ? std::move(picker) : SharePicker::make(items)), lease(std::move(lease)),
      onFinish(std::move(onFinish)) {
    connect(this->picker.get(), &SharePicker::dismissed, this, &FileShareSession::pickerWasDismissed);
    connect(this->picker.get(), &SharePicker::didChoose, this, &FileShareSession::pickerDidChoose);
    connect(this->picker.get(), &SharePicker::didShare, this, &FileShareSession::serviceDidShare);
    connect(this->picker.get(), &SharePicker::didFailToShare, this, &FileShareSession::serviceDidFailToShare);
}

FileShareSession::~FileShareSession() {
    if (lease) {
        lease->end();
    }
    // The owner may drop the session from inside one of the picker's signals.
    if (picker) {
        picker->disconnect(this);
        picker.release()->deleteLater();
    }
}

void FileShareSession::show(QQuickItem* view) {
    if (!view) {
        return;
    }
    show(view->window(), view->mapRectToScene(view->boundingRect()));
}

void FileShareSession::show(QWindow* window, const QRectF& bounds) {
    const QPointF centre = bounds.center();
    picker->setServiceTitles(
        {{QString::fromLatin1(SharePicker::openService), localized(QStringLiteral("Open"))},
         {QString::fromLatin1(SharePicker::emailService), localized(QStringLiteral("Email"))},
         {QString::fromLatin1(SharePicker::noService), localized(QStringLiteral("No Sharing Service Available"))}});
    picker->show(window, QRect(qFloor(centre.x()), qFloor(centre.y()), 1, 1));
}

void FileShareSession::pickerDidChoose(const QString&) {
    // The chosen service reports the outcome.
}

void FileShareSession::pickerWasDismissed() {
    finish();
}

void FileShareSession::serviceDidShare(const QString&) {
    finish();
}

void FileShareSession::serviceDidFailToShare(const QString&, const QString&) {
    // A failed service ends the session without a message.
    finish();
}

void FileShareSession::finish() {
    finished = true;
    if (const std::shared_ptr<FileAccessLease> held = std::exchange(lease, nullptr)) {
        held->end();
    }
    if (const std::function<void()> completion = std::exchange(onFinish, nullptr)) {
        completion();
    }
}
