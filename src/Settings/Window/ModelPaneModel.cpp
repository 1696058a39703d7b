/*
 * Turns the shared model library into the lists a QML page shows and carries the page's actions
 * back into it. Reads go straight to the settings object, and no copy of the models is held
 * between calls. A change copies the library, alters the copy, then commits it or puts the text of
 * a refusal in the status; libraryChanged makes the page read again. The row menus run modally and
 * lead to quickChange(), openEditor() or removeModel(), and at most one editor is open at a time.
 * Ids travel to QML as text and are parsed back with QUuid.
 */
#include "Settings/Window/ModelPaneModel.h"

#include "AI/AIModelSettings.h"
#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Settings/Window/ModelEditorModel.h"
#include "Settings/Window/ModelRowMenus.h"
#include "Settings/Window/SettingsEnvironment.h"

#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// QUuid's text constructor accepts this form, so an id sent to QML finds its model again when it
// comes back.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A menu of choices under `anchor`, the current one checked.
template <typename T>
void presentChoices(QQuickItem* anchor, const QList<ModelRowMenus::Choice<T>>& choices, const T& current,
                    const std::function<void(const T&)>& choose, const std::function<void(QMenu&)>& extend = {}) {
    // Without a window the anchor has no place on screen, so no menu opens and nothing changes.
    if (!anchor || !anchor->window()) {
        return;
    }
    QMenu menu;
    for (const auto& choice : choices) {
        QAction* item = menu.addAction(choice.title);
        // Only the current choice is checkable, so the others carry no check mark. A value outside
        // the list, such as a context of 10000 tokens, leaves every item unchecked.
        item->setCheckable(choice.value == current);
        item->setChecked(choice.value == current);
        QObject::connect(item, &QAction::triggered, &menu, [choose, value = choice.value] { choose(value); });
    }
    if (extend) {
        extend(menu);
    }
    // exec() blocks until the menu closes, so the chosen callback has run before the menu on the
    // stack is destroyed.
    menu.exec(anchor->mapToGlobal(QPointF(0, anchor->height())).toPoint());
}

} // namespace

ModelPaneModel::ModelPaneModel(QObject* parent)
    : ModelPaneModel(AIModelSettings::shared(), Platform::services().userDefaults, parent) {}

ModelPaneModel::ModelPaneModel(AIModelSettings& settings, std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), settings(settings), defaults(std::move(defaults)) {
    connect(&settings, &AIModelSettings::libraryChanged, this, &ModelPaneModel::changed);
    Localization& localization = Localization::shared();
    // The status holds text that was translated when it was set, so a language change drops it
    // instead of leaving it in the old language.
    connect(&localization, &Localization::languageDidChange, this, [this] { setStatus(std::nullopt); });
    // setStatus() signals only when the status differs, so the translated row labels need this
    // connection of their own.
    connect(&localization, &Localization::resolvedLanguageChanged, this, &ModelPaneModel::changed);
}

// Deletes an open editor while this object's members still exist, earlier than the QObject base
// would delete its children. With no editor the pointer is null and the delete does nothing.
ModelPaneModel::~ModelPaneModel() {
    delete m_editor;
}

int ModelPaneModel::count() const {
    return int(settings.library().models.size());
}

// The effort text reads "Token budget" when a budget is set, whatever effort is stored.
// effortEnabled needs an enabled model with thinking on, the same test presentEffortMenu() makes
// before it opens anything.
QVariantList ModelPaneModel::rows() const {
    QVariantList rows;
    for (const SavedModel& model : settings.library().models) {
        const ModelConfiguration& c = model.configuration;
        const bool thinkingOn = c.thinking == ThinkingMode::enabled;
        rows.append(QVariantMap{
            {QStringLiteral("id"), idText(model.id)},
            {QStringLiteral("name"), c.model},
            {QStringLiteral("provider"), ModelRowMenus::providerTitle(c.provider)},
            {QStringLiteral("enabled"), model.isEnabled},
            {QStringLiteral("thinking"), ModelRowMenus::thinkingLabel(c.thinking)},
            {QStringLiteral("budget"), c.thinkingBudget.has_value()},
            {QStringLiteral("effort"), c.thinkingBudget ? localized(QStringLiteral("Token budget"))
                                                        : ModelRowMenus::effortLabel(c.reasoningEffort)},
            {QStringLiteral("effortEnabled"), model.isEnabled && thinkingOn},
            {QStringLiteral("context"), ModelRowMenus::contextLabel(c.contextTokens)},
        });
    }
    return rows;
}

QStringList ModelPaneModel::enabledTitles() const {
    QStringList titles;
    for (const SavedModel& model : settings.library().enabledModels()) {
        titles.append(model.configuration.model);
    }
    return titles;
}

// The index is a position in enabledModels(), the list behind enabledTitles() and chooseModel(),
// not a position in rows(). If that list is A then C and C is active, the result is 1, even when a
// disabled B makes C the third row.
int ModelPaneModel::activeIndex() const {
    const ModelLibrary& library = settings.library();
    const std::optional<SavedModel> active = library.activeModel();
    if (!active) {
        return -1;
    }
    const QList<SavedModel> enabled = library.enabledModels();
    for (qsizetype n = 0; n < enabled.size(); ++n) {
        if (enabled[n].id == active->id) {
            return int(n);
        }
    }
    return -1;
}

void ModelPaneModel::setStatus(std::optional<QString> status) {
    if (status != m_status) {
        m_status = std::move(status);
        Q_EMIT changed();
    }
}

// Returns a copy, so a caller can hold it while a menu is open, or change it, without touching the
// library.
std::optional<SavedModel> ModelPaneModel::find(const QUuid& id) const {
    for (const SavedModel& model : settings.library().models) {
        if (model.id == id) {
            return model;
        }
    }
    return std::nullopt;
}

void ModelPaneModel::addModel() {
    // An earlier set-up that never became usable is offered for completion.
    const ModelConfiguration legacy = defaults ? ModelConfiguration::load(*defaults) : ModelConfiguration{};
    // The earlier configuration is used only while the library is empty and its endpoint is not
    // usable; otherwise the editor starts from a default one. Either way the model gets a fresh id
    // and starts enabled.
    const bool completeLegacy = settings.library().models.isEmpty() && !legacy.endpoint().ok();
    openEditor({QUuid::createUuid(), completeLegacy ? legacy : ModelConfiguration{}, true}, true, false);
}

void ModelPaneModel::editModel(const QString& id, bool showOptions) {
    if (const std::optional<SavedModel> model = find(QUuid(id))) {
        openEditor(*model, false, showOptions);
    }
}

// An editor already open is closed first, so the page sees editorChanged twice: once with null,
// then with the new editor.
void ModelPaneModel::openEditor(const SavedModel& model, bool isNew, bool showOptions) {
    closeEditor();
    m_editor = new ModelEditorModel(settings, model, isNew, showOptions, this);
    connect(m_editor, &ModelEditorModel::dismissed, this, &ModelPaneModel::closeEditor);
    Q_EMIT editorChanged();
}

void ModelPaneModel::closeEditor() {
    if (ModelEditorModel* editor = m_editor) {
        // Cleared before the signal, so a listener reads null and a nested closeEditor() finds
        // nothing left to close.
        m_editor = nullptr;
        Q_EMIT editorChanged();
        // It may be the sender of the dismissal that brought us here.
        editor->deleteLater();
    }
}

void ModelPaneModel::removeModel(const QString& id) {
    const QUuid uuid(id);
    const std::function<bool(const QString&, const QString&, const QString&)>& confirm =
        SettingsEnvironment::shared().confirmRemoval;
    // The id is checked before asking, so a row that no longer exists raises no question. With no
    // confirm function set, nothing is removed.
    if (!find(uuid) || !confirm ||
        !confirm(localized(QStringLiteral("Remove model?")),
                 localized(QStringLiteral("The model configuration will be removed. Saved keys stay in Keychain.")),
                 localized(QStringLiteral("Remove")))) {
        return;
    }
    // Read after the answer, so changes committed while the question was open are kept.
    ModelLibrary library = settings.library();
    library.remove(uuid);
    settings.commit(library);
}

void ModelPaneModel::chooseModel(int enabledIndex) {
    const QList<SavedModel> enabled = settings.library().enabledModels();
    // An index of -1, or one from an older and longer list, is ignored.
    if (enabledIndex < 0 || enabledIndex >= enabled.size()) {
        return;
    }
    ModelLibrary library = settings.library();
    // select() works on the local copy, so returning without a commit leaves the shared library as
    // it was.
    if (const std::optional<ModelError> error = library.select(enabled[enabledIndex].id)) {
        setStatus(errorDescription(*error));
        return;
    }
    settings.commit(library);
    setStatus(std::nullopt);
}

// Finds the model afresh by id and applies the change to that copy, so a menu that stayed open
// alters only its own field and keeps edits made meanwhile. upsert() may refuse the result; only
// an accepted one is committed, and that also clears an earlier refusal from the status.
void ModelPaneModel::quickChange(const QUuid& id, const std::function<void(SavedModel&)>& change) {
    std::optional<SavedModel> model = find(id);
    if (!model) {
        return;
    }
    change(*model);
    ModelLibrary library = settings.library();
    if (const std::optional<ModelError> error = library.upsert(*model)) {
        // When the same refusal comes twice the status does not differ and setStatus() stays
        // silent, so this path cannot rely on it to signal.
        setStatus(errorDescription(*error));
        // The row's control shows the stored value again.
        Q_EMIT changed();
        return;
    }
    settings.commit(library);
    setStatus(std::nullopt);
}

void ModelPaneModel::setEnabled(const QString& id, bool on) {
    quickChange(QUuid(id), [on](SavedModel& model) { model.isEnabled = on; });
}

void ModelPaneModel::setThinking(const QUuid& id, ThinkingMode mode) {
    quickChange(id, [mode](SavedModel& model) { model.configuration.thinking = mode; });
}

void ModelPaneModel::setEffort(const QUuid& id, ReasoningEffort effort) {
    quickChange(id, [effort](SavedModel& model) { model.configuration.reasoningEffort = effort; });
}

void ModelPaneModel::setContext(const QUuid& id, std::optional<qint64> tokens) {
    quickChange(id, [tokens](SavedModel& model) { model.configuration.contextTokens = tokens; });
}

void ModelPaneModel::presentThinkingMenu(const QString& id, QQuickItem* anchor) {
    const std::optional<SavedModel> model = find(QUuid(id));
    if (!model || !model->isEnabled) {
        return;
    }
    // The template argument is spelled out because a type cannot be deduced from a lambda passed
    // as std::function.
    presentChoices<ThinkingMode>(anchor, ModelRowMenus::thinkingChoices(), model->configuration.thinking,
                                 [this, uuid = model->id](const ThinkingMode& mode) { setThinking(uuid, mode); });
}

// Does nothing unless the model is enabled and its thinking is on. After that a token budget leads
// to the editor, which needs no anchor, and without one the effort menu opens.
void ModelPaneModel::presentEffortMenu(const QString& id, QQuickItem* anchor) {
    const std::optional<SavedModel> model = find(QUuid(id));
    if (!model || !model->isEnabled || model->configuration.thinking != ThinkingMode::enabled) {
        return;
    }
    // With a token budget the budget is edited in the editor.
    if (model->configuration.thinkingBudget) {
        openEditor(*model, false, true);
        return;
    }
    presentChoices<ReasoningEffort>(
        anchor, ModelRowMenus::effortChoices(), model->configuration.reasoningEffort,
        [this, uuid = model->id](const ReasoningEffort& effort) { setEffort(uuid, effort); });
}

void ModelPaneModel::presentContextMenu(const QString& id, QQuickItem* anchor) {
    const std::optional<SavedModel> model = find(QUuid(id));
    if (!model || !model->isEnabled) {
        return;
    }
    presentChoices<std::optional<qint64>>(
        anchor, ModelRowMenus::contextChoices(), model->configuration.contextTokens,
        [this, uuid = model->id](const std::optional<qint64>& tokens) { setContext(uuid, tokens); },
        [this, &model](QMenu& menu) {
            // presentChoices() runs this before the menu opens, while `model` is still in scope,
            // so capturing it by reference holds. The action takes its own copy, and the editor
            // starts from the model as it was then.
            menu.addSeparator();
            connect(menu.addAction(localized(QStringLiteral("Custom…"))), &QAction::triggered, this,
                    [this, saved = *model] { openEditor(saved, false, true); });
        });
}

// Unlike the quick menus, this one also opens for a disabled model, so such a model can still be
// edited or removed.
void ModelPaneModel::presentActionsMenu(const QString& id, QQuickItem* anchor) {
    const std::optional<SavedModel> model = find(QUuid(id));
    if (!model || !anchor || !anchor->window()) {
        return;
    }
    QMenu menu;
    connect(menu.addAction(localized(QStringLiteral("Edit Model"))), &QAction::triggered, this,
            [this, saved = *model] { openEditor(saved, false, false); });
    connect(menu.addAction(localized(QStringLiteral("More options"))), &QAction::triggered, this,
            [this, saved = *model] { openEditor(saved, false, true); });
    menu.addSeparator();
    // Asked only after the menu has closed, so the question is not stacked on the menu.
    bool remove = false;
    connect(menu.addAction(localized(QStringLiteral("Remove"))), &QAction::triggered, this,
            [&remove] { remove = true; });
    menu.exec(anchor->mapToGlobal(QPointF(0, anchor->height())).toPoint());
    // The triggered signal is delivered before exec() returns, so the flag is final here; closing
    // the menu without a choice leaves it false.
    if (remove) {
        removeModel(id);
    }
}
