#pragma once

#include "ServiceSimulator.h"

#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace testing_support {

// A throw-away CA and a server certificate for 127.0.0.1, made with the
// openssl command line in a temporary folder.
class TestCertificates {
public:
    TestCertificates();
    bool ok() const { return m_ok; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString certFile() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("server.key")); }
    // Another CA that signed nothing the simulator presents.
    QString otherCaFile() const { return m_dir.filePath(QStringLiteral("other-ca.pem")); }
    const QString &error() const { return m_error; }

private:
    bool run(const QStringList &args);
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// The HTTPS simulator on its own thread, listening on a free loopback port.
// The client under test trusts the throw-away CA through VELKO_CA_FILE.
class RunningSimulator {
public:
    explicit RunningSimulator(const TestCertificates &certs, const servicesim::Credentials &credentials = {});
    ~RunningSimulator();
    servicesim::ServiceSimulator &sim() { return *m_sim; }
    quint16 port() const { return m_sim->port(); }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

private:
    QThread m_thread;
    servicesim::ServiceSimulator *m_sim = nullptr;
};

} // namespace testing_support
