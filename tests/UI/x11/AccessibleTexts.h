#pragma once

#include "Platform/x11/X11TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <functional>

// Reads what another program's windows say through the desktop's accessibility bus, the way a
// screen reader does. The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the test's
// session bus.
namespace AccessibleTexts {

struct Node {
    QString service;
    QString path;
};

inline QDBusMessage call(const QDBusConnection& bus, const Node& node, const QString& interface, const QString& method,
                         const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 3000);
}

inline QList<Node> children(const QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply =
        call(bus, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    QList<Node> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return found;
    }
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

inline QString name(const QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply = call(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    return reply.arguments().isEmpty() ? QString()
                                       : reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// Whether the object is on the screen now: the "showing" bit of its state set.
inline bool showing(const QDBusConnection& bus, const Node& node) {
    constexpr uint showingBit = 25;
    const QDBusMessage reply = call(bus, node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    return words.size() > 1 && (words.at(showingBit / 32) & (1u << (showingBit % 32)));
}

// The accessibility bus, connected once.
inline QDBusConnection bus() {
    const QString connectionName = QStringLiteral("quillfen-test-a11y");
    QDBusConnection existing(connectionName);
    if (existing.isConnected()) {
        return existing;
    }
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    const QString address = reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    return QDBusConnection::connectToBus(address, connectionName);
}

using Visit = std::function<void(const QDBusConnection& bus, const Node& window, const Node& node)>;

// Calls `visit` with each accessible object on the screen (windows, texts and buttons) of the program
// with process `pid`, with the window it is in; nothing when the program has not registered.
inline void forEachShowing(qint64 pid, const Visit& visit) {
    const QDBusConnection a11y = bus();
    if (!a11y.isConnected()) {
        return;
    }
    const Node registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Node& application : children(a11y, registry)) {
        if (qint64(a11y.interface()->servicePid(application.service).value()) != pid) {
            continue;
        }
        // Breadth first, bounded, so a cycle in a broken tree cannot hang the test.
        QList<std::pair<Node, Node>> queue{{Node{}, application}};
        for (int visited = 0; !queue.isEmpty() && visited < 5000; ++visited) {
            const auto [window, node] = queue.takeFirst();
            if (node.path != application.path && !showing(a11y, node)) {
                continue;
            }
            visit(a11y, window, node);
            for (const Node& child : children(a11y, node)) {
                queue.append({node.path == application.path ? child : window, child});
            }
        }
    }
}

// The names of the accessible objects on the screen of the program with process `pid`; empty when
// it has not registered.
inline QStringList of(qint64 pid) {
    QStringList names;
    forEachShowing(pid,
                   [&](const QDBusConnection& a11y, const Node&, const Node& node) { names.append(name(a11y, node)); });
    return names;
}

// Where an object is on the screen, or an empty rectangle.
inline QRect extents(const QDBusConnection& bus, const Node& node) {
    constexpr uint screenCoordinates = 0;
    const QDBusMessage reply = call(bus, node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                    {QVariant::fromValue(screenCoordinates)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

// Where on the screen the object named `objectName` is, in the window of program `pid` that says
// `windowSays`; empty when no such window shows one.
inline QRect extentsOf(qint64 pid, const QString& windowSays, const QString& objectName) {
    QHash<QString, Node> saying;
    QList<std::pair<QString, Node>> named;
    forEachShowing(pid, [&](const QDBusConnection& a11y, const Node& window, const Node& node) {
        const QString text = name(a11y, node);
        if (text == windowSays) {
            saying.insert(window.path, window);
        }
        if (text == objectName) {
            named.append({window.path, node});
        }
    });
    for (const auto& [window, node] : named) {
        if (!saying.contains(window)) {
            continue;
        }
        if (const QRect box = extents(bus(), node); !box.isNull()) {
            return box;
        }
    }
    return {};
}

// Where the objects on the screen of the program with process `pid` whose names start with
// `prefix` are.
inline QList<QRect> placesOf(qint64 pid, const QString& prefix) {
    QList<QRect> places;
    forEachShowing(pid, [&](const QDBusConnection& a11y, const Node&, const Node& node) {
        if (name(a11y, node).startsWith(prefix)) {
            places.append(extents(a11y, node));
        }
    });
    return places;
}

// appEnvironment() for a program whose windows can be read on the accessibility bus.
inline QProcessEnvironment readableAppEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = appEnvironment(home);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

// Waits until the program with process `pid` shows an object named `text`.
inline bool waitUntilShown(qint64 pid, const QString& text) {
    return waitFor([&] { return of(pid).contains(text); });
}

// Waits until an object of the program with process `pid` whose name starts with `cardName` covers
// `area` of the screen: the bar's content slides in, and a click meets the card it aims at only
// once the card has reached it.
inline bool waitUntilCardCovers(qint64 pid, const QString& cardName, const QRect& area) {
    return waitFor([&] {
        const QList<QRect> places = placesOf(pid, cardName);
        return std::any_of(places.begin(), places.end(), [&area](const QRect& place) { return place.contains(area); });
    });
}

// Waits until the first card of the bar `bar` (an object whose name starts with `cardName`) has come
// to rest in its place, give or take a pixel of rounding.
inline bool waitUntilFirstCardInPlace(qint64 pid, const QString& bar, const QString& cardName) {
    const QPoint centre = cardCentre(windowGeometry(bar).topLeft(), 1);
    const QRect slot(centre - QPoint(232 / 2, 208 / 2), QSize(232, 208));
    return waitUntilCardCovers(pid, cardName, slot.adjusted(2, 2, -2, -2));
}

} // namespace AccessibleTexts
