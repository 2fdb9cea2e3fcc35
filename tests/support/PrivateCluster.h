#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testing_support {

// A PostgreSQL cluster of the test's own (scripts/pg-cluster.sh on a free
// loopback port), for what the shared test server must not go through: a
// restart, a stop, a standby promoted. Stopped when the object goes.
class PrivateCluster {
public:
    // Starts a new cluster in folder (created; its parent must exist).
    explicit PrivateCluster(const QString &folder);
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster &) = delete;
    PrivateCluster &operator=(const PrivateCluster &) = delete;

    // libpq connection string of the server's maintenance database.
    const QString &conninfo() const { return m_conninfo; }
    const QString &folder() const { return m_folder; }

    // Starts the script with a command on this cluster without waiting for it:
    // the caller's event loop goes on while the server restarts or stops.
    std::unique_ptr<QProcess> start(const QString &command) const;
    // The same, waited for; false (with the script's output logged) when it failed.
    bool run(const QString &command) const;
    // A streaming standby of this cluster in folder, started.
    std::unique_ptr<PrivateCluster> standby(const QString &folder) const;

private:
    PrivateCluster() = default;
    static QStringList script(const QStringList &args);
    QString m_folder;
    QString m_conninfo;
};

} // namespace testing_support
