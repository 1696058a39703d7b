#pragma once

#include "Models/ClipItem.h"
#include "Monitor/ClipCommands.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ClipEditorDocument;
class SecondaryWindowController;

// The modal editor of a text, rich-text or link clip: a program window over the bar with the
// formatting toggles, a find row and the statistics line. run() blocks until Save, Cancel or a
// close request and hands back the edit, or none.
class TextClipEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application controller")
public:
    explicit TextClipEditorController(const ClipItem& item, QObject* parent = nullptr);
    ~TextClipEditorController() override;

    // "Edit %@" with the clip kind's label.
    static QString title(ClipType type);

    std::optional<ClipCommands::TextEdit> run();

    ClipEditorDocument& document() const { return *m_document; }
    SecondaryWindowController* window() const { return m_window; }

    // Blank text: nothing happens and the editor stays.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void finished();

private:
    ClipItem item;
    ClipEditorDocument* m_document = nullptr;
    SecondaryWindowController* m_window = nullptr;
    std::optional<ClipCommands::TextEdit> result;
    bool done = false;
};
