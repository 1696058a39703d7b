#pragma once

#include <QObject>
#include <functional>

class QEvent;

// An application-wide filter that hands every key press and left mouse press to a handler while
// it is installed; the handler returns true to consume the event.
class BarEventMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    explicit BarEventMonitor(Handler handler, QObject* parent = nullptr);
    ~BarEventMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler;
};
