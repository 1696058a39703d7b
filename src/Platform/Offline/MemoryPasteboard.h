#pragma once

#include "Pasteboard.h"

// A pasteboard in memory. Tests put another application's copy on it with copyFromElsewhere();
// writes can be made to fail.
class MemoryPasteboard : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    int changeCount() const override { return count; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& mimeType) const override;
    bool write(const QList<Representation>& forms) override;
    bool writePrimarySelection(const QList<Representation>& forms) override;

    // Another application takes the pasteboard with these forms.
    void copyFromElsewhere(const QList<Representation>& forms);

    QList<Representation> forms;
    // What the last writePrimarySelection() put on the primary selection.
    QList<Representation> primaryForms;
    // While set, write() changes nothing and reports false.
    bool refuseWrites = false;
    int writeCalls = 0;

private:
    void replace(const QList<Representation>& replacement);

    int count = 0;
};
