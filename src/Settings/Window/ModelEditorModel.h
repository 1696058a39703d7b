#pragma once

#include "AI/SavedModel.h"
#include "Settings/Window/ModelNumberText.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

class AIModelSettings;
class AIRequestCancellation;

// The key typed in the editor and whether the saved one is to go.
struct ModelCredentialDraft {
    QString typedKey;
    bool removeSavedKey = false;

    bool operator==(const ModelCredentialDraft&) const = default;

    // What saving hands on: the trimmed typed key; else "" to delete the saved one; else nothing,
    // which leaves the saved key alone.
    std::optional<QString> keyArgument() const;
};

// The model editor sheet: a private copy of one configuration edited field by field, its key,
// and the two ways to save it (after a connection test, or without). Nothing reaches the library
// or the keyring before a save succeeds; `dismissed` then closes the sheet.
class ModelEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the Model pane")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(bool moreOptions READ moreOptions WRITE setMoreOptions NOTIFY changed)
    Q_PROPERTY(bool showsKey READ showsKey WRITE setShowsKey NOTIFY changed)
    Q_PROPERTY(QStringList providerTitles READ providerTitles NOTIFY changed)
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY changed)
    Q_PROPERTY(QString baseURL READ baseURL WRITE setBaseURL NOTIFY changed)
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY changed)
    Q_PROPERTY(QString typedKey READ typedKey WRITE setTypedKey NOTIFY changed)
    Q_PROPERTY(QString keyPrompt READ keyPrompt NOTIFY changed)
    Q_PROPERTY(QStringList thinkingTitles READ thinkingTitles NOTIFY changed)
    Q_PROPERTY(int thinkingIndex READ thinkingIndex WRITE setThinkingIndex NOTIFY changed)
    Q_PROPERTY(bool showsBudgetControl READ showsBudgetControl NOTIFY changed)
    Q_PROPERTY(bool budgetMode READ budgetMode WRITE setBudgetMode NOTIFY changed)
    Q_PROPERTY(bool showsBudgetField READ showsBudgetField NOTIFY changed)
    Q_PROPERTY(bool showsEffort READ showsEffort NOTIFY changed)
    Q_PROPERTY(QStringList effortTitles READ effortTitles NOTIFY changed)
    Q_PROPERTY(int effortIndex READ effortIndex WRITE setEffortIndex NOTIFY changed)
    Q_PROPERTY(bool samplingEnabled READ samplingEnabled NOTIFY changed)
    Q_PROPERTY(bool supportsImages READ supportsImages WRITE setSupportsImages NOTIFY changed)
    Q_PROPERTY(QString stopSequences READ stopSequences WRITE setStopSequences NOTIFY changed)
    Q_PROPERTY(QString systemPrompt READ systemPrompt WRITE setSystemPrompt NOTIFY changed)
    Q_PROPERTY(int timeoutSeconds READ timeoutSeconds WRITE setTimeoutSeconds NOTIFY changed)
    Q_PROPERTY(QVariantMap numberTexts READ numberTexts NOTIFY changed)
    Q_PROPERTY(QStringList invalidFields READ invalidFieldList NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
public:
    static constexpr int minimumTimeout = 10;
    static constexpr int maximumTimeout = 900;
    static constexpr int timeoutStep = 10;

    ModelEditorModel(AIModelSettings& settings, SavedModel model, bool isNew, bool showOptions,
                     QObject* parent = nullptr);
    ~ModelEditorModel() override;

    const QUuid& modelID() const { return m_modelID; }
    const ModelConfiguration& configuration() const { return m_configuration; }
    const ModelCredentialDraft& credentials() const { return m_credentials; }
    const ModelNumberDrafts& numberDrafts() const { return m_numbers; }
    // Every change of the configuration goes through here, so its follow-ups run once.
    void setConfiguration(ModelConfiguration configuration);

    QString title() const;
    bool isNew() const { return m_isNew; }
    bool moreOptions() const { return m_moreOptions; }
    void setMoreOptions(bool on);
    bool showsKey() const { return m_showsKey; }
    void setShowsKey(bool on);
    QStringList providerTitles() const;
    int providerIndex() const;
    void setProviderIndex(int index);
    QString baseURL() const { return m_configuration.baseURL; }
    void setBaseURL(const QString& text);
    QString modelName() const { return m_configuration.model; }
    void setModelName(const QString& text);
    QString typedKey() const { return m_credentials.typedKey; }
    void setTypedKey(const QString& text);
    QString keyPrompt() const;
    QStringList thinkingTitles() const;
    int thinkingIndex() const;
    void setThinkingIndex(int index);
    bool showsBudgetControl() const;
    bool budgetMode() const { return m_budgetMode; }
    void setBudgetMode(bool on);
    bool showsBudgetField() const;
    bool showsEffort() const;
    QStringList effortTitles() const;
    int effortIndex() const;
    void setEffortIndex(int index);
    bool samplingEnabled() const { return m_configuration.thinking != ThinkingMode::enabled; }
    bool supportsImages() const { return m_configuration.supportsImages; }
    void setSupportsImages(bool on);
    QString stopSequences() const { return m_configuration.stopSequences; }
    void setStopSequences(const QString& text);
    QString systemPrompt() const { return m_configuration.systemPrompt; }
    void setSystemPrompt(const QString& text);
    int timeoutSeconds() const { return int(m_configuration.timeoutSeconds); }
    void setTimeoutSeconds(int seconds);
    Q_INVOKABLE QString timeoutText(int seconds) const;
    QVariantMap numberTexts() const;
    QStringList invalidFieldList() const;
    // The text of a numeric field, by its title.
    Q_INVOKABLE void setNumberText(const QString& title, const QString& text);
    QString status() const { return m_status.value_or(QString()); }
    bool testing() const { return m_testing; }
    bool busy() const { return m_testing || m_saving; }
    bool canSave() const { return !busy() && m_numbers.invalidFields.isEmpty(); }

    // Back to the defaults, keeping the address, model name, image support and provider.
    Q_INVOKABLE void resetOptions();
    Q_INVOKABLE void removeKey();
    // Saves without a test.
    Q_INVOKABLE void save();
    // Tests the connection with what is on screen now, then saves that.
    Q_INVOKABLE void test();
    // Stops a running test (its outcome is not shown) and closes the sheet.
    Q_INVOKABLE void cancel();
    // "Save without testing", and "Remove Saved Key" for a saved model, under `anchor`.
    Q_INVOKABLE void presentMoreMenu(QQuickItem* anchor);

Q_SIGNALS:
    void changed();
    void dismissed();

private:
    static QCoro::Task<> runSave(QPointer<ModelEditorModel> self, SavedModel model, std::optional<QString> key);
    static QCoro::Task<> runTest(QPointer<ModelEditorModel> self, ModelConfiguration configuration,
                                 ModelCredentialDraft credentials);
    void changeConfiguration(const std::function<void(ModelConfiguration&)>& change);
    void resyncNumbers(const ModelConfiguration& previous);
    void setStatus(std::optional<QString> status);
    void finishSave(std::optional<ModelError> error);

    AIModelSettings& settings;
    const QUuid m_modelID;
    const bool enabled;
    const bool m_isNew;
    bool m_moreOptions;
    bool m_showsKey = false;
    ModelConfiguration m_configuration;
    ModelCredentialDraft m_credentials;
    std::optional<QString> m_status;
    bool m_testing = false;
    bool m_saving = false;
    QPointer<AIRequestCancellation> testCancellation;
    ModelNumberDrafts m_numbers;
    bool m_budgetMode;
};
