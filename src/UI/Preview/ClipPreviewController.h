#pragma once

#include "Models/ClipItem.h"
#include "UI/Preview/ClipPreviewModel.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class ClipboardStore;
class SecondaryWindowController;

// The preview window: made on the first preview and kept for the run; closing only hides it. The
// arrow keys step through the bar's clips, Space and Escape close it, and a bar that was up when the
// preview opened comes back when it closes. Main thread only.
class ClipPreviewController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> isBarUp;
        // Brings the bar back on the clip last previewed, when it was on screen as the preview opened.
        std::function<void(const std::optional<QUuid>& lastPreviewed)> showBar;
        // Shows the clip `step` places from the previewed one in the bar's list.
        std::function<void(int step)> move;
        ClipPreviewModel::Hooks model;
    };

    ClipPreviewController(ClipboardStore& store, Hooks hooks, QObject* parent = nullptr);
    ~ClipPreviewController() override;

    void show(const ClipItem& item);
    void close();
    bool isVisible() const;
    std::optional<QUuid> previewedID() const { return previewed; }
    // The title again in the interface language.
    void refreshTitle();
    SecondaryWindowController* window() const { return m_window.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowClosed();

    Hooks hooks;
    ClipPreviewModel model;
    std::unique_ptr<SecondaryWindowController> m_window;
    std::optional<QUuid> previewed;
    bool reopenBar = false;
};
