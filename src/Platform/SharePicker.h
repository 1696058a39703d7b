#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QVariantList>
#include <functional>
#include <memory>

class QWindow;

// The choice of the ways the desktop can pass items on (open them, send them by e-mail), made over
// the items to share. It answers through its signals, on the main thread: first a choice or a
// dismissal, then, after a choice, the service's success or failure.
class SharePicker : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SharePicker>(const QVariantList& items)>;

    // The services a picker may offer.
    static constexpr const char* openService = "open";
    static constexpr const char* emailService = "email";
    // Not a service: the entry that says nothing here can take the items.
    static constexpr const char* noService = "none";

    // Why a chosen service did not share the items.
    enum class Failure {
        // The desktop's tool for it is missing or could not run.
        notStarted,
        // Nothing on this computer is set up to take the items that way (no mail program).
        noApplication,
        // The tool ran and reported a failure.
        failed,
    };
    Q_ENUM(Failure)

    using QObject::QObject;
    ~SharePicker() override = default;

    // Shows the picker next to the anchor, a rectangle in the window's coordinates, below it where
    // there is room.
    virtual void show(QWindow* window, const QRect& anchor) = 0;
    // What the picker shows for each service, in the user's language: the caller localises.
    void setServiceTitles(QHash<QString, QString> titles) { serviceTitles = std::move(titles); }

    // A picker over the items: the desktop's on the xcb platform, a recording one elsewhere, unless
    // a factory was set.
    static std::unique_ptr<SharePicker> make(const QVariantList& items);
    // Replaces the way pickers are made (tests); an empty factory restores the default.
    static void setFactory(Factory factory);

Q_SIGNALS:
    // The user closed the picker without choosing.
    void dismissed();
    void didChoose(const QString& service);
    void didShare(const QString& service);
    void didFailToShare(const QString& service, SharePicker::Failure failure);

protected:
    // The title set for the service, else its name.
    QString title(const QString& service) const { return serviceTitles.value(service, service); }

private:
    QHash<QString, QString> serviceTitles;
};
