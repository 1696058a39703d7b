/*
 * Carries one share from showing the picker to its end. The constructor connects the picker's
 * signals to the handlers; dismissal, success and failure all lead to finish(), while a choice
 * leaves the session open. finish() ends the lease first and then runs the owner's callback, and
 * the destructor ends a lease that is still held.
 */
#include "Util/FileShareSession.h"

#include "Language/Localization.h"
#include "Util/FileAccessLease.h"
#include "Util/PlainTextAlert.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>

// The parameters hide the members of the same name and have been moved from when the body runs, so
// the connections go through this->picker.
FileShareSession::FileShareSession(const QVariantList& items, std::shared_ptr<FileAccessLease> lease,
                                   std::function<void()> onFinish, std::unique_ptr<SharePicker> picker, QObject* parent)
    : QObject(parent), picker(picker ? std::move(picker) : SharePicker::make(items)), lease(std::move(lease)),
      onFinish(std::move(onFinish)) {
    connect(this->picker.get(), &SharePicker::dismissed, this, &FileShareSession::pickerWasDismissed);
    connect(this->picker.get(), &SharePicker::didChoose, this, &FileShareSession::pickerDidChoose);
    connect(this->picker.get(), &SharePicker::didShare, this, &FileShareSession::serviceDidShare);
    connect(this->picker.get(), &SharePicker::didFailToShare, this, &FileShareSession::serviceDidFailToShare);
}

// After finish() the lease is null, so it is not ended a second time here.
FileShareSession::~FileShareSession() {
    if (lease) {
        lease->end();
    }
    // The owner may drop the session from inside one of the picker's signals.
    if (picker) {
        // Disconnected first, so that no later signal calls into the destroyed session; deletion
        // waits for the event loop because the picker may still be emitting.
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
    QHash<QString, QString> titles;
    for (const char* service : {SharePicker::openService, SharePicker::emailService, SharePicker::noService}) {
        titles.insert(QString::fromLatin1(service), serviceTitle(QString::fromLatin1(service)));
    }
    picker->setServiceTitles(titles);
    // A rectangle of one pixel marks the spot: bounds of 101 by 40 at the origin have their centre
    // at (50.5, 20), which gives (50, 20).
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

void FileShareSession::serviceDidFailToShare(const QString& service, SharePicker::Failure failure) {
    // A failure reported after the session has ended shows no alert.
    if (finished) {
        return;
    }
    // Told while the session still holds the bar up, so the alert has the bar behind it.
    const QString message = failureMessage(serviceTitle(service));
    const QString informative = failureInformative(failure);
    if (alert) {
        alert(message, informative);
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillfen"), QString());
        PlainTextAlert::setTexts(box, message, informative);
        box.exec();
    }
    finish();
}

QString FileShareSession::serviceTitle(const QString& service) {
    if (service == QLatin1String(SharePicker::openService)) {
        return localized(QStringLiteral("Open"));
    }
    if (service == QLatin1String(SharePicker::emailService)) {
        return localized(QStringLiteral("Email"));
    }
    if (service == QLatin1String(SharePicker::noService)) {
        return localized(QStringLiteral("No Sharing Service Available"));
    }
    // A name that is none of the three is shown as it came.
    return service;
}

QString FileShareSession::failureMessage(const QString& serviceTitle) {
    return localized(QStringLiteral("Sharing with “%@” Failed")).replace(QLatin1String("%@"), serviceTitle);
}

QString FileShareSession::failureInformative(SharePicker::Failure failure) {
    switch (failure) {
    case SharePicker::Failure::notStarted:
        return localized(QStringLiteral("The desktop tool it needs could not be started."));
    case SharePicker::Failure::noApplication:
        return localized(
            QStringLiteral("No application on this computer is set up for it. Set one up, then try again."));
    case SharePicker::Failure::failed:
        // Leaves the switch for the general text below.
        break;
    }
    return localized(QStringLiteral("The application it uses reported a failure."));
}

// May run more than once, as when a dismissal follows a failure: each exchange empties its member,
// so the lease ends and the callback runs a single time. The callback is called from a local copy
// and nothing touches the session after it, so the owner may drop the session inside it.
void FileShareSession::finish() {
    finished = true;
    if (const std::shared_ptr<FileAccessLease> held = std::exchange(lease, nullptr)) {
        held->end();
    }
    if (const std::function<void()> completion = std::exchange(onFinish, nullptr)) {
        completion();
    }
}
