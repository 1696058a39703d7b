#pragma once

#include "UI/Toolbar/BarKeyPress.h"
#include "UI/Toolbar/BarSearchFieldBridge.h"
#include "UI/Toolbar/BarSearchFieldEditor.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The search field's delegate: keeps the text input in step with the bar's search text, reports
// the start and end of editing, and turns Return, Esc, Tab, Shift-Tab and the arrows at the ends
// of the text into the bar's requests. While an input method composes, it intercepts no key,
// records no selection and never overwrites the text.
class BarSearchFieldCoordinator : public BarSearchFieldEditor {
    Q_OBJECT
    QML_ELEMENT
    // The text input on screen (a QtQuick TextInput).
    Q_PROPERTY(QQuickItem* field READ fieldItem WRITE setFieldItem NOTIFY fieldChanged)
    Q_PROPERTY(BarSearchFieldBridge* bridge READ bridge WRITE setBridge NOTIFY bridgeChanged)
    // The bar's search text; written into the field unless an input method is composing.
    Q_PROPERTY(QString boundText READ boundText WRITE setBoundText NOTIFY boundTextChanged)
public:
    // The field editor's commands the coordinator looks at.
    enum class Command {
        none,
        insertNewline,
        insertTab,
        insertBacktab,
        cancelOperation,
        moveUp,
        moveDown,
        moveLeft,
        moveRight
    };

    explicit BarSearchFieldCoordinator(QObject* parent = nullptr);
    ~BarSearchFieldCoordinator() override;

    QQuickItem* fieldItem() const { return input; }
    void setFieldItem(QQuickItem* field);
    BarSearchFieldBridge* bridge() const { return m_bridge; }
    void setBridge(BarSearchFieldBridge* bridge);
    QString boundText() const { return m_boundText; }
    void setBoundText(const QString& text);

    static Command command(const BarKeyPress& key);
    // The command table; true when the command was handled and the input must not perform it.
    bool perform(Command command);
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // The input's own edits: reported when they differ from the bound text.
    Q_INVOKABLE void fieldTextEdited(const QString& text);
    Q_INVOKABLE void editingChanged(bool editing);
    // The accessibility label: the given one, else the localised "Search Clipboard".
    Q_INVOKABLE static QString accessibilityName(const QString& label);

    QQuickWindow* window() const override;
    bool isFirstResponder() const override;
    bool makeFirstResponder() override;
    void clearFirstResponder() override;
    QString text() const override;
    void setText(const QString& text) override;
    BarTextRange selectedRange() const override;
    void setSelectedRange(BarTextRange range) override;
    bool hasMarkedText() const override;

Q_SIGNALS:
    void fieldChanged();
    void bridgeChanged();
    void boundTextChanged();
    void textEdited(const QString& text);
    void began();
    void ended();
    void submitted();
    void cancelled();
    void tabbed(bool backwards);
    void returnToClips();

private:
    void rememberSelection();
    void applyBoundText();

    QPointer<QQuickItem> input;
    QPointer<BarSearchFieldBridge> m_bridge;
    QString m_boundText;
};
