/*
 * Prepares what an HTTPS test needs on one machine: certificate files made by running openssl, and
 * a service simulator living on a separate thread. The certificates come first, because the
 * simulator's constructor reads the server certificate and key from their folder. A failed openssl
 * step leaves ok() false and its text in error(), so callers check that before using the paths.
 */
#include "SimulatorFixture.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

namespace testing_support {

TestCertificates::TestCertificates()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write server.ext");
        return;
    }
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
    ext.close();
    const QString d = m_dir.path() + u'/';
    // The chain stops at the first failure, so the error text belongs to the step that broke.
    // Order matters: the last step signs server.csr with ca.pem and ca.key, all written by earlier
    // ones. The -nodes option leaves the keys unencrypted, so they load without a passphrase.
    m_ok = run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), d + QStringLiteral("ca.key"), QStringLiteral("-out"),
                d + QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Velko test CA"), QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), d + QStringLiteral("other-ca.key"), QStringLiteral("-out"),
                d + QStringLiteral("other-ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=Unrelated CA")})
        && run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), d + QStringLiteral("server.key"), QStringLiteral("-out"), d + QStringLiteral("server.csr"),
                QStringLiteral("-subj"), QStringLiteral("/CN=localhost")})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), d + QStringLiteral("server.csr"),
                QStringLiteral("-CA"), d + QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), d + QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), d + QStringLiteral("server.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), d + QStringLiteral("server.ext")});
}

bool TestCertificates::run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // Also covers an openssl that cannot be started; the message then has the subcommand but no
    // error output.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

RunningSimulator::RunningSimulator(const TestCertificates &certs, const servicesim::Credentials &credentials)
{
    QFile cert(certs.certFile());
    QFile key(certs.keyFile());
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    m_sim = new servicesim::ServiceSimulator(QSslCertificate(&cert, QSsl::Pem), QSslKey(&key, QSsl::Rsa, QSsl::Pem), credentials);
    m_sim->moveToThread(&m_thread);
    // The simulator belongs to the other thread, so it is deleted there as that thread finishes,
    // not by this class's destructor.
    QObject::connect(&m_thread, &QThread::finished, m_sim, &QObject::deleteLater);
    m_thread.start();
    m_sim->listen(QHostAddress::LocalHost, 0);
}

RunningSimulator::~RunningSimulator()
{
    m_thread.quit();
    // Destroying a QThread that still runs aborts the program, so the destructor waits for it. The
    // simulator is gone once this returns.
    m_thread.wait();
}

} // namespace testing_support
