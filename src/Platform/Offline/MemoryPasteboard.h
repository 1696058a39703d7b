#pragma once

#include "Platform/Pasteboard.h"

// A pasteboard in memory. Tests put another application's copy on it with copyFromElsewhere();
// writes can be made to fail.
class MemoryPasteboard : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    int changeCount() const override { return count; }
    bool notifiesChanges() const override { return notifies; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& mimeType) const override;
    bool write(const QList<Representation>& forms) override;
    bool writePrimarySelection(const QList<Representation>& forms) override;

    PasteboardOwner owner() const override { return currentOwner; }

    // Another application takes the pasteboard with these forms.
    void copyFromElsewhere(const QList<Representation>& forms, const PasteboardOwner& owner = {});

    QList<Representation> forms;
    // Who holds the content: as copyFromElsewhere() was told; unknown after a write.
    PasteboardOwner currentOwner;
    // What the primary selection holds: the last writePrimarySelection(), or another application's selection that a
    // test puts there.
    QList<Representation> primaryForms;
    // Types that stay on offer but whose bytes cannot be read, as from an owner that refuses them.
    QStringList refusedTypes;
    // While set, write() changes nothing and reports false.
    bool refuseWrites = false;
    int writeCalls = 0;
    // While cleared, changes are not signalled, as on a system that has to be polled.
    bool notifies = true;
    // While set, load() keeps its callers waiting until finishLoads(), as content read in the background does.
    bool deferLoads = false;
    QList<std::function<void()>> pendingLoads;
    void load(const QStringList& mimeTypes, std::function<void()> ready) override;
    // The primary selection answers with primaryForms as they stand when the answer is given.
    void loadForPaste(Selection selection, const QStringList& mimeTypes,
                      std::function<void(const QList<Representation>&)> ready) override;
    void finishLoads();

private:
    void replace(const QList<Representation>& replacement);

    int count = 0;
};
