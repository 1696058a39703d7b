#pragma once

#include "Platform/Pasteboard.h"

#include <QClipboard>
#include <QHash>
#include <QPointer>
#include <QThread>

struct xcb_connection_t;
class X11FieldReader;
class X11SelectionReader;

// The CLIPBOARD selection, and PRIMARY for writing and for pastes into the program's fields. The program's own writes
// go through QClipboard and are counted before write() returns. Other clients' copies are read by an
// X11SelectionReader on a thread of its own, so an owner that never answers cannot hold up the caller: the count moves
// only once the new owner's types and markers are in, and its other forms are read on request (load()). Plain text
// offered as "text/plain", "UTF8_STRING" and the like is listed and read as plainTextType; the selection protocol's
// own targets (TARGETS, TIMESTAMP, …) are left out. Without a GUI application the pasteboard is empty and refuses
// writes. The program's own text fields paste another client's content (X11TextPaste) through an X11FieldReader on a
// thread of its own (loadForPaste()), never through Qt's own read on the interface thread, and never in the capture
// reader's queue: a paste from a frozen owner holds up no copy.
class X11Pasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(QObject* parent = nullptr);
    ~X11Pasteboard() override;

    int changeCount() const override { return count; }
    bool notifiesChanges() const override { return reader != nullptr; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& mimeType) const override;
    void load(const QStringList& mimeTypes, std::function<void()> ready) override;
    bool write(const QList<Representation>& forms) override;
    bool writePrimarySelection(const QList<Representation>& forms) override;
    void loadForPaste(Selection selection, const QStringList& mimeTypes,
                      std::function<void(const QList<Representation>&)> ready) override;
    PasteboardOwner owner() const override { return ownContent ? PasteboardOwner() : currentOwner; }

    // The types of the forms or targets on offer, each once, plain text under its one name, in their order; the
    // selection protocol's own targets left out. Linear in the number offered.
    static QStringList typesOffered(const QStringList& offered);

private:
    void listOwnTypes();
    void startFieldReader();
    void stopReader();
    void ownContentChanged();
    bool claim(QClipboard::Mode mode, const QList<Representation>& forms);
    bool holds(QClipboard::Mode mode) const;
    // The owner's target that holds a type; empty when it offers none.
    QByteArray targetFor(const QString& mimeType) const;

    QPointer<QClipboard> clipboard;
    // Qt's own display connection, asked who holds CLIPBOARD after a write.
    xcb_connection_t* display = nullptr;
    quint32 clipboardAtom = 0;
    quint32 ownIdBase = 0;
    quint32 ownIdMask = 0;
    X11SelectionReader* reader = nullptr;
    QThread readerThread;
    X11FieldReader* fieldReader = nullptr;
    QThread fieldReaderThread;
    int count = 0;
    // Whose content the selection holds: the program's own last write, or another client's ownership.
    bool ownContent = false;
    QList<Representation> ownForms;
    quint64 ownership = 0;
    // The owner window of that ownership and the time it took the selection; a paste reads no other.
    quint32 ownerWindow = 0;
    quint32 ownedSince = 0;
    // That owner failed to answer in time: it is asked nothing more.
    bool ownerSilent = false;
    QList<QByteArray> targets;
    // types() of the other client's targets and of the program's own forms, listed once per change: callers ask for
    // them several times a copy.
    QStringList offeredTypes;
    QStringList ownTypes;
    QHash<QByteArray, QByteArray> forms;
    PasteboardOwner currentOwner;
    // Waiting loads by ownership, answered in order.
    QList<std::pair<quint64, std::function<void()>>> pendingLoads;
    // Waiting reads for pastes by request: the types asked for, the forms already at hand, and whom to answer.
    struct PasteRead {
        QStringList types;
        QHash<QByteArray, QByteArray> known;
        std::function<void(const QList<Representation>&)> ready;
        // A read of the clipboard, asked at this change count.
        bool clipboard = false;
        int count = 0;
    };
    void answerPaste(const PasteRead& read);
    quint64 pasteRequests = 0;
    QHash<quint64, PasteRead> pendingPasteReads;
};
