#pragma once

#include "Models/ClipItem.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;

// The colour editor: a swatch that opens the colour picker (no alpha), the hex value, Save and
// Cancel.
class ColorClipEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColorClipEditorDialog(const ClipItem& item, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // "#RRGGBB" after Save when the colour was changed; none after Cancel or when it was not, so
    // that a stored opacity survives.
    std::optional<QString> result() const;

    QPushButton* swatch() const { return m_swatch; }

private:
    void pick();

    QColor start;
    QColor m_color;
    QPushButton* m_swatch = nullptr;
    QLabel* valueLabel = nullptr;
};

namespace ClipEditorDialogs {

enum class QuitAnswer { save, discard, cancel };
// Asked when the program is told to quit while the editor holds an unsaved edit.
QuitAnswer askToSaveBeforeQuit();

std::optional<QString> editColor(const ClipItem& item);
// Image and file clips cannot be edited: a message box says so.
void showUnsupportedEditor(const ClipItem& item);
QString unsupportedText(ClipType type);

} // namespace ClipEditorDialogs
