#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QPropertyAnimation;
class QQmlEngine;
class QQuickItem;
class QQuickView;

// The short confirmation near the bottom of the screen under the pointer: a capsule with a symbol
// and one line of text that fades in, stays for the caller's time and fades out. Its window never
// takes focus or clicks and floats over every other window. A new message replaces the shown one.
class CopyToastController : public QObject {
    Q_OBJECT
public:
    enum class State { hidden, fadingIn, shown, fadingOut };
    Q_ENUM(State)

    static constexpr QLatin1StringView viewSource{"qrc:/Quillfen/UI/Theme/CopyToastView.qml"};

    // Makes the (hidden) panel at once; with no engine it gets one of its own.
    explicit CopyToastController(QQmlEngine* engine = nullptr, QObject* parent = nullptr);
    ~CopyToastController() override;

    // Shows `message` with the named symbol; the fade-out starts `linger` seconds after this call.
    // Without any screen nothing is shown.
    void show(const QString& message, const QString& symbol, double linger);

    State state() const { return m_state; }
    QString message() const;
    QString symbol() const;
    // The panel window (tests look at its flags and geometry).
    QQuickView* panel() const { return view.get(); }

Q_SIGNALS:
    void stateChanged();

private:
    void dismiss();
    void setState(State value);
    void fadeTo(qreal opacity, int milliseconds);

    std::unique_ptr<QQuickView> view;
    QPointer<QQuickItem> root;
    QPropertyAnimation* fade = nullptr;
    QTimer dismissTimer;
    State m_state = State::hidden;
};
