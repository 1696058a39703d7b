/*
 * Builds a fresh modal Qt dialog on the stack for each prompt, fills it from the caller's
 * description, runs it and turns the outcome into a plain value. The alert answers with a button's
 * position, the open panel with one URL or nothing.
 */
#include "Util/FileAccessPromptDialogs.h"
#include "Util/PlainTextAlert.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

int FileAccessPromptDialogs::runAlert(const Alert& alert) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    PlainTextAlert::setTexts(box, alert.message, alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (qsizetype index = 0; index < alert.buttons.size(); ++index) {
        const auto role = index == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.append(box.addButton(alert.buttons.at(index), role));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    }
    box.exec();
    // The position in the caller's list, whatever order the desktop's style shows the buttons in;
    // -1 when none counts as clicked.
    return int(buttons.indexOf(box.clickedButton()));
}

std::optional<QUrl> FileAccessPromptDialogs::runOpenPanel(const OpenPanel& panel) {
    // Qt's own dialog: the portal's cannot take a message, nor a file and a folder in one panel.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(panel.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With files and folders both allowed, a folder's path gives Directory and a file's, or a
    // missing one's, gives ExistingFile.
    const auto modeFor = [&panel](const QString& path) {
        if (panel.canChooseDirectories && (!panel.canChooseFiles || QFileInfo(path).isDir())) {
            return QFileDialog::Directory;
        }
        return panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile;
    };
    // The button text is set again after each mode, since changing the mode can put Qt's own text
    // there.
    const auto applyMode = [&](const QString& path) {
        dialog.setFileMode(modeFor(path));
        dialog.setOption(QFileDialog::ShowDirsOnly, !panel.canChooseFiles);
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    };
    applyMode(QDir(panel.directory).filePath(panel.nameFieldValue));
    // Files and folders in one panel: the mode follows the highlighted item.
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, applyMode);
    dialog.setDirectory(panel.directory);
    dialog.selectFile(panel.nameFieldValue);
    // The message takes a new last row across all columns; without a grid layout the panel runs
    // without it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && !panel.message.isEmpty()) {
        auto* label = new QLabel(panel.message, &dialog);
        // The message can carry a file name, which must not be read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty()) {
        return std::nullopt;
    }
    return urls.first();
}
