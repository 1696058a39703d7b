#pragma once

#include <QString>
#include <functional>
#include <optional>

// The program's modal one-line text prompt: a title, a message, a field holding the default value,
// OK (Return) and Cancel (Esc). Renames pinboards; clip cards use it for titles and new pinboards.
class TextPrompt {
public:
    // What the dialog gave back: whether OK ended it, and the field's text.
    struct Answer {
        bool accepted = false;
        QString text;
    };
    // Shows the dialog and blocks until it ends.
    using Presenter = std::function<Answer(const QString& title, const QString& message, const QString& defaultValue)>;
    // Receives the application's manual auto-hide suppression: true while the prompt is up.
    using SuppressAutoHide = std::function<void(bool)>;

    // The trimmed, non-empty text the user confirmed, or nothing. The bar's auto-hide stays
    // suppressed while the prompt is up and is switched off on every way out.
    static std::optional<QString> run(const QString& title, const QString& message, const QString& defaultValue);

    // The confirmed text with white space and line breaks cut from both ends; nothing when the
    // prompt was cancelled or the rest is empty.
    static std::optional<QString> result(const Answer& answer);

    // The application sets this once; unset, nothing is suppressed.
    static void setSuppressAutoHide(SuppressAutoHide suppress);
    // Replaces the dialog (tests); an unset presenter restores it.
    static void setPresenter(Presenter presenter);

private:
    static Answer presentDialog(const QString& title, const QString& message, const QString& defaultValue);
};
