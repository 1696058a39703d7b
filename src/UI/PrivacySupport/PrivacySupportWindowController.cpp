/*
 * Backs one window that shows either a privacy policy or a help page, and hands itself to the
 * window's QML as the property "model". What is shown depends on m_page, set through setPage, and
 * on m_document, picked from the catalogue for the current interface language.
 * refreshLocalizedContent brings the document and the window title up to date; the constructor,
 * present, a page change and a language change all lead to it.
 */
#include "UI/PrivacySupport/PrivacySupportWindowController.h"

#include "Language/Localization.h"
#include "UI/Windows/SecondaryWindowController.h"
#include "Util/ExternalLinks.h"

#include <QQuickWindow>
#include <QScreen>

PrivacySupportWindowController::PrivacySupportWindowController(std::optional<PrivacyPolicyCatalog> catalog,
                                                               QString contactEmail, std::optional<QUrl> siteRoot,
                                                               Hooks hooks, QObject* parent)
    : QObject(parent), catalog(std::move(catalog)), m_contactEmail(std::move(contactEmail)),
      siteRoot(std::move(siteRoot)), hooks(std::move(hooks)) {
    // Runs before the host is made, because title() below may take its text from the document
    // loaded here.
    refreshLocalizedContent();
    SecondaryWindowController::Options options;
    options.source = SecondaryWindowController::moduleUrl(QStringLiteral("UI/PrivacySupport/PrivacySupportWindow.qml"));
    options.title = title();
    options.properties.insert(QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(this)));
    host = std::make_unique<SecondaryWindowController>(std::move(options));
    if (QQuickWindow* shown = host->window()) {
        shown->setMinimumSize(QSize(500, 420));
        // Centred once, when made; later showings keep where the user left it.
        if (const QScreen* screen = shown->screen()) {
            // Half the window size is taken off the centre to get the top left corner: a 620 by
            // 610 window on a free area of 1920 by 1040 at the origin has centre (959, 519) and
            // lands at (649, 214).
            shown->setPosition(screen->availableGeometry().center() - QPoint(shown->width(), shown->height()) / 2);
        }
    }
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            &PrivacySupportWindowController::refreshLocalizedContent);
}

// Defined here because the header only declares SecondaryWindowController, and unique_ptr needs
// the full type to delete it.
PrivacySupportWindowController::~PrivacySupportWindowController() = default;

void PrivacySupportWindowController::present(const QString& page) {
    setPage(page);
    // setPage refreshes just when the page differs, so showing the same page again relies on this
    // call.
    refreshLocalizedContent();
    host->present();
}

void PrivacySupportWindowController::setPage(const QString& page) {
    // The match is exact, so "Support" also ends up as "privacy".
    const QString chosen = page == QLatin1StringView("support") ? page : QStringLiteral("privacy");
    if (chosen != m_page) {
        // Stored before the signal, so handlers already read the new page; the refresh then
        // retitles the window.
        m_page = chosen;
        Q_EMIT pageChanged();
        refreshLocalizedContent();
    }
}

QString PrivacySupportWindowController::title() const {
    if (m_page == QLatin1StringView("support")) {
        return localized(QStringLiteral("Help & Support"));
    }
    return m_document ? m_document->title : localized(QStringLiteral("Privacy Policy"));
}

void PrivacySupportWindowController::refreshLocalizedContent() {
    auto document = catalog ? catalog->document(Localization::shared().resolvedLanguage()) : std::nullopt;
    // Two empty documents compare equal, so having no catalogue raises no signal.
    if (document != m_document) {
        m_document = std::move(document);
        Q_EMIT documentChanged();
    }
    // Still null during the constructor's first call. The title is set even if the document stayed
    // the same, since the page or the language may have changed it.
    if (host) {
        host->setTitle(title());
    }
}

QStringList PrivacySupportWindowController::lead() const {
    return m_document ? m_document->lead : QStringList();
}

QString PrivacySupportWindowController::updatedLine() const {
    return m_document ? m_document->updatedLabel + QStringLiteral(": ") + m_document->sourceVersion : QString();
}

QVariantList PrivacySupportWindowController::sections() const {
    QVariantList list;
    if (m_document) {
        for (const PrivacyPolicySection& section : m_document->sections) {
            list.append(QVariantMap{{QStringLiteral("id"), section.id},
                                    {QStringLiteral("title"), section.title},
                                    {QStringLiteral("paragraphs"), section.paragraphs}});
        }
    }
    return list;
}

QQuickWindow* PrivacySupportWindowController::window() const {
    return host ? host->window() : nullptr;
}

bool PrivacySupportWindowController::isOpen() const {
    return host && host->isOpen();
}

void PrivacySupportWindowController::openSettings(const QString& pane) {
    const auto tab = SettingsTabs::fromRawValue(pane);
    // An unknown pane name does nothing, and calling an empty std::function would throw.
    if (tab && hooks.showSettings) {
        hooks.showSettings(*tab);
    }
}

void PrivacySupportWindowController::mailSupport() {
    ExternalLinks::open(QUrl(QStringLiteral("mailto:") + m_contactEmail));
}

void PrivacySupportWindowController::openOnlinePolicy() {
    if (siteRoot) {
        ExternalLinks::open(PrivacyPolicyCatalog::onlineURL(Localization::shared().resolvedLanguage(), *siteRoot));
    }
}

void PrivacySupportWindowController::openOnlineSupport() {
    if (siteRoot) {
        // Resolving replaces the last path segment: a root path of /app/ gives /app/support.html,
        // but /app gives /support.html.
        ExternalLinks::open(siteRoot->resolved(QUrl(QStringLiteral("support.html"))));
    }
}

void PrivacySupportWindowController::close() {
    host->close();
}
