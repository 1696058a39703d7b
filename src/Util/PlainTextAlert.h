#pragma once

#include <QMessageBox>
#include <QString>

// Message boxes whose texts are shown exactly as written. File names, clip text, versions from the update feed and
// replies reach these alerts; read as markup, an <img> in one would load a local file (a pipe there hangs the
// interface) and a direction override would turn the sentence around.
namespace PlainTextAlert {

// Sets the box's text and informative text (none when empty), both shown as plain text.
void setTexts(QMessageBox& box, const QString& text, const QString& informative = {});

} // namespace PlainTextAlert
