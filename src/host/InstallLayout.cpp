#include "InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace install_layout {

namespace {

QString besideHost(const QString &relative)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relative));
}

// The first candidate that exists; the installed one (the first) when none does,
// so a message names where it belongs.
QString firstPresent(const QStringList &candidates)
{
    for (const QString &c : candidates)
        if (QFileInfo::exists(besideHost(c)))
            return besideHost(c);
    return besideHost(candidates.first());
}

} // namespace

QString modulePath()
{
    return firstPresent({QStringLiteral("../lib/pesagemdif/libPesagemDIF.so"),
                         QStringLiteral("../../module/libPesagemDIF.so")});
}

QString toolsDir()
{
    return firstPresent({QStringLiteral("../lib/pesagemdif/tools"), QStringLiteral("../../tools")});
}

QString suitedbPath()
{
    for (const QString &c : {QStringLiteral("suitedb"), QStringLiteral("../../tools/suitedb/suitedb")})
        if (QFileInfo(besideHost(c)).isExecutable())
            return besideHost(c);
    return {};
}

} // namespace install_layout
