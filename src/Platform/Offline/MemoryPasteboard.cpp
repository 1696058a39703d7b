/*
 * Keeps the clipboard and the primary selection as two separate lists of forms. Both write() and
 * copyFromElsewhere() go through replace(), which alone raises the change count and signals; the
 * primary selection changes without either. Loads run at once, or queue up while deferLoads is set
 * until finishLoads() runs them.
 */
#include "Platform/Offline/MemoryPasteboard.h"

#include <utility>

namespace {

// Other programs name plain text in several ways; all of them read as the one plain-text type.
bool isPlainText(const QString& mimeType) {
    return mimeType == Pasteboard::plainTextType || mimeType == QLatin1String("text/plain") ||
           mimeType == QLatin1String("UTF8_STRING");
}

} // namespace

QStringList MemoryPasteboard::types() const {
    QStringList list;
    for (const Representation& form : forms) {
        // Several plain-text names fold into one entry, at the place of the first: text/plain,
        // image/png, UTF8_STRING lists two types.
        const QString type = isPlainText(form.mimeType) ? plainTextType : form.mimeType;
        if (!list.contains(type)) {
            list.append(type);
        }
    }
    return list;
}

std::optional<QByteArray> MemoryPasteboard::data(const QString& mimeType) const {
    // Checked before the forms, so a refused type gives nothing although types() still lists it.
    if (refusedTypes.contains(mimeType)) {
        return std::nullopt;
    }
    const bool plain = isPlainText(mimeType);
    for (const Representation& form : forms) {
        // A request under one plain-text name is met by a form under another; the first match in
        // list order wins.
        if (form.mimeType == mimeType || (plain && isPlainText(form.mimeType))) {
            return form.data;
        }
    }
    return std::nullopt;
}

bool MemoryPasteboard::write(const QList<Representation>& replacement) {
    ++writeCalls;
    if (refuseWrites) {
        return false;
    }
    currentOwner = {};
    replace(replacement);
    return true;
}

bool MemoryPasteboard::writePrimarySelection(const QList<Representation>& replacement) {
    if (refuseWrites) {
        return false;
    }
    primaryForms = replacement;
    return true;
}

void MemoryPasteboard::copyFromElsewhere(const QList<Representation>& replacement, const PasteboardOwner& owner) {
    currentOwner = owner;
    replace(replacement);
}

void MemoryPasteboard::replace(const QList<Representation>& replacement) {
    forms = replacement;
    // Raised before the signal, so that a slot asking for changeCount() sees the new value. It
    // also rises when signals are off, which is what polling relies on.
    ++count;
    if (notifies) {
        Q_EMIT changed();
    }
}

void MemoryPasteboard::load(const QStringList& mimeTypes, std::function<void()> ready) {
    if (deferLoads) {
        pendingLoads.append(std::move(ready));
    } else {
        Pasteboard::load(mimeTypes, std::move(ready));
    }
}

void MemoryPasteboard::loadForPaste(Selection selection, const QStringList& mimeTypes,
                                    std::function<void(const QList<Representation>&)> ready) {
    if (selection == Selection::clipboard) {
        Pasteboard::loadForPaste(selection, mimeTypes, std::move(ready));
        return;
    }
    auto answer = [this, mimeTypes, ready = std::move(ready)] {
        QList<Representation> read;
        for (const Representation& form : std::as_const(primaryForms)) {
            const QString type = isPlainText(form.mimeType) ? plainTextType : form.mimeType;
            // Compared after folding, so a UTF8_STRING form is handed over only when plainTextType
            // was asked for. Types without a form are left out, and the list may be empty.
            if (mimeTypes.contains(type) && !refusedTypes.contains(type)) {
                read.append({type, form.data});
            }
        }
        ready(read);
    };
    if (deferLoads) {
        pendingLoads.append(std::move(answer));
    } else {
        answer();
    }
}

void MemoryPasteboard::finishLoads() {
    // Emptied before the callbacks run: a load that one of them starts joins a fresh list and
    // waits for the next call.
    const QList<std::function<void()>> waiting = std::exchange(pendingLoads, {});
    for (const std::function<void()>& ready : waiting) {
        ready();
    }
}
