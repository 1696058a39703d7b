/*
 * Holds the state behind the model editor form. A setter for a configuration field copies the
 * configuration, changes the copy and hands it to setConfiguration, which compares it with the
 * current one, drops a budget the provider cannot take, clears the status, brings the number
 * drafts into line and emits changed. Choices travel as positions in the ModelOptions lists, so
 * the title lists must keep the same order. Key, display flags and number drafts live outside the
 * configuration, so the methods that touch them emit changed themselves.
 */
#include "Settings/Window/ModelEditorModel.h"

#include "AI/AIRequestCancellation.h"
#include "Language/Localization.h"
#include "Settings/Window/ModelRowMenus.h"

#include <variant>

namespace {

using IntegerOption = std::optional<qint64> ModelConfiguration::*;
using DecimalOption = std::optional<double> ModelConfiguration::*;

// The title is more than a label: it keys the drafts and the numberTexts map, and setNumberText
// looks the field up by it, so titles must stay unique and match what the form passes in.
struct NumberField {
    QString title;
    // A pointer to member names an option without belonging to one configuration. std::visit
    // recovers whether it is an integer or a decimal, which lets one loop serve both kinds.
    std::variant<IntegerOption, DecimalOption> option;
};

// Every numeric field of the form, by its title (also its key in the drafts).
const QList<NumberField>& numberFields() {
    static const QList<NumberField> fields{
        {QStringLiteral("Thinking budget (tokens)"), &ModelConfiguration::thinkingBudget},
        {QStringLiteral("Output limit (tokens)"), &ModelConfiguration::maxOutputTokens},
        {QStringLiteral("Context budget (estimated tokens)"), &ModelConfiguration::contextTokens},
        {QStringLiteral("Previous turns"), &ModelConfiguration::historyTurns},
        {QStringLiteral("Temperature"), &ModelConfiguration::temperature},
        {QStringLiteral("Top P"), &ModelConfiguration::topP},
        {QStringLiteral("Presence penalty"), &ModelConfiguration::presencePenalty},
        {QStringLiteral("Frequency penalty"), &ModelConfiguration::frequencyPenalty},
        {QStringLiteral("Seed"), &ModelConfiguration::seed},
    };
    return fields;
}

// Gives -1 for a value that is not in the list; the index setters ignore -1 when it comes back.
template <typename T> int indexIn(const QList<T>& cases, T value) {
    return int(cases.indexOf(value));
}

} // namespace

std::optional<QString> ModelCredentialDraft::keyArgument() const {
    const QString key = typedKey.trimmed();
    // A typed key wins over a requested removal, and one made of blanks counts as not typed.
    if (!key.isEmpty()) {
        return key;
    }
    // An empty string inside the optional and an empty optional mean different things here, so the
    // two must not be merged.
    return removeSavedKey ? std::optional(QString()) : std::nullopt;
}

// m_budgetMode is read from m_configuration, so it has to stay declared after it: members are
// initialised in declaration order, whatever the order written here.
ModelEditorModel::ModelEditorModel(AIModelSettings& settings, SavedModel model, bool isNew, bool showOptions,
                                   QObject* parent)
    : QObject(parent), settings(settings), m_modelID(model.id), enabled(model.isEnabled), m_isNew(isNew),
      m_moreOptions(showOptions), m_configuration(std::move(model.configuration)),
      m_budgetMode(m_configuration.thinkingBudget.has_value()) {
    Localization& localization = Localization::shared();
    // The status is stored as finished text in the old language and cannot be translated again, so
    // it is dropped. Titles and prompts are looked up on each read and only need the changed
    // signal below.
    connect(&localization, &Localization::languageDidChange, this, [this] { setStatus(std::nullopt); });
    connect(&localization, &Localization::resolvedLanguageChanged, this, &ModelEditorModel::changed);
}

ModelEditorModel::~ModelEditorModel() {
    if (testCancellation) {
        testCancellation->cancel();
    }
}

void ModelEditorModel::setConfiguration(ModelConfiguration configuration) {
    // Writing back an equal value stops here, so it neither clears the status nor sends a signal
    // that could start another round of bindings.
    if (configuration == m_configuration) {
        return;
    }
    const ModelConfiguration previous = std::exchange(m_configuration, std::move(configuration));
    // A budget the new dialect cannot send goes, and with it the budget control.
    if (previous.provider != m_configuration.provider &&
        !ModelOptions::supportsThinkingBudget(m_configuration.provider)) {
        m_configuration.thinkingBudget.reset();
        m_budgetMode = false;
    }
    // The message described the configuration as it was before this change.
    m_status.reset();
    // Runs after the budget was dropped, so that removal counts as a difference too: with 2048
    // before and nothing now, the budget's draft is resynced.
    resyncNumbers(previous);
    Q_EMIT changed();
}

void ModelEditorModel::changeConfiguration(const std::function<void(ModelConfiguration&)>& change) {
    // The change is made on a copy because setConfiguration compares old with new; edited in
    // place, the two would be equal and no follow-up would run.
    ModelConfiguration next = m_configuration;
    change(next);
    setConfiguration(std::move(next));
}

void ModelEditorModel::resyncNumbers(const ModelConfiguration& previous) {
    for (const NumberField& field : numberFields()) {
        std::visit(
            [&](auto option) {
                // Fields whose value stayed the same are skipped, so changing the model name does
                // not disturb a number still being typed.
                if (previous.*option != m_configuration.*option) {
                    m_numbers.resync(field.title, m_configuration.*option);
                }
            },
            field.option);
    }
}

void ModelEditorModel::setStatus(std::optional<QString> status) {
    if (status != m_status) {
        m_status = std::move(status);
        Q_EMIT changed();
    }
}

QString ModelEditorModel::title() const {
    return localized(m_isNew ? QStringLiteral("Add Model") : QStringLiteral("Edit Model"));
}

void ModelEditorModel::setMoreOptions(bool on) {
    if (on != m_moreOptions) {
        m_moreOptions = on;
        Q_EMIT changed();
    }
}

void ModelEditorModel::setShowsKey(bool on) {
    if (on != m_showsKey) {
        m_showsKey = on;
        Q_EMIT changed();
    }
}

QStringList ModelEditorModel::providerTitles() const {
    QStringList titles;
    for (const ModelProvider provider : ModelOptions::allProviders()) {
        titles.append(ModelRowMenus::providerTitle(provider));
    }
    return titles;
}

int ModelEditorModel::providerIndex() const {
    return indexIn(ModelOptions::allProviders(), m_configuration.provider);
}

void ModelEditorModel::setProviderIndex(int index) {
    const QList<ModelProvider> providers = ModelOptions::allProviders();
    // Guards the list access against -1, which providerIndex itself can return, and against
    // positions past the end.
    if (index >= 0 && index < providers.size()) {
        changeConfiguration([&](ModelConfiguration& c) { c.provider = providers[index]; });
    }
}

void ModelEditorModel::setBaseURL(const QString& text) {
    changeConfiguration([&](ModelConfiguration& c) { c.baseURL = text; });
}

void ModelEditorModel::setModelName(const QString& text) {
    changeConfiguration([&](ModelConfiguration& c) { c.model = text; });
}

void ModelEditorModel::setTypedKey(const QString& text) {
    if (text != m_credentials.typedKey) {
        m_credentials.typedKey = text;
        Q_EMIT changed();
    }
}

QString ModelEditorModel::keyPrompt() const {
    if (m_credentials.removeSavedKey) {
        return localized(QStringLiteral("Key will be removed when saved"));
    }
    // A new model has no key of its own to keep.
    return localized(m_isNew ? QStringLiteral("Paste your API key")
                             : QStringLiteral("Leave blank to keep the saved key"));
}

QStringList ModelEditorModel::thinkingTitles() const {
    QStringList titles;
    // These titles come from thinkingChoices(), while thinkingIndex and setThinkingIndex count in
    // allThinkingModes(). Both lists need the same modes in the same order, or a row would select
    // another mode.
    for (const auto& choice : ModelRowMenus::thinkingChoices()) {
        titles.append(choice.title);
    }
    return titles;
}

int ModelEditorModel::thinkingIndex() const {
    return indexIn(ModelOptions::allThinkingModes(), m_configuration.thinking);
}

void ModelEditorModel::setThinkingIndex(int index) {
    const QList<ThinkingMode> modes = ModelOptions::allThinkingModes();
    if (index >= 0 && index < modes.size()) {
        changeConfiguration([&](ModelConfiguration& c) { c.thinking = modes[index]; });
    }
}

bool ModelEditorModel::showsBudgetControl() const {
    return m_configuration.thinking == ThinkingMode::enabled &&
           ModelOptions::supportsThinkingBudget(m_configuration.provider);
}

void ModelEditorModel::setBudgetMode(bool on) {
    if (on == m_budgetMode) {
        return;
    }
    // Set before the configuration changes, because the changed signal sent from there makes the
    // form read budgetMode again.
    m_budgetMode = on;
    // A budget starts afresh, and an effort is never sent beside it.
    changeConfiguration([on](ModelConfiguration& c) {
        if (on) {
            c.thinkingBudget = 2048;
            c.reasoningEffort = ReasoningEffort::serviceDefault;
        } else {
            c.thinkingBudget.reset();
        }
    });
    // Needed when the configuration did not change, for example when the mode is switched off
    // while the budget is already empty: setConfiguration then returns without a signal although
    // the flag has changed.
    Q_EMIT changed();
}

bool ModelEditorModel::showsBudgetField() const {
    return showsBudgetControl() && m_budgetMode;
}

bool ModelEditorModel::showsEffort() const {
    // With thinking enabled, exactly one of budget field and effort is shown. A provider without
    // budget support has no budget field, so it gets the effort.
    return m_configuration.thinking == ThinkingMode::enabled && !showsBudgetField();
}

QStringList ModelEditorModel::effortTitles() const {
    QStringList titles;
    for (const ReasoningEffort effort : ModelOptions::allEfforts()) {
        titles.append(ModelOptions::title(effort));
    }
    return titles;
}

int ModelEditorModel::effortIndex() const {
    return indexIn(ModelOptions::allEfforts(), m_configuration.reasoningEffort);
}

void ModelEditorModel::setEffortIndex(int index) {
    const QList<ReasoningEffort> efforts = ModelOptions::allEfforts();
    if (index >= 0 && index < efforts.size()) {
        changeConfiguration([&](ModelConfiguration& c) { c.reasoningEffort = efforts[index]; });
    }
}

void ModelEditorModel::setSupportsImages(bool on) {
    changeConfiguration([on](ModelConfiguration& c) { c.supportsImages = on; });
}

void ModelEditorModel::setStopSequences(const QString& text) {
    changeConfiguration([&](ModelConfiguration& c) { c.stopSequences = text; });
}

void ModelEditorModel::setSystemPrompt(const QString& text) {
    changeConfiguration([&](ModelConfiguration& c) { c.systemPrompt = text; });
}

void ModelEditorModel::setTimeoutSeconds(int seconds) {
    // Values are limited but not rounded to the step: 5 becomes 10, 1000 becomes 900, and 15 stays
    // 15.
    const int bounded = std::clamp(seconds, minimumTimeout, maximumTimeout);
    changeConfiguration([bounded](ModelConfiguration& c) { c.timeoutSeconds = bounded; });
}

QString ModelEditorModel::timeoutText(int seconds) const {
    return localizedWithCount(QStringLiteral("%d s"), seconds);
}

QVariantMap ModelEditorModel::numberTexts() const {
    QVariantMap texts;
    for (const NumberField& field : numberFields()) {
        std::visit(
            [&](auto option) { texts.insert(field.title, m_numbers.text(field.title, m_configuration.*option)); },
            field.option);
    }
    return texts;
}

QStringList ModelEditorModel::invalidFieldList() const {
    QStringList titles(m_numbers.invalidFields.cbegin(), m_numbers.invalidFields.cend());
    // Sorting gives the form a stable order that does not depend on how the drafts store the
    // titles.
    titles.sort();
    return titles;
}

void ModelEditorModel::setNumberText(const QString& title, const QString& text) {
    for (const NumberField& field : numberFields()) {
        if (field.title != title) {
            continue;
        }
        std::visit(
            [&](auto option) {
                // Works on a copy of the option, so the configuration itself still changes only
                // through changeConfiguration.
                auto value = m_configuration.*option;
                // The draft takes the text first, since the configuration change below can call
                // resync for this same field.
                m_numbers.edit(title, text, value);
                changeConfiguration([&](ModelConfiguration& c) { c.*option = value; });
            },
            field.option);
        // The text can change while the value does not: a temperature going from "1" to "1.0"
        // leaves the configuration equal, and setConfiguration stays silent. The texts and the
        // list of invalid fields must still be read again.
        Q_EMIT changed();
        return;
    }
}

void ModelEditorModel::resetOptions() {
    ModelConfiguration fresh;
    fresh.baseURL = m_configuration.baseURL;
    fresh.model = m_configuration.model;
    fresh.supportsImages = m_configuration.supportsImages;
    fresh.provider = m_configuration.provider;
    m_budgetMode = false;
    // Cleared before the new configuration goes in, so that the signal sent from there already
    // finds no old texts or invalid fields.
    m_numbers.clear();
    setConfiguration(std::move(fresh));
    // If the options were already at their defaults, setConfiguration sends nothing, yet the
    // drafts and the budget mode may have changed.
    Q_EMIT changed();
}

void ModelEditorModel::removeKey() {
    // Only notes the wish and discards a typed key, which would otherwise win in keyArgument; the
    // saved key is untouched until a save.
    m_credentials = {QString(), true};
    m_status = localized(QStringLiteral("Key will be removed when saved"));
    Q_EMIT changed();
}
