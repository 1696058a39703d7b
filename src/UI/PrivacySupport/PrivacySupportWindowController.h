#pragma once

#include "Catalogue/PrivacyPolicyCatalog.h"
#include "Settings/Window/SettingsTab.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class SecondaryWindowController;
class QQuickWindow;

// The one Privacy & Support window: the privacy policy in the interface language, or the help
// page, each followed by the support contact. It follows the interface language while it exists;
// closing only hides it. Main thread.
class PrivacySupportWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY documentChanged)
    Q_PROPERTY(QStringList lead READ lead NOTIFY documentChanged)
    Q_PROPERTY(QString updatedLine READ updatedLine NOTIFY documentChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY documentChanged)
    Q_PROPERTY(QString contactEmail READ contactEmail CONSTANT)
    Q_PROPERTY(bool hasOnlinePages READ hasOnlinePages CONSTANT)
public:
    static constexpr int width = 620;
    static constexpr int height = 610;

    struct Hooks {
        std::function<void(SettingsTab)> showSettings;
    };

    // `siteRoot` none: the build names no web site, so no online page is offered.
    PrivacySupportWindowController(std::optional<PrivacyPolicyCatalog> catalog, QString contactEmail,
                                   std::optional<QUrl> siteRoot, Hooks hooks, QObject* parent = nullptr);
    ~PrivacySupportWindowController() override;

    // Shows the window in front on "privacy" or "support"; another name shows the privacy page.
    void present(const QString& page);

    QString page() const { return m_page; }
    void setPage(const QString& page);
    bool hasDocument() const { return m_document.has_value(); }
    QStringList lead() const;
    QString updatedLine() const;
    QVariantList sections() const;
    QString contactEmail() const { return m_contactEmail; }
    bool hasOnlinePages() const { return siteRoot.has_value(); }
    QString title() const;
    QQuickWindow* window() const;
    bool isOpen() const;

    Q_INVOKABLE void openSettings(const QString& pane);
    Q_INVOKABLE void mailSupport();
    Q_INVOKABLE void openOnlinePolicy();
    Q_INVOKABLE void openOnlineSupport();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void pageChanged();
    void documentChanged();

private:
    void refreshLocalizedContent();

    std::optional<PrivacyPolicyCatalog> catalog;
    QString m_contactEmail;
    std::optional<QUrl> siteRoot;
    Hooks hooks;
    QString m_page = QStringLiteral("privacy");
    std::optional<PrivacyPolicyDocument> m_document;
    std::unique_ptr<SecondaryWindowController> host;
};
