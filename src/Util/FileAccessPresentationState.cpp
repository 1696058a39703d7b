#include "Util/FileAccessPresentationState.h"

#include <QJSEngine>

FileAccessPresentationState& FileAccessPresentationState::shared() {
    static FileAccessPresentationState state;
    return state;
}

FileAccessPresentationState* FileAccessPresentationState::create(QQmlEngine*, QJSEngine*) {
    FileAccessPresentationState* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void FileAccessPresentationState::refresh() {
    ++m_revision;
    // Emptied before views hear of it, so the pictures they ask for are made under the new access.
    if (refreshAction) {
        refreshAction();
    }
    Q_EMIT revisionChanged();
}
