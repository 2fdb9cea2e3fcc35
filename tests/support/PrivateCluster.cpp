#include "PrivateCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace testing_support {

namespace {

// Runs the script to its end; its standard output, or a null string when it failed.
QString runScript(const QStringList &args)
{
    QProcess p;
    p.setProgram(QStringLiteral("bash"));
    p.setArguments(QStringList{QStringLiteral(VELKO_PG_CLUSTER_SCRIPT)} + args);
    p.start();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("pg-cluster.sh %s failed: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        return {};
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return out.isNull() ? QStringLiteral("") : out;
}

} // namespace

namespace {
// The server runs as another user when the tests run as root: it must reach
// the folder through its parent (a temporary folder is its owner's only).
void abreCaminho(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    QFile::setPermissions(parent, QFile::permissions(parent) | QFile::ExeGroup | QFile::ExeOther | QFile::ReadGroup
                                      | QFile::ReadOther);
}
} // namespace

PrivateCluster::PrivateCluster(const QString &folder) : m_folder(QDir(folder).absolutePath())
{
    abreCaminho(m_folder);
    m_conninfo = runScript({QStringLiteral("start"), m_folder});
}

PrivateCluster::~PrivateCluster()
{
    runScript({QStringLiteral("stop"), m_folder});
}

std::unique_ptr<QProcess> PrivateCluster::start(const QString &command) const
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral("bash"));
    p->setArguments({QStringLiteral(VELKO_PG_CLUSTER_SCRIPT), command, m_folder});
    p->start();
    return p;
}

bool PrivateCluster::run(const QString &command) const
{
    return !runScript({command, m_folder}).isNull();
}

std::unique_ptr<PrivateCluster> PrivateCluster::standby(const QString &folder) const
{
    std::unique_ptr<PrivateCluster> s(new PrivateCluster);
    s->m_folder = QDir(folder).absolutePath();
    abreCaminho(s->m_folder);
    s->m_conninfo = runScript({QStringLiteral("standby"), m_folder, s->m_folder});
    return s;
}

} // namespace testing_support
