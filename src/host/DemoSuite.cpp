/*
 * Runs the external suitedb program to build a demo suite in a folder, and turns a failure into a
 * reason for the caller.
 */
#include "DemoSuite.h"

#include "InstallLayout.h"

#include <QProcess>

bool createDemoSuite(const QString &sqliteDir, QString *why)
{
    const QString suitedb = install_layout::suitedbPath();
    if (suitedb.isEmpty()) {
        *why = QStringLiteral("there is no suite database in %1, and suitedb, which creates a demo one, is not installed "
                              "(package pesagemdif-tools)")
                   .arg(sqliteDir);
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(suitedb, {QStringLiteral("create"), QStringLiteral("--sqlite"), sqliteDir, QStringLiteral("--demo")});
    // Blocks the caller for up to five minutes.
    if (!p.waitForFinished(300000)) {
        p.kill();
        // Collects the killed process before p is destroyed.
        p.waitForFinished();
        *why = QStringLiteral("%1 did not end").arg(suitedb);
        return false;
    }
    // An exit code means something only after a normal exit, so both are checked.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        *why = err.isEmpty() ? QStringLiteral("%1 failed").arg(suitedb) : err;
        return false;
    }
    return true;
}
