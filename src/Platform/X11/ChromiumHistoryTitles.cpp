#include "Platform/X11/ChromiumHistoryTitles.h"

#include "Platform/LocalFiles.h"

#include <QFile>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// SQLite asks after this many steps of its machine whether to go on.
constexpr int stepsPerCheck = 1000;
// An indexed lookup takes a few dozen steps; a forged file without the index makes each one a
// scan, and the budget then ends the reading at a cost that grows only with the input.
constexpr qint64 stepsPerAddress = 1000;
constexpr qint64 bytesPerStep = 4;

int overBudget(void* checksLeft) {
    return --*static_cast<qint64*>(checksLeft) < 0 ? 1 : 0;
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

struct Statement {
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

bool unchanged(const struct stat& before, const struct stat& after) {
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino && before.st_size == after.st_size &&
           before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

} // namespace

namespace ChromiumHistoryTitles {

QHash<QString, QString> lookUp(const QByteArray& database, const QList<QString>& urls) {
    QHash<QString, QString> titles;
    if (urls.isEmpty() || !database.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
        return titles;
    }
    Connection connection;
    if (sqlite3_open_v2(":memory:", &connection.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        return titles;
    }
    sqlite3* db = connection.db;
    // The file's schema is outside input: it runs no functions, views or triggers of its own.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    // Read-only over the bytes themselves: SQLite neither copies nor writes them.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(database.constData()));
    if (sqlite3_deserialize(db, "main", bytes, database.size(), database.size(), SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK) {
        return titles;
    }
    qint64 addressBytes = 0;
    for (const QString& url : urls) {
        addressBytes += url.size();
    }
    qint64 checksLeft =
        (database.size() / bytesPerStep + addressBytes + stepsPerAddress * urls.size()) / stepsPerCheck + 1;
    sqlite3_progress_handler(db, stepsPerCheck, overBudget, &checksLeft);
    Statement lookup;
    if (sqlite3_prepare_v2(db, "SELECT title FROM urls WHERE url = ?1 LIMIT 1", -1, &lookup.statement, nullptr) !=
        SQLITE_OK) {
        return titles;
    }
    QSet<QString> asked;
    for (const QString& url : urls) {
        if (asked.contains(url)) {
            continue;
        }
        asked.insert(url);
        const QByteArray key = url.toUtf8();
        sqlite3_reset(lookup.statement);
        sqlite3_bind_text(lookup.statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        const int step = sqlite3_step(lookup.statement);
        if (step == SQLITE_ROW) {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(lookup.statement, 0));
            const int size = sqlite3_column_bytes16(lookup.statement, 0);
            if (text && size > 0) {
                titles.insert(url, QString::fromUtf16(text, size / 2));
            }
        } else if (step != SQLITE_DONE) {
            // A damaged file, or the budget spent: what was found so far stands.
            break;
        }
    }
    return titles;
}

QHash<QString, QString> read(const QString& profileFolder, const QList<QString>& urls) {
    if (urls.isEmpty()) {
        return {};
    }
    const QString path = profileFolder + QStringLiteral("/History");
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > maximumFileSize) {
        return {};
    }
    const LocalFiles::ReadResult file = LocalFiles::readRegularFile(path, maximumFileSize);
    // A write in the middle of the read would leave pages of two states.
    struct stat after {};
    if (!file.data || ::stat(name.constData(), &after) != 0 || !unchanged(before, after) ||
        file.data->size() != before.st_size) {
        return {};
    }
    return lookUp(*file.data, urls);
}

} // namespace ChromiumHistoryTitles
