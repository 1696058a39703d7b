import QtQuick
import QtQuick.Layouts
import Quillfen

// The page of a pane whose contents have not arrived yet.
SettingsDetailPage {
    id: pane

    property string title

    SettingsDetailSection {
        title: pane.title

        SettingsCaption {
            text: (Localization.resolvedLanguage, Localization.string("This page is not available yet."))
        }
    }
}
