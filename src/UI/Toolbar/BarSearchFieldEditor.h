#pragma once

#include <QObject>
#include <QString>

class QQuickWindow;

// A selection in the search text, in UTF-16 code units.
struct BarTextRange {
    int location = 0;
    int length = 0;
    bool operator==(const BarTextRange&) const = default;
};

// What the search bridge needs of the field on screen: its keyboard status, text, selection and
// input-method composition. The view's coordinator implements it over the text input.
class BarSearchFieldEditor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QQuickWindow* window() const = 0;
    bool hasWindow() const { return window() != nullptr; }
    // The field's editor holds the keyboard of its window.
    virtual bool isFirstResponder() const = 0;
    // Asks the window to give the field the keyboard; false when it did not.
    virtual bool makeFirstResponder() = 0;
    virtual void clearFirstResponder() = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual BarTextRange selectedRange() const = 0;
    virtual void setSelectedRange(BarTextRange range) = 0;
    // An input method is composing (marked text).
    virtual bool hasMarkedText() const = 0;
};
