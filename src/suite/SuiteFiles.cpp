/*
 * Turns failures of sqlite3_exec and POSIX file calls into db::DatabaseError, so callers can write
 * the steps in a row without checking results. A new database file is created empty and private,
 * filled through SQLite, synced, and only then renamed. Syncing the folder afterwards makes the
 * rename itself durable, which is why syncToDisk opens its path read-only: that works for a folder
 * too.
 */
#include "SuiteFiles.h"

#include "db/DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace suite::files {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void exec(sqlite3 *h, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite may leave err null, and then the connection's own message serves. The text is
        // copied before err is freed.
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(h));
        sqlite3_free(err);
        throw db::DatabaseError(msg, QString::number(sqlite3_extended_errcode(h)));
    }
}

// Only the owner may read the suite's files: they hold the outside services'
// passwords. SQLite gives the file's log and shared-memory files the same mode.
void createPrivate(const QString &path)
{
    // O_EXCL makes the check for an existing file and the creation one step.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw db::DatabaseError(QStringLiteral("Cannot create %1: %2").arg(path, errnoText()));
    ::close(fd);
}

void syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Taken before close(), which may overwrite errno.
        const QString why = errnoText();
        if (fd >= 0)
            ::close(fd);
        throw db::DatabaseError(QStringLiteral("Cannot write %1 to disk: %2").arg(path, why));
    }
    ::close(fd);
}

void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw db::DatabaseError(QStringLiteral("Cannot remove %1").arg(f));
    }
}

void putInPlace(const QString &from, const QString &to)
{
    // rename() replaces an existing target in one step, and fails across file systems.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw db::DatabaseError(QStringLiteral("Cannot put %1 in place: %2").arg(to, errnoText()));
}

} // namespace suite::files
