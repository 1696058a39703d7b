import QtQuick
import Quillfen

// Text from a model, a clip or the network: shown exactly as written, never as markup (which
// could fetch images from anywhere), read-only and selectable.
TextEdit {
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: Theme.chromeTextPrimary
    selectionColor: Theme.selectedTextBackground
    selectedTextColor: Theme.selectedTextForeground
    activeFocusOnPress: true
}
