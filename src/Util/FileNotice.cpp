/*
 * Writes a notice to the logs at once and queues its warning window on the event loop, so callers
 * never wait for the user. The undecodable case only builds its texts and takes the same path.
 */
#include "Util/FileNotice.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/SystemLog.h"
#include "Util/PlainTextAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

void FileNotice::tell(const QString& logLine, const QString& text, const QString& informative) {
    qWarning("Quillfen: %s", qUtf8Printable(logLine));
    if (const auto& log = Platform::services().systemLog) {
        log->write(logLine);
    }
    show(text, informative);
}

void FileNotice::show(const QString& text, const QString& informative) {
    // The cast gives null for a process without widgets, and also before the application object
    // exists; the window is then dropped.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        return;
    }
    // Files are read as the program starts, before anything can show a window.
    QTimer::singleShot(0, application, [text, informative] {
        // Has no parent or other owner: closing it deletes it. The texts are captured by value
        // because the caller's strings may be gone by now.
        auto* box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(QStringLiteral("Quillfen"));
        box->setIcon(QMessageBox::Warning);
        box->addButton(localized(QStringLiteral("OK")), QMessageBox::AcceptRole);
        // Capture and the bar go on while it is open.
        box->setWindowModality(Qt::NonModal);
        PlainTextAlert::setTexts(*box, text, informative);
        box->show();
        box->raise();
    });
}

void FileNotice::tellUndecodable(const QString& what, const std::optional<QString>& copy, const QString& text,
                                 const QString& consequence) {
    const QString kept =
        copy ? QStringLiteral("a copy is kept as %1").arg(*copy) : QStringLiteral("no copy could be kept");
    // Both arguments are filled in one pass, so a "%2" inside `what` stays as it is.
    tell(QStringLiteral("%1 does not decode; %2").arg(what, kept), text,
         copy ? localized(QStringLiteral("A copy is kept as %@.")).replace(QStringLiteral("%@"), *copy) +
                    QLatin1Char(' ') + consequence
              : consequence);
}
