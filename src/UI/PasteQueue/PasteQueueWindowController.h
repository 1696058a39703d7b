#pragma once

#include "UI/PasteQueue/PasteQueueViewModel.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QQuickWindow;

// The small floating window of a running "Paste in Sequence": made on the first queue and kept for
// the run. It never takes the keyboard, so the application receiving the pastes stays active
// while its buttons are used; it stands above other windows on every desktop. Main thread only.
class PasteQueueWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize panelSize{410, 158};
    // Distance from the top right corner of the screen's available area.
    static constexpr int cornerInset = 24;

    PasteQueueWindowController(PasteQueueSession& queue, const Settings& settings, PasteQueueViewModel::Hooks hooks,
                               QObject* parent = nullptr);
    ~PasteQueueWindowController() override;

    // Places the window on the screen under the pointer and shows it without activating it.
    void present();
    void orderOut();

    QQuickWindow* window() const;
    PasteQueueViewModel& viewModel() { return model; }

    // The window's top left corner on a screen whose available area is `available`: the top right
    // corner, unless it would cover one of `occupied` (the program's other windows) and another
    // corner covers less of them.
    static QPoint origin(const QRect& available, const QSize& panel = panelSize, const QList<QRect>& occupied = {});

    // Where a window framed `frame` moves so that it no longer lies under the panel at `panel`,
    // the shortest way that keeps it inside `available`; where it stands when no way fits.
    static QPoint clearOf(const QRect& available, const QRect& panel, const QRect& frame);

private:
    void place();

    PasteQueueViewModel model;
    QPointer<QQuickWindow> m_window;
};
