/*
 * Turns the clipboard store's trouble signals into message boxes and log lines. An unreadable
 * history file has one box; failing and recovered saves share another, so the newer state replaces
 * the older text. The boxes are not modal and delete themselves when closed, and the QPointers
 * holding them then become null, which tells show to make a new one. The log is optional and is
 * tested before each write.
 */
#include "App/AppStoreNotices.h"

#include "Language/Localization.h"
#include "Platform/SystemLog.h"
#include "Store/ClipboardStore.h"
#include "UI/Windows/WindowsAboveBar.h"
#include "Util/PlainTextAlert.h"

#include <QCoreApplication>

AppStoreNotices::AppStoreNotices(ClipboardStore& store, SystemLog* log, QObject* parent)
    : QObject(parent), store(store), log(log) {
    // Connected before the direct call below, so a change is heard from here on and the state that
    // already exists is picked up once.
    connect(&store, &ClipboardStore::storeFileUnreadableChanged, this, &AppStoreNotices::storeFileUnreadableChanged);
    connect(&store, &ClipboardStore::savesFailingChanged, this, &AppStoreNotices::savesFailingChanged);
    // Without an application object there is no quit signal to follow, and quitting has to be
    // called directly.
    if (auto* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &AppStoreNotices::quitting);
    }
    // The store read its file before anyone listened.
    storeFileUnreadableChanged();
}

void AppStoreNotices::quitting() {
    // Nothing is lost when the last saves worked, so an ordinary quit stays silent.
    if (!store.savesFailing()) {
        return;
    }
    const QString line = QStringLiteral("Quitting without saving the clipboard history in %1 (the disk may be full): "
                                        "clips copied since the last save are lost")
                             .arg(store.baseDir());
    // Written whether or not there is a system log, so the loss is reported even when log is null.
    qWarning("Quillfen: %s", qUtf8Printable(line));
    if (log) {
        log->write(line);
    }
}

AppStoreNotices::~AppStoreNotices() {
    // The boxes have no parent, so Qt does not delete them with this object. One that was closed
    // has already deleted itself and left its pointer null, and deleting null does nothing.
    delete unreadableBox;
    delete savingBox;
}

void AppStoreNotices::storeFileUnreadableChanged() {
    // The signal can also mean that the file is readable again, and the constructor calls this in
    // either state; only the unreadable state is announced.
    if (!store.storeFileUnreadable()) {
        return;
    }
    const QString side = store.unsavedSnapshotURL();
    if (log) {
        log->write(QStringLiteral("%1 could not be read and is left as it is; new clips are kept in %2")
                       .arg(store.storeURL(), side));
    }
    const QString where =
        localized(QStringLiteral("The file is left as it is: %@")).replace(QStringLiteral("%@"), store.storeURL());
    const QString kept =
        localized(QStringLiteral("Clips you copy from now on are kept in %@ until the history can be read again."))
            .replace(QStringLiteral("%@"), side);
    show(unreadableBox, QMessageBox::Warning,
         localized(QStringLiteral("Quillfen could not read your clipboard history.")),
         where + QStringLiteral("\n\n") + kept);
}

void AppStoreNotices::savesFailingChanged() {
    if (store.savesFailing()) {
        if (log) {
            log->write(QStringLiteral("The clipboard history could not be saved in %1").arg(store.baseDir()));
        }
        // Uses the same box as the recovery message below. If the warning is still open when
        // saving works again, its icon and text change in place, so two contradictory windows
        // never stand side by side.
        show(savingBox, QMessageBox::Warning,
             localized(QStringLiteral("Quillfen could not save your clipboard history.")),
             localized(QStringLiteral("The disk may be full. Your clips stay in memory and are saved with the next "
                                      "change that can be written; Quillfen tells you when saving works again.")));
        return;
    }
    if (log) {
        log->write(QStringLiteral("The clipboard history is saved again in %1").arg(store.baseDir()));
    }
    show(savingBox, QMessageBox::Information,
         localized(QStringLiteral("Quillfen is saving your clipboard history again.")),
         localized(QStringLiteral("The clips kept in memory meanwhile are on the disk now.")));
}

void AppStoreNotices::show(QPointer<QMessageBox>& box, QMessageBox::Icon icon, const QString& text,
                           const QString& informative) {
    if (!box) {
        box = new QMessageBox;
        // Closing deletes the box, which clears the caller's QPointer; the test above relies on
        // this.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(QStringLiteral("Quillfen"));
        box->addButton(localized(QStringLiteral("OK")), QMessageBox::AcceptRole);
        // Capture and the bar go on while it is open.
        box->setWindowModality(Qt::NonModal);
    }
    box->setIcon(icon);
    PlainTextAlert::setTexts(*box, text, informative);
    // Read before show, since afterwards the box would count as visible in every case. A new box
    // gives false and skips the extra step; one that was already open gives true.
    const bool shown = box->isVisible();
    box->show();
    if (WindowsAboveBar* above = WindowsAboveBar::installed(); above && shown) {
        // Told again while it was open: the bar may have come up over it meanwhile.
        above->bringAbove(box->windowHandle());
    }
    box->raise();
}
