/*
 * Stands in for a share picker by remembering the last show() and emitting the base class's
 * signals on demand.
 */
#pragma once

#include "Platform/SharePicker.h"

#include <QPointer>
#include <QWindow>

// Records what it was asked to show; the test plays the user and the chosen service.
class RecordingSharePicker : public SharePicker {
    Q_OBJECT
public:
    explicit RecordingSharePicker(QVariantList items, QObject* parent = nullptr);

    void show(QWindow* window, const QRect& anchor) override;

    const QVariantList& items() const { return m_items; }
    int showCount() const { return m_showCount; }
    QRect anchor() const { return m_anchor; }
    QWindow* window() const { return m_window; }

    // This and the next three calls emit directly without checking that show() ran, so the caller
    // decides the order of events.
    void dismiss() { Q_EMIT dismissed(); }
    void choose(const QString& service) { Q_EMIT didChoose(service); }
    void share(const QString& service) { Q_EMIT didShare(service); }
    void fail(const QString& service, Failure failure = Failure::failed) { Q_EMIT didFailToShare(service, failure); }

private:
    const QVariantList m_items;
    int m_showCount = 0;
    QRect m_anchor;
    // QPointer turns null when the window is destroyed, so window() then returns null instead of a
    // dangling pointer.
    QPointer<QWindow> m_window;
};
