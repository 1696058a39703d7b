#include "Settings/Window/HistoryExport.h"

#include <QSaveFile>
#include <sys/stat.h>

namespace HistoryExport {

bool write(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The temporary file gets its permissions before any content, so the history is never
    // readable by others, not even until the rename.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace HistoryExport
