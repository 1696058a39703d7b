#include "X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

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

} // namespace

X11Pasteboard::X11Pasteboard(QObject* parent) : Pasteboard(parent) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        clipboard = QGuiApplication::clipboard();
    }
    if (clipboard) {
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            ++count;
            Q_EMIT changed();
        });
    }
}

QStringList X11Pasteboard::types() const {
    const QMimeData* mime = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    QStringList list;
    if (!mime) {
        return list;
    }
    const QStringList formats = mime->formats();
    for (const QString& format : formats) {
        const QString type = isPlainText(format) ? plainTextType : format;
        if (!isProtocolTarget(type) && !list.contains(type)) {
            list.append(type);
        }
    }
    return list;
}

std::optional<QByteArray> X11Pasteboard::data(const QString& mimeType) const {
    const QMimeData* mime = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!mime) {
        return std::nullopt;
    }
    if (isPlainText(mimeType)) {
        // Qt converts whichever text target the owner offers.
        if (mime->hasText()) {
            return mime->text().toUtf8();
        }
        if (mime->hasFormat(plainTextType)) {
            return mime->data(plainTextType);
        }
        return std::nullopt;
    }
    if (mimeType == colorType) {
        // Qt holds a colour as a QColor, whoever wrote it.
        if (!mime->hasColor()) {
            return std::nullopt;
        }
        return encodeColor(qvariant_cast<QColor>(mime->colorData()));
    }
    if (!mime->hasFormat(mimeType)) {
        return std::nullopt;
    }
    return mime->data(mimeType);
}

bool X11Pasteboard::write(const QList<Representation>& forms) {
    if (!clipboard) {
        return false;
    }
    const int before = count;
    clipboard->setMimeData(mimeData(forms), QClipboard::Clipboard);
    return count != before;
}

bool X11Pasteboard::writePrimarySelection(const QList<Representation>& forms) {
    if (!clipboard || !clipboard->supportsSelection()) {
        return false;
    }
    clipboard->setMimeData(mimeData(forms), QClipboard::Selection);
    return clipboard->ownsSelection();
}
