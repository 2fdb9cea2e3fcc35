#include "PastaTemporaria.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace peripherals {

namespace {

QString comSeparador(const QString &pasta)
{
    QString p = QDir::toNativeSeparators(QDir::cleanPath(pasta));
    if (!p.endsWith(QDir::separator()))
        p += QDir::separator();
    return p;
}

// Created (or already there) as a writable folder of this user: a folder that
// another user made first in a shared temporary folder is not used.
bool criaPasta(const QString &pasta)
{
    if (!QDir().mkpath(pasta))
        return false;
    const QFileInfo info(pasta);
    if (!info.isDir() || !info.isWritable())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != uint(::geteuid()))
        return false;
#endif
    return true;
}

} // namespace

QString pastaTemporariaAlternativa()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\TEMP\\VELKO");
#else
    return QStringLiteral("/var/tmp/VELKO");
#endif
}

QString pastaTemporariaEm(const QString &pastaSistema, const QString &pastaAlternativa)
{
    if (!pastaSistema.trimmed().isEmpty()) {
        const QString pasta = QDir(pastaSistema).filePath(QStringLiteral("QUARDELO"));
        if (criaPasta(pasta))
            return comSeparador(pasta);
    }
    criaPasta(pastaAlternativa);
    return comSeparador(pastaAlternativa);
}

QString RetornaPastaTemporaria()
{
    return pastaTemporariaEm(QDir::tempPath(), pastaTemporariaAlternativa());
}

} // namespace peripherals
