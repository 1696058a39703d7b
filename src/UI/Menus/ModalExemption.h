#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWindow;

// Keeps a window taking the pointer while a modal window blocks the rest of the program: the tray
// icon, so that its menu and Quit stay within reach while a clip is being edited. Qt lets a window
// through when it belongs to the modal window, so the exempt window becomes the modal window's
// transient child each time one blocks it. When that modal window goes while another stays (a
// question cancelled over the editor), the exempt window moves on to the one still up: Qt tells a
// window only that it is blocked, never that a modal window under the closed one blocks it again.
// The whole application is watched, so an icon made later (a tray that starts after the program,
// or comes back) is exempt as well.
class ModalExemption : public QObject {
    Q_OBJECT
public:
    // Which objects are exempt: a window, or a widget with a window of its own.
    using IsExempt = std::function<bool(const QObject*)>;

    explicit ModalExemption(IsExempt isExempt, QObject* parent = nullptr);
    ~ModalExemption() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QWindow* windowOf(QObject* watched);

    IsExempt isExempt;
    QPointer<QWindow> exempt;
    // The modal window the exempt window belongs to now.
    QPointer<QWindow> followed;
};
