/*
 * Carries the editor's content to the settings, either directly or after a connection test. Both
 * ways start only when canSave allows it, raise a busy flag that blocks a second start, and end in
 * finishSave, which closes the sheet or shows the error. The coroutines are static and hold the
 * editor through a QPointer, because it may be destroyed while they wait; they check it after a
 * wait before using it.
 */
#include "AI/AIChatClient.h"
#include "AI/AIHttpSession.h"
#include "AI/AIModelSettings.h"
#include "AI/AIRequestCancellation.h"
#include "Language/Localization.h"
#include "Settings/Window/ModelEditorModel.h"

#include <QMenu>
#include <QPointer>
#include <QQuickWindow>

void ModelEditorModel::save() {
    // The keyring may take a while to answer; a second press must not save twice.
    if (!canSave()) {
        return;
    }
    m_saving = true;
    Q_EMIT changed();
    // The arguments are copies taken now, so edits made during the wait do not enter this save.
    runSave(QPointer<ModelEditorModel>(this), {m_modelID, m_configuration, enabled}, m_credentials.keyArgument());
}

QCoro::Task<> ModelEditorModel::runSave(QPointer<ModelEditorModel> self, SavedModel model, std::optional<QString> key) {
    QCoro::Task<std::optional<ModelError>> saving = self->settings.save(std::move(model), std::move(key));
    const std::optional<ModelError> error = co_await std::move(saving);
    if (self) {
        // Lowered before finishSave, whose changed signal makes the form read canSave again.
        self->m_saving = false;
        self->finishSave(error);
    }
}

void ModelEditorModel::finishSave(std::optional<ModelError> error) {
    // On failure the sheet stays open and keeps the typed key, so the user can try again.
    if (error) {
        m_status = errorDescription(*error);
        Q_EMIT changed();
        return;
    }
    m_credentials = {};
    Q_EMIT changed();
    Q_EMIT dismissed();
}

void ModelEditorModel::test() {
    if (!canSave()) {
        return;
    }
    m_testing = true;
    m_status.reset();
    Q_EMIT changed();
    runTest(QPointer<ModelEditorModel>(this), m_configuration, m_credentials);
}

QCoro::Task<> ModelEditorModel::runTest(QPointer<ModelEditorModel> self, ModelConfiguration configuration,
                                        ModelCredentialDraft credentials) {
    // Captures the coroutine's own self by reference, which stays valid across the waits, and does
    // nothing once the editor is gone.
    const auto fail = [&self](const QString& message) {
        if (self) {
            self->m_testing = false;
            self->m_status = message;
            Q_EMIT self->changed();
        }
    };
    if (const std::optional<ModelError> error = configuration.validateGeneration()) {
        fail(errorDescription(*error));
        co_return;
    }
    QString key = credentials.typedKey.trimmed();
    // With a removal requested the key stays empty, so the test runs under the conditions the save
    // would create.
    if (key.isEmpty() && !credentials.removeSavedKey) {
        QCoro::Task<ModelResult<QString>> reading = self->settings.readKey(configuration);
        const ModelResult<QString> saved = co_await std::move(reading);
        if (!saved) {
            fail(errorDescription(*saved.error()));
            co_return;
        }
        key = saved.value();
    }
    if (!self) {
        co_return;
    }
    // Its own session: no cookies, no cache, no redirects, the configuration's own time-out.
    const auto http = std::make_shared<AIHttpSession>();
    // The editor owns the token, and the member set below lets cancel() and the destructor reach
    // it.
    auto* cancellation = new AIRequestCancellation(self);
    self->testCancellation = cancellation;
    QCoro::Task<AIChatResult> testing = AIChatClient(http).testConnection(configuration, key, cancellation);
    const AIChatResult result = co_await std::move(testing);
    // Must come before the token is touched: as a child of the editor, it was deleted along with
    // it.
    if (!self) {
        co_return;
    }
    const bool cancelled = cancellation->isCancelled();
    cancellation->deleteLater();
    // Checked before the result, so a test that succeeded just as the user cancelled is not saved.
    if (cancelled) {
        self->m_testing = false;
        Q_EMIT self->changed();
        co_return;
    }
    if (const auto* failure = std::get_if<AIChatFailure>(&result)) {
        if (failure->isCancellation()) {
            self->m_testing = false;
            Q_EMIT self->changed();
        } else {
            fail(failure->model ? errorDescription(*failure->model)
                                : localized(QStringLiteral(
                                      "Connection failed. Check the service address and network, then retry.")));
        }
        co_return;
    }
    QCoro::Task<std::optional<ModelError>> saving =
        self->settings.save({self->m_modelID, configuration, self->enabled}, credentials.keyArgument());
    const std::optional<ModelError> error = co_await std::move(saving);
    if (self) {
        self->m_testing = false;
        self->finishSave(error);
    }
}

void ModelEditorModel::cancel() {
    if (testCancellation) {
        testCancellation->cancel();
    }
    Q_EMIT dismissed();
}

void ModelEditorModel::presentMoreMenu(QQuickItem* anchor) {
    // The menu needs a window to be placed on screen, and its save entry would do nothing while
    // canSave is false.
    if (!anchor || !anchor->window() || !canSave()) {
        return;
    }
    QMenu menu;
    connect(menu.addAction(localized(QStringLiteral("Save without testing"))), &QAction::triggered, this,
            &ModelEditorModel::save);
    if (!m_isNew) {
        connect(menu.addAction(localized(QStringLiteral("Remove Saved Key"))), &QAction::triggered, this,
                &ModelEditorModel::removeKey);
    }
    // Opens at the anchor's lower left corner and blocks until the menu closes, so the menu can
    // live on the stack.
    menu.exec(anchor->mapToGlobal(QPointF(0, anchor->height())).toPoint());
}
