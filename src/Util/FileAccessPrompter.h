#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The modal dialogs the file-access prompts run, replaceable so tests script the answers.
class FileAccessPrompter {
public:
    struct Alert {
        QString message;
        QString informativeText;
        // First button first.
        QStringList buttons;
    };

    struct OpenPanel {
        QString title;
        QString message;
        // The confirm button's text.
        QString prompt;
        bool canChooseFiles = true;
        bool canChooseDirectories = true;
        bool allowsMultipleSelection = false;
        QString directory;
        QString nameFieldValue;
    };

    virtual ~FileAccessPrompter() = default;

    // Runs the alert modally; the index of the button chosen, -1 when it was closed otherwise.
    virtual int runAlert(const Alert& alert) = 0;
    // Runs the open panel modally; the chosen item when the user confirmed with one.
    virtual std::optional<QUrl> runOpenPanel(const OpenPanel& panel) = 0;
};
