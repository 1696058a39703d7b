/*
 * Opens the privacy and support window on demand and wires the callbacks through which the
 * settings and conversation windows reach it. The window is built at the first request and kept,
 * so later calls only present another page. Callbacks stored outside the controller hold a
 * QPointer and do nothing once the controller is gone.
 */
#include "App/AppController.h"

#include "Catalogue/PublicConfigurationStore.h"
#include "Catalogue/SupportContacts.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "UI/Conversation/ConversationWindowController.h"
#include "UI/PrivacySupport/PrivacySupportWindowController.h"

#include <QApplication>
#include <QPointer>

void AppController::showPrivacySupport(const QString& page) {
    if (!m_privacySupport) {
        QPointer<AppController> weak(this);
        const QVariantMap info = Platform::services().infoDictionary->dictionary();
        // The catalogue may be absent, in which case supportEmail is given an empty fallback.
        const auto& catalog = PrivacyPolicyCatalog::bundled();
        PrivacySupportWindowController::Hooks hooks;
        hooks.showSettings = [weak](SettingsTab tab) {
            if (weak) {
                weak->showSettings(tab);
            }
        };
        m_privacySupport = std::make_unique<PrivacySupportWindowController>(
            catalog, SupportContacts::supportEmail(info, catalog ? catalog->supportEmail : QString()),
            SupportContacts::siteRoot(info), std::move(hooks));
    }
    m_privacySupport->present(page);
}

void AppController::setUpPrivacyAndUpdates() {
    QPointer<AppController> weak(this);
    SettingsEnvironment& environment = SettingsEnvironment::shared();
    environment.showPrivacySupport = [weak](const QString& page) {
        if (weak) {
            weak->showPrivacySupport(page);
        }
    };
    environment.quit = [weak] {
        if (weak) {
            weak->quit();
        }
    };
    ConversationWindowController::environment().showPrivacyPolicy = [weak] {
        if (weak) {
            weak->showPrivacySupport(QStringLiteral("privacy"));
        }
    };
    // Called ahead of the demo-mode return because the update menu hooks are needed in demo mode
    // too; setUpUpdates makes its own demo check before starting anything.
    setUpUpdates();
    if (demoMode) {
        return;
    }
    // The store itself decides whether anything is fetched.
    PublicConfigurationStore::shared().requestRefresh(false);
    // With this as the connection's context, Qt drops the connection when the controller is
    // destroyed, so the raw capture cannot outlive it.
    connect(Platform::services().workspace.get(), &Workspace::applicationActivated, this,
            [this](const RunningApplication& application) {
                if (isQuillfen(application)) {
                    PublicConfigurationStore::shared().requestRefresh(false);
                }
            });
}
