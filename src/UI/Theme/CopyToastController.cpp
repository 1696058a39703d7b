/*
 * Runs one reusable transparent window through hidden, fadingIn, shown and fadingOut. show fills
 * in the QML root's properties, sizes and places the window, then starts the fade-in and the
 * linger timer. The timeout calls dismiss, which starts the fade-out, and the end of that fade
 * hides the window. Both fades share a single animation, so the state tells the finished handler
 * which of them has ended.
 */
#include "UI/Theme/CopyToastController.h"

#include "UI/Theme/CopyToastPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>

namespace {

int shadowMarginOf(const QQuickItem* root) {
    return root ? qRound(root->property("shadowMargin").toReal()) : 0;
}

} // namespace

CopyToastController::CopyToastController(QQmlEngine* engine, QObject* parent) : QObject(parent) {
    view = engine ? std::make_unique<QQuickView>(engine, nullptr) : std::make_unique<QQuickView>();
    // The Quillfen module's qmldir lives at qrc:/Quillfen/.
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                   Qt::WindowDoesNotAcceptFocus);
    // The alpha channel has to be requested before the native window is created, or the
    // transparent colour has nothing to show through.
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QString(viewSource)));
    // Null if the QML fails to load; message and symbol then return empty strings and show returns
    // early.
    root = view->rootObject();
    const int margin = shadowMarginOf(root);
    view->resize(CopyToastPlacement::initialSize.grownBy(QMargins(margin, margin, margin, margin)));

    fade = new QPropertyAnimation(this);
    fade->setTargetObject(root);
    fade->setPropertyName("opacity");
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        if (m_state == State::fadingIn) {
            setState(State::shown);
        } else if (m_state == State::fadingOut) {
            view->hide();
            setState(State::hidden);
        }
    });

    dismissTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent.
    dismissTimer.setTimerType(Qt::PreciseTimer);
    connect(&dismissTimer, &QTimer::timeout, this, &CopyToastController::dismiss);
}

CopyToastController::~CopyToastController() = default;

QString CopyToastController::message() const {
    return root ? root->property("message").toString() : QString();
}

QString CopyToastController::symbol() const {
    return root ? root->property("symbol").toString() : QString();
}

void CopyToastController::show(const QString& message, const QString& symbol, double linger) {
    // The previous message's timeout must not cut the new message short.
    dismissTimer.stop();

    QScreen* screen = CopyToastPlacement::screenUnderPointer();
    if (!screen || !root) {
        return;
    }

    root->setProperty("message", message);
    root->setProperty("symbol", symbol);

    const int margin = shadowMarginOf(root);
    QSize capsule = view->size().shrunkBy(QMargins(margin, margin, margin, margin));
    // The implicit size includes the shadow margin on both sides: 260 wide with a margin of 12
    // leaves a capsule of 236, and windowFrame adds the margin back. Without a positive implicit
    // size the current window size is used.
    const QSize ideal(qCeil(root->implicitWidth()) - 2 * margin, qCeil(root->implicitHeight()) - 2 * margin);
    if (ideal.width() > 0 && ideal.height() > 0) {
        capsule = ideal;
    }
    view->setScreen(screen);
    view->setGeometry(CopyToastPlacement::windowFrame(screen->availableGeometry(), capsule, margin));

    // A running fade-out belongs to the old message: stop it so its end cannot hide this one.
    fade->stop();
    // fadeTo starts from the current opacity, so this makes a replacing message fade in from
    // nothing.
    root->setOpacity(0);
    view->show();
    view->raise();
    setState(State::fadingIn);
    fadeTo(1, CopyToastPlacement::fadeInMilliseconds);

    // Counted from here, so the fade-in is part of it: a linger of 1.5 seconds leaves 1340 ms
    // after the 160 ms fade.
    dismissTimer.start(CopyToastPlacement::lingerMilliseconds(linger));
}

void CopyToastController::dismiss() {
    setState(State::fadingOut);
    fadeTo(0, CopyToastPlacement::fadeOutMilliseconds);
}

void CopyToastController::fadeTo(qreal opacity, int milliseconds) {
    fade->stop();
    // Starting from the present opacity lets a dismiss during the fade-in turn around without a
    // jump.
    fade->setStartValue(root->opacity());
    fade->setEndValue(opacity);
    fade->setDuration(milliseconds);
    fade->start();
}

void CopyToastController::setState(State value) {
    if (value == m_state) {
        return;
    }
    m_state = value;
    Q_EMIT stateChanged();
}
