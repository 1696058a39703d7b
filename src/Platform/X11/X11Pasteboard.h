#pragma once

#include "Pasteboard.h"

#include <QPointer>

class QClipboard;

// The CLIPBOARD selection through QClipboard, and PRIMARY for writing only. The change count advances on every change
// Qt reports: another client taking the selection and each of the program's own writes (counted before write()
// returns). Plain text offered as "text/plain", "UTF8_STRING" and the like is listed and read as plainTextType; the
// selection protocol's own targets (TARGETS, TIMESTAMP, …) are left out. Without a GUI application the pasteboard is
// empty and refuses writes.
class X11Pasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(QObject* parent = nullptr);

    int changeCount() const override { return count; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& mimeType) const override;
    bool write(const QList<Representation>& forms) override;
    bool writePrimarySelection(const QList<Representation>& forms) override;

private:
    QPointer<QClipboard> clipboard;
    int count = 0;
};
