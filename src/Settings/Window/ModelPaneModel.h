#pragma once

#include "AI/ModelGenerationOptions.h"
#include "AI/SavedModel.h"
#include "Settings/Window/ModelEditorModel.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AIModelSettings;
class UserDefaults;

// The Model pane: the saved models with their quick settings, the one in use, and the editor
// sheet for a new or a saved model. It keeps no models of its own: every change is made on a
// copy of the shared library and committed. Its status line lives only as long as the page.
class ModelPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QStringList enabledTitles READ enabledTitles NOTIFY changed)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(ModelEditorModel* editor READ editor NOTIFY editorChanged)
public:
    // Over the shared library and the platform's user defaults.
    explicit ModelPaneModel(QObject* parent = nullptr);
    ModelPaneModel(AIModelSettings& settings, std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~ModelPaneModel() override;

    int count() const;
    // One entry per saved model in library order: what its row shows.
    QVariantList rows() const;
    // The enabled models' names, the choices of "Use model".
    QStringList enabledTitles() const;
    // The active model among them; -1 when none is enabled.
    int activeIndex() const;
    QString status() const { return m_status.value_or(QString()); }
    ModelEditorModel* editor() const { return m_editor; }

    // Opens the editor on a new model; nothing is stored until it saves.
    Q_INVOKABLE void addModel();
    Q_INVOKABLE void editModel(const QString& id, bool showOptions);
    // Asks first; the model's key stays in the keyring.
    Q_INVOKABLE void removeModel(const QString& id);
    Q_INVOKABLE void chooseModel(int enabledIndex);
    Q_INVOKABLE void setEnabled(const QString& id, bool on);

    // The quick menus of a row and its actions menu, under `anchor`.
    Q_INVOKABLE void presentThinkingMenu(const QString& id, QQuickItem* anchor);
    Q_INVOKABLE void presentEffortMenu(const QString& id, QQuickItem* anchor);
    Q_INVOKABLE void presentContextMenu(const QString& id, QQuickItem* anchor);
    Q_INVOKABLE void presentActionsMenu(const QString& id, QQuickItem* anchor);

    // One field of one model changed and committed at once; a refusal goes to the status line.
    void quickChange(const QUuid& id, const std::function<void(SavedModel&)>& change);
    void setThinking(const QUuid& id, ThinkingMode mode);
    void setEffort(const QUuid& id, ReasoningEffort effort);
    void setContext(const QUuid& id, std::optional<qint64> tokens);
    void openEditor(const SavedModel& model, bool isNew, bool showOptions);
    void closeEditor();

Q_SIGNALS:
    void changed();
    void editorChanged();

private:
    std::optional<SavedModel> find(const QUuid& id) const;
    void setStatus(std::optional<QString> status);

    AIModelSettings& settings;
    std::shared_ptr<UserDefaults> defaults;
    std::optional<QString> m_status;
    QPointer<ModelEditorModel> m_editor;
};
