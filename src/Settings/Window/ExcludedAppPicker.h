#pragma once

#include "Language/Localization.h"
#include "Settings/Window/ExcludedAppPickerModel.h"

#include <QObject>
#include <QSize>
#include <memory>

class QQuickWindow;
class QWindow;
class SecondaryWindowController;

// The "Add App…" window: the installed applications with a search field, kept above the settings
// window. Made on first use and kept; each opening reads the application folders again and starts
// with an empty search. Main thread.
class ExcludedAppPicker : public QObject {
    Q_OBJECT
public:
    static inline const QString windowTitle = LOCALIZABLE("Exclude Apps from Quillfen");
    static constexpr QSize windowSize{440, 480};

    // `workspace` null: the platform's.
    explicit ExcludedAppPicker(Settings& settings, Workspace* workspace = nullptr, QObject* parent = nullptr);
    ~ExcludedAppPicker() override;

    // Shows it in front with the keyboard in its search field, centred over `over` when it opens.
    void present(QWindow* over);
    void close();
    bool isOpen() const;
    ExcludedAppPickerModel& model() { return m_model; }
    // Null when the view did not load.
    QQuickWindow* window() const;

private:
    ExcludedAppPickerModel m_model;
    std::unique_ptr<SecondaryWindowController> host;
};
