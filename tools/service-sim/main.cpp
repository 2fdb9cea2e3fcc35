#include "ControlServer.h"
#include "ServiceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTextStream>

// The traceability and classification services on loopback, for the demo and
// for manual tests of the station.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("service-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HTTPS simulator of the EcoTrace and classification services"));
    parser.addHelpOption();
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Server private key (PEM)."), QStringLiteral("file"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("HTTPS port (default 8443)."), QStringLiteral("port"),
                                  QStringLiteral("8443"));
    const QCommandLineOption controlPort(QStringLiteral("control-port"),
                                         QStringLiteral("Loopback control port, plain HTTP (default 8444; 0 = any free port)."),
                                         QStringLiteral("port"), QStringLiteral("8444"));
    const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("Append every request as a JSON line to this file."),
                                    QStringLiteral("file"));
    const QCommandLineOption cnpj(QStringLiteral("cnpj"), QStringLiteral("EcoTrace login CNPJ (digits)."), QStringLiteral("cnpj"));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("EcoTrace login e-mail."), QStringLiteral("email"));
    const QCommandLineOption iaEmail(QStringLiteral("ia-email"), QStringLiteral("Classification login e-mail."), QStringLiteral("email"));
    const QCommandLineOption noControl(QStringLiteral("no-control"), QStringLiteral("No control port."));
    parser.addOptions({cert, key, port, controlPort, noControl, record, cnpj, email, iaEmail});
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(cert) || !parser.isSet(key)) {
        err << "service-sim: --cert and --key are required\n";
        return 2;
    }
    QFile certFile(parser.value(cert));
    QFile keyFile(parser.value(key));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        err << "service-sim: cannot read the certificate or the key\n";
        return 2;
    }
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey privateKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || privateKey.isNull()) {
        err << "service-sim: the certificate or the key is not valid PEM (RSA key expected)\n";
        return 2;
    }

    // Passwords come from the environment, never from the command line (visible in ps).
    servicesim::Credentials credentials;
    if (parser.isSet(cnpj))
        credentials.cnpj = parser.value(cnpj);
    if (parser.isSet(email))
        credentials.email = parser.value(email);
    if (parser.isSet(iaEmail))
        credentials.iaEmail = parser.value(iaEmail);
    if (qEnvironmentVariableIsSet("SERVICE_SIM_PASSWORD"))
        credentials.password = qEnvironmentVariable("SERVICE_SIM_PASSWORD");
    if (qEnvironmentVariableIsSet("SERVICE_SIM_IA_PASSWORD"))
        credentials.iaPassword = qEnvironmentVariable("SERVICE_SIM_IA_PASSWORD");

    servicesim::ServiceSimulator simulator(certificate, privateKey, credentials);
    if (parser.isSet(record))
        simulator.setRecordFile(parser.value(record));
    if (!simulator.listen(QHostAddress::LocalHost, quint16(parser.value(port).toUInt()))) {
        err << "service-sim: cannot listen on port " << parser.value(port) << "\n";
        return 1;
    }
    servicesim::ControlServer control(&simulator);
    const bool withControl = !parser.isSet(noControl);
    if (withControl && !control.listen(quint16(parser.value(controlPort).toUInt()))) {
        err << "service-sim: cannot listen on control port " << parser.value(controlPort) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "service-sim listening on https://127.0.0.1:" << simulator.port();
    if (withControl)
        out << " (control http://127.0.0.1:" << control.port() << ")";
    out << Qt::endl;
    return app.exec();
}
