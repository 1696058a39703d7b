#include "Settings/Window/HistoryExport.h"

#include "Platform/LocalFiles.h"

#include <QSaveFile>
#include <sys/stat.h>

namespace HistoryExport {

bool write(const QString& path, const QByteArray& data) {
    // A pipe, a device or a folder chosen by name is never replaced; a link to a file is written through.
    if (!LocalFiles::mayReplace(path)) {
        return false;
    }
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
