/*
 * Makes sure a folder exists, opens it and holds a non-blocking exclusive flock on its descriptor.
 * The constructor ends either with the lock held or with an exception. The destructor closes the
 * descriptor, and that gives up the lock.
 */
#include "FolderLock.h"

#include "db/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {

namespace {

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

} // namespace

FolderLock::FolderLock(const QString &dir, const QString &whatFor)
{
    const QByteArray path = QFile::encodeName(dir);
    // Made 0700 from the start: the suite's files hold the outside services' passwords.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        // ENOENT means a parent folder is missing. mkpath makes only the parents, so the last
        // folder still comes from mkdir with 0700; EEXIST is accepted because another process may
        // have created it in between.
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(dir).absolutePath())
            || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
            throw db::DatabaseError(QStringLiteral("Cannot create the folder %1: %2").arg(dir, errnoText(errno)));
    }
    m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        throw db::DatabaseError(QStringLiteral("Cannot open the folder %1: %2").arg(dir, errnoText(errno)));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may overwrite errno, so the value is kept first.
        const int e = errno;
        ::close(m_fd);
        m_fd = -1;
        if (e == EWOULDBLOCK)
            throw db::DatabaseError(QStringLiteral("Another process is %1 in %2 at this moment; nothing was changed")
                                        .arg(whatFor, dir));
        throw db::DatabaseError(QStringLiteral("Cannot lock the folder %1: %2").arg(dir, errnoText(e)));
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace suite
