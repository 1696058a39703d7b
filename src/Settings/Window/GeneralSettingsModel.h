#pragma once

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Settings;

// The rules of the General pane: the language and modifier choices, the formatted texts, the
// switches with side effects, sync, export and clearing. The page binds to it; it stores nothing
// of its own beyond the last export failure, which goes with the page.
class GeneralSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
    Q_PROPERTY(QStringList languageTitles READ languageTitles NOTIFY textsChanged)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY languageIndexChanged)
    Q_PROPERTY(QStringList modifierTitles READ modifierTitles NOTIFY textsChanged)
    Q_PROPERTY(int quickPasteIndex READ quickPasteIndex NOTIFY modifiersChanged)
    Q_PROPERTY(int plainTextIndex READ plainTextIndex NOTIFY modifiersChanged)
    Q_PROPERTY(QString barHeightText READ barHeightText NOTIFY barHeightTextChanged)
    Q_PROPERTY(int colorThemeIndex READ colorThemeIndex NOTIFY colorThemeChanged)
    Q_PROPERTY(QString colorThemeCaption READ colorThemeCaption NOTIFY colorThemeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentChanged)
    Q_PROPERTY(QVariantList accentShades READ accentShades NOTIFY accentChanged)
    Q_PROPERTY(QString syncCaption READ syncCaption NOTIFY syncChanged)
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportErrorChanged)
public:
    explicit GeneralSettingsModel(QObject* parent = nullptr);

    Settings& settings() const { return *m_settings; }
    QObject* settingsObject() const;

    QStringList languageTitles() const;
    int languageIndex() const;
    Q_INVOKABLE void chooseLanguage(int index);

    // One entry per quick-paste modifier, in menu order; the index is its place in that order.
    QStringList modifierTitles() const;
    int quickPasteIndex() const;
    int plainTextIndex() const;
    Q_INVOKABLE void chooseQuickPasteModifier(int index);
    Q_INVOKABLE void choosePlainTextModifier(int index);

    // "%d pt" with the whole points of the bar height.
    QString barHeightText() const;
    Q_INVOKABLE void setBarHeight(double points);

    int colorThemeIndex() const;
    QString colorThemeCaption() const;
    Q_INVOKABLE void chooseColorTheme(int index);
    // The stored accent, or the brand colour when it does not parse.
    QColor accentColor() const;
    QVariantList accentShades() const;
    Q_INVOKABLE void chooseAccentColor(const QColor& color);

    QString syncCaption() const;
    Q_INVOKABLE void toggleICloudSync();

    // Stores the choice, then takes what the login item really is, so that a failed change does
    // not leave the switch on.
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void clearHistory();

    QString exportError() const { return m_exportError; }
    // Asks where, then writes the history and pinboards there, owner-only.
    Q_INVOKABLE void exportHistory();
    // The export to a known path, built and written on a worker; false (and the failure text
    // shown) when it failed. The outcome of an export started later wins.
    QFuture<bool> exportHistory(const QString& path);

Q_SIGNALS:
    void textsChanged();
    void languageIndexChanged();
    void modifiersChanged();
    void barHeightTextChanged();
    void colorThemeChanged();
    void accentChanged();
    void syncChanged();
    void exportErrorChanged();

private:
    void setExportError(const QString& text);

    Settings* m_settings;
    QString m_exportError;
    quint64 exportGeneration = 0;
};
