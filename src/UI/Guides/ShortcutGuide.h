#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Settings;

// The rows of the shortcut guide: the keyboard shortcuts of the Paste Bar and the preview window
// with the user's own shortcuts and quick-paste modifiers filled in, then the mouse gestures.
// Shortcuts are written the Linux way.
namespace ShortcutGuide {

struct Entry {
    QString id;
    // English; looked up through the localisation when drawn.
    QString title;
    QString shortcut;

    bool operator==(const Entry&) const = default;
};

// `activation` and `askAI`: display texts of the two shortcuts; `quickPaste` and `plainText`: the
// Carbon masks of the two quick-paste modifiers.
QList<Entry> keyboard(const QString& activation, const QString& askAI, int quickPaste, int plainText);
// The keyboard list for the settings in force.
QList<Entry> keyboard(const Settings& settings);
// Action and gesture, both English.
QList<std::pair<QString, QString>> mouse();

} // namespace ShortcutGuide

// The guide's rows for QML, each a map of "title" and "shortcut" in the interface language;
// rebuilt whenever a shortcut, a modifier or the language changes.
class ShortcutGuideModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList keyboardRows READ keyboardRows NOTIFY changed)
    Q_PROPERTY(QVariantList mouseRows READ mouseRows NOTIFY changed)
public:
    explicit ShortcutGuideModel(QObject* parent = nullptr);

    QVariantList keyboardRows() const;
    QVariantList mouseRows() const;

Q_SIGNALS:
    void changed();
};
