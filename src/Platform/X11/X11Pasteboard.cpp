#include "Platform/X11/X11Pasteboard.h"

#include "Platform/X11/X11FieldReader.h"
#include "Platform/X11/X11SelectionReader.h"
#include "Platform/X11/X11TextPaste.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

const QStringList& plainTextForms() {
    static const QStringList forms{Pasteboard::plainTextType,     QStringLiteral("text/plain"),
                                   QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
                                   QStringLiteral("TEXT"),        QStringLiteral("COMPOUND_TEXT")};
    return forms;
}

bool isPlainText(const QString& mimeType) {
    return plainTextForms().contains(mimeType);
}

// Marks the content of the program's own that the change count has taken in.
constexpr const char* countedProperty = "quillfenCounted";
// How long a refused claim is tried again while Qt catches up with a newer copy elsewhere.
constexpr int claimRetryMs = 1000;

// The targets that may hold a type, best first: plain text under several names (STRING is Latin-1, the others UTF-8),
// anything else under its own.
QList<QByteArray> targetChoices(const QString& mimeType) {
    static const QList<QByteArray> plainTextTargets{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING",
                                                    "TEXT"};
    return isPlainText(mimeType) ? plainTextTargets : QList<QByteArray>{mimeType.toUtf8()};
}

// A form's bytes as the type they were read for holds them: plain text in UTF-8.
QByteArray formBytes(const QByteArray& target, const QByteArray& bytes) {
    return target == "STRING" ? QString::fromLatin1(bytes).toUtf8() : bytes;
}

// Targets of the selection protocol itself and Qt's internal image form: not content types.
bool isProtocolTarget(const QString& type) {
    static const QSet<QString> targets{
        QStringLiteral("TARGETS"),          QStringLiteral("MULTIPLE"),        QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"),     QStringLiteral("DELETE"),          QStringLiteral("INCR"),
        QStringLiteral("INSERT_SELECTION"), QStringLiteral("INSERT_PROPERTY"), QStringLiteral("application/x-qt-image"),
    };
    return targets.contains(type);
}

// The forms as Qt offers them to other clients; the clipboard takes ownership.
QMimeData* mimeData(const QList<Pasteboard::Representation>& forms) {
    auto* mime = new QMimeData;
    for (const Pasteboard::Representation& form : forms) {
        if (isPlainText(form.mimeType)) {
            // Offered to others as UTF8_STRING, STRING, TEXT, text/plain and the UTF-8 type.
            mime->setText(QString::fromUtf8(form.data));
            mime->setData(Pasteboard::plainTextType, form.data);
        } else if (const auto color =
                       form.mimeType == Pasteboard::colorType ? Pasteboard::decodeColor(form.data) : std::nullopt) {
            mime->setColorData(*color);
        } else {
            mime->setData(form.mimeType, form.data);
        }
    }
    return mime;
}

// Moves a reader to `thread` and starts it there; it stops as the thread ends.
template <typename Reader> void runOn(QThread& thread, Reader* reader, const QString& name) {
    reader->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, reader, &Reader::start);
    QObject::connect(&thread, &QThread::finished, reader, &Reader::stop, Qt::DirectConnection);
    thread.setObjectName(name);
    thread.start();
}

} // namespace

QStringList X11Pasteboard::typesOffered(const QStringList& offered) {
    QStringList list;
    QSet<QString> listed;
    list.reserve(offered.size());
    listed.reserve(offered.size());
    for (const QString& format : offered) {
        const QString type = isPlainText(format) ? Pasteboard::plainTextType : format;
        if (!isProtocolTarget(type) && !listed.contains(type)) {
            listed.insert(type);
            list.append(type);
        }
    }
    return list;
}

X11Pasteboard::X11Pasteboard(QObject* parent) : Pasteboard(parent) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) {
        return;
    }
    clipboard = QGuiApplication::clipboard();
    // Qt Quick text fields ask the clipboard for its types at each of its change signals, on the main thread, and Qt
    // waits up to 5 s for an owner that does not answer. Nothing here needs the signals: the reader sees every change.
    clipboard->blockSignals(true);
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(x11->connection());
    display = x11->connection();
    ownIdBase = setup->resource_id_base;
    ownIdMask = setup->resource_id_mask;
    if (auto* reply = xcb_intern_atom_reply(display, xcb_intern_atom(display, false, 9, "CLIPBOARD"), nullptr)) {
        clipboardAtom = reply->atom;
        std::free(reply);
    }
    QList<QByteArray> markers;
    for (const QString& marker : markerTypes()) {
        markers.append(marker.toLatin1());
    }
    auto selectionReader = std::make_unique<X11SelectionReader>(
        QList<QByteArray>{sourceType.toLatin1(), passwordManagerHintType.toLatin1()}, markers, setup->resource_id_base,
        setup->resource_id_mask);
    if (!selectionReader->connectToDisplay()) {
        return;
    }
    reader = selectionReader.release();
    connect(reader, &X11SelectionReader::offered, this, [this](const X11SelectionReader::Offer& offer) {
        if (offer.own) {
            ownContentChanged();
            return;
        }
        ownContent = false;
        ownership = offer.ownership;
        ownerWindow = offer.window;
        ownedSince = offer.since;
        ownerSilent = offer.silent;
        targets = offer.targets;
        forms = offer.forms;
        currentOwner = offer.owner;
        QStringList offeredTargets;
        offeredTargets.reserve(targets.size());
        for (const QByteArray& target : std::as_const(targets)) {
            offeredTargets.append(QString::fromUtf8(target));
        }
        offeredTypes = typesOffered(offeredTargets);
        ++count;
        Q_EMIT changed();
    });
    connect(reader, &X11SelectionReader::formsRead, this,
            [this](quint64 readOwnership, const X11SelectionReader::Forms& read, bool silent) {
                if (readOwnership == ownership) {
                    forms.insert(read);
                    ownerSilent = ownerSilent || silent;
                }
                if (!pendingLoads.isEmpty()) {
                    const std::function<void()> ready = pendingLoads.takeFirst().second;
                    ready();
                }
            });
    connect(application, &QCoreApplication::aboutToQuit, this, &X11Pasteboard::stopReader);
    runOn(readerThread, reader, QStringLiteral("clipboard reader"));
    startFieldReader();
    // The program's own text fields paste another client's content through loadForPaste().
    new X11TextPaste(*this, this);
}

// The program took the selection: through write(), counted then, or elsewhere through QClipboard (a text field's
// copy), which is a change like another client's.
void X11Pasteboard::ownContentChanged() {
    QMimeData* mime = clipboard && clipboard->ownsClipboard()
                          ? const_cast<QMimeData*>(clipboard->mimeData(QClipboard::Clipboard))
                          : nullptr;
    if (!mime) {
        // Another client has it by now; its own announcement follows.
        return;
    }
    ownContent = true;
    if (mime->property(countedProperty).toBool()) {
        return;
    }
    mime->setProperty(countedProperty, true);
    ownForms.clear();
    const QStringList formats = mime->formats();
    for (const QString& format : formats) {
        if (format == colorType && mime->hasColor()) {
            ownForms.append({colorType, encodeColor(qvariant_cast<QColor>(mime->colorData()))});
        } else if (isPlainText(format)) {
            if (std::none_of(ownForms.cbegin(), ownForms.cend(),
                             [](const Representation& form) { return form.mimeType == plainTextType; })) {
                ownForms.append({plainTextType, mime->text().toUtf8()});
            }
        } else {
            ownForms.append({format, mime->data(format)});
        }
    }
    listOwnTypes();
    ++count;
    Q_EMIT changed();
}

// Pastes into the program's fields read on a connection and a thread of their own, so that capture never waits behind
// one.
void X11Pasteboard::startFieldReader() {
    auto pasteReader = std::make_unique<X11FieldReader>();
    if (!pasteReader->connectToDisplay()) {
        return;
    }
    fieldReader = pasteReader.release();
    connect(fieldReader, &X11FieldReader::formsRead, this, [this](quint64 request, const X11FieldReader::Forms& read) {
        PasteRead pending = pendingPasteReads.take(request);
        // Still the same copy: what was read is at hand for the next paste and for capture.
        if (pending.clipboard && pending.count == count && !ownContent) {
            forms.insert(read);
        }
        pending.known.insert(read);
        answerPaste(pending);
    });
    runOn(fieldReaderThread, fieldReader, QStringLiteral("paste reader"));
}

X11Pasteboard::~X11Pasteboard() {
    stopReader();
}

void X11Pasteboard::stopReader() {
    for (QThread* thread : {&readerThread, &fieldReaderThread}) {
        thread->requestInterruption();
        thread->quit();
        thread->wait();
    }
    delete reader;
    reader = nullptr;
    delete fieldReader;
    fieldReader = nullptr;
}

QByteArray X11Pasteboard::targetFor(const QString& mimeType) const {
    const QList<QByteArray> choices = targetChoices(mimeType);
    const auto found = std::find_if(choices.cbegin(), choices.cend(),
                                    [this](const QByteArray& target) { return targets.contains(target); });
    return found == choices.cend() ? QByteArray() : *found;
}

void X11Pasteboard::listOwnTypes() {
    QStringList offered;
    offered.reserve(ownForms.size());
    for (const Representation& form : std::as_const(ownForms)) {
        offered.append(form.mimeType);
    }
    ownTypes = typesOffered(offered);
}

QStringList X11Pasteboard::types() const {
    return ownContent ? ownTypes : offeredTypes;
}

std::optional<QByteArray> X11Pasteboard::data(const QString& mimeType) const {
    if (ownContent) {
        const bool plain = isPlainText(mimeType);
        for (const Representation& form : ownForms) {
            if (form.mimeType == mimeType || (plain && isPlainText(form.mimeType))) {
                return form.data;
            }
        }
        return std::nullopt;
    }
    const QByteArray target = targetFor(mimeType);
    const auto form = forms.constFind(target);
    if (target.isEmpty() || form == forms.cend()) {
        return std::nullopt;
    }
    return formBytes(target, *form);
}

void X11Pasteboard::load(const QStringList& mimeTypes, std::function<void()> ready) {
    QList<QByteArray> wanted;
    if (reader && !ownContent) {
        for (const QString& type : mimeTypes) {
            const QByteArray target = targetFor(type);
            if (!target.isEmpty() && !forms.contains(target) && !wanted.contains(target)) {
                wanted.append(target);
            }
        }
    }
    if (wanted.isEmpty()) {
        ready();
        return;
    }
    pendingLoads.append({ownership, std::move(ready)});
    QMetaObject::invokeMethod(
        reader, [target = reader, asked = ownership, wanted] { target->read(asked, wanted); }, Qt::QueuedConnection);
}

bool X11Pasteboard::write(const QList<Representation>& written) {
    if (!clipboard || !claim(QClipboard::Clipboard, written)) {
        return false;
    }
    ownContent = true;
    ownForms = written;
    listOwnTypes();
    ++count;
    Q_EMIT changed();
    return true;
}

void X11Pasteboard::loadForPaste(Selection selection, const QStringList& mimeTypes,
                                 std::function<void(const QList<Representation>&)> ready) {
    const bool primary = selection == Selection::primary;
    if (!primary && ownContent) {
        QList<Representation> own;
        for (const QString& type : mimeTypes) {
            if (const auto bytes = data(type)) {
                own.append({type, *bytes});
            }
        }
        ready(own);
        return;
    }
    PasteRead read{mimeTypes, {}, std::move(ready), !primary, count};
    QList<QList<QByteArray>> wanted;
    for (const QString& type : mimeTypes) {
        if (primary) {
            wanted.append(targetChoices(type));
            continue;
        }
        // The clipboard's forms that capture read already come from memory; an owner that failed capture is not
        // asked again.
        const QByteArray target = targetFor(type);
        if (const auto form = forms.constFind(target); form != forms.cend()) {
            read.known.insert(target, *form);
        } else if (!target.isEmpty() && !ownerSilent) {
            wanted.append({target});
        }
    }
    if (!fieldReader || wanted.isEmpty()) {
        answerPaste(read);
        return;
    }
    const quint64 request = ++pasteRequests;
    const std::optional<X11FieldReader::Ownership> whose =
        primary ? std::nullopt : std::optional(X11FieldReader::Ownership{ownerWindow, ownedSince});
    pendingPasteReads.insert(request, std::move(read));
    QMetaObject::invokeMethod(
        fieldReader,
        [target = fieldReader, request, name = QByteArray(primary ? "PRIMARY" : "CLIPBOARD"), whose, wanted] {
            target->read(request, name, whose, wanted);
        },
        Qt::QueuedConnection);
}

void X11Pasteboard::answerPaste(const PasteRead& read) {
    QList<Representation> answer;
    // The clipboard changed meanwhile: what was read belongs to an earlier copy.
    if (!read.clipboard || read.count == count) {
        for (const QString& type : read.types) {
            for (const QByteArray& target : targetChoices(type)) {
                if (const auto form = read.known.constFind(target); form != read.known.cend()) {
                    answer.append({isPlainText(type) ? plainTextType : type, formBytes(target, *form)});
                    break;
                }
            }
        }
    }
    if (read.ready) {
        read.ready(answer);
    }
}

bool X11Pasteboard::writePrimarySelection(const QList<Representation>& written) {
    return clipboard && clipboard->supportsSelection() && claim(QClipboard::Selection, written);
}

bool X11Pasteboard::claim(QClipboard::Mode mode, const QList<Representation>& written) {
    const auto take = [&] {
        QMimeData* mime = mimeData(written);
        mime->setProperty(countedProperty, true);
        clipboard->setMimeData(mime, mode);
        return holds(mode);
    };
    if (take()) {
        return true;
    }
    // Qt claims a selection with the time of the last event it handled; a newer copy elsewhere whose announcement is
    // still queued wins over that claim. Once Qt has seen the announcement, the claim holds. A round trip makes sure
    // the server has sent it; Qt's event thread hands it over a moment later, longer on a loaded machine.
    if (display) {
        std::free(xcb_get_input_focus_reply(display, xcb_get_input_focus(display), nullptr));
    }
    const QDeadlineTimer deadline(claimRetryMs);
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (take()) {
            return true;
        }
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

// Qt's own answer counts a refused claim as held; the server's does not.
bool X11Pasteboard::holds(QClipboard::Mode mode) const {
    const bool qtHolds = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    const xcb_atom_t selection = mode == QClipboard::Clipboard ? clipboardAtom : xcb_atom_t(XCB_ATOM_PRIMARY);
    if (!qtHolds || !display || selection == XCB_ATOM_NONE) {
        return qtHolds;
    }
    auto* reply = xcb_get_selection_owner_reply(display, xcb_get_selection_owner(display, selection), nullptr);
    const bool held =
        reply && reply->owner != XCB_WINDOW_NONE && (reply->owner & ~ownIdMask) == (ownIdBase & ~ownIdMask);
    std::free(reply);
    return held;
}
