#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

class QQuickWindow;
class Workspace;

// A program window other than the bar (editor, preview, paste queue, guides, settings,
// conversations, Browser Links): a Window from a QML file of the module, made in the one shared
// engine, with a fixed title that tests find it by. Presenting brings it to the front with the
// keyboard even from the background; closing hides it, so presenting again shows the same window
// where it was. The QML root is given this controller as its `controller` property, when it has one.
class SecondaryWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    struct Options {
        // A QML file whose root object is a Window; see moduleUrl().
        QUrl source;
        QString title;
        // Initial properties of the root object, `controller` aside.
        QVariantMap properties;
        // Closing deletes the controller and its window (later, never inside the window's own handler).
        bool deleteOnClose = false;
        // Null: the platform's.
        Workspace* workspace = nullptr;
    };

    // qrc:/Quillfen/<path>, as "UI/Editor/ClipEditorWindow.qml".
    static QUrl moduleUrl(const QString& pathInModule);

    explicit SecondaryWindowController(Options options, QObject* parent = nullptr);
    ~SecondaryWindowController() override;

    // Shows the window in front and asks for the keyboard; an open window is brought to the front.
    Q_INVOKABLE void present();
    // Hides the window; safe to call from the window's own QML handlers.
    Q_INVOKABLE void close();

    // Null when the QML did not load.
    QQuickWindow* window() const { return m_window; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void titleChanged();
    void openChanged();
    // After the window was hidden by close(), by its close button or by the window manager.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const QUrl& source, const QVariantMap& properties);
    void requestActivation(int epoch, int attemptsLeft);
    Workspace* workspace() const;

    QPointer<QQuickWindow> m_window;
    QString m_title;
    bool m_open = false;
    bool deleteOnClose = false;
    Workspace* m_workspace = nullptr;
    int activationEpoch = 0;
};
