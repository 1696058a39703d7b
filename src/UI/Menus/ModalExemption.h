#pragma once

#include <QObject>

class QWindow;

// Keeps one window taking the pointer while a modal window blocks the rest of the program: the
// tray icon, so that its menu and Quit stay within reach while a clip is being edited. Qt lets a
// window through when it belongs to the modal window, so the exempt window becomes the modal
// window's transient child each time one blocks it. The watched object is a window or a widget
// with a window of its own (the widget may make a new window when the tray comes back).
class ModalExemption : public QObject {
    Q_OBJECT
public:
    explicit ModalExemption(QObject* watched, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QWindow* windowOf(QObject* watched);
};
