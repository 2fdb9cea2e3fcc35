#include "PastaTemporaria.h"

#include <QDir>
#include <QFileInfo>

namespace peripherals {

namespace {

QString comSeparador(const QString &pasta)
{
    QString p = QDir::toNativeSeparators(QDir::cleanPath(pasta));
    if (!p.endsWith(QDir::separator()))
        p += QDir::separator();
    return p;
}

bool criaPasta(const QString &pasta)
{
    return QDir().mkpath(pasta) && QFileInfo(pasta).isDir() && QFileInfo(pasta).isWritable();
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
