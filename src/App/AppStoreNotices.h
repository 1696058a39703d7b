#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class ClipboardStore;
class SystemLog;

// Tells the user, in a window that does not hold the program, when the history cannot be kept as
// usual: store.json could not be read (and where clips go instead), saves fail, saves work again.
// Each is said once when it starts, and noted in the system log; a quit that could not save is told too.
class AppStoreNotices : public QObject {
    Q_OBJECT
public:
    AppStoreNotices(ClipboardStore& store, SystemLog* log, QObject* parent = nullptr);
    ~AppStoreNotices() override;

    // Once the quit's save is done (the application's aboutToQuit, after the save connected
    // before): a history that could not be saved loses what was copied since the last save. The
    // window would go with the program, so it is said on standard error and in the system log.
    void quitting();

private:
    void storeFileUnreadableChanged();
    void savesFailingChanged();
    // Shows the text in `box`, made when it is closed, else changed in place.
    static void show(QPointer<QMessageBox>& box, QMessageBox::Icon icon, const QString& text,
                     const QString& informative);

    ClipboardStore& store;
    SystemLog* log;
    QPointer<QMessageBox> unreadableBox;
    QPointer<QMessageBox> savingBox;
};
