/*
 * Serves simulated HTTPS services on loopback, with an optional plain-HTTP control port beside
 * them. Options and the key pair are checked first, then the credentials are overlaid on their
 * defaults, and only after that are sockets opened. The control server holds a pointer to the
 * simulator, so both work on the same object. Once the ports are printed, the Qt event loop runs
 * until the application quits.
 */
#include "ControlServer.h"
#include "KeyPair.h"
#include "ServiceSimulator.h"
#include "ConsoleLines.h"
#include "OptionChecks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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
    processOptions(parser, app);
    endWithParent();

    // Whatever keeps the simulator from starting ends it with exit code 2 and the reason.
    if (!parser.isSet(cert) || !parser.isSet(key))
        fail(QStringLiteral("--cert and --key are required"));
    // The bounds match the range of quint16. Without them the cast would turn 65536 into 0, which
    // asks for any free port.
    const quint16 httpsPort = quint16(wholeNumberOption(parser, QStringLiteral("port"), 0, 65535));
    const quint16 ctlPort = quint16(wholeNumberOption(parser, QStringLiteral("control-port"), 0, 65535));
    // PEM files are small; a device or a huge file is refused, never read on and on.
    constexpr qint64 kMaxPemBytes = 1 << 20;
    QByteArray certPem, keyPem;
    QString why;
    // The || stops at the first failure, so why holds the reason for the file that failed. The
    // limit is 1048576 bytes for each file.
    if (!readSmallFile(parser.value(cert), kMaxPemBytes, certPem, &why) || !readSmallFile(parser.value(key), kMaxPemBytes, keyPem, &why))
        fail(QStringLiteral("cannot read the certificate or the key: %1").arg(why));
    // Neither constructor reports an error: bad PEM gives a null object, which the test below
    // catches.
    const QSslCertificate certificate(certPem, QSsl::Pem);
    const QSslKey privateKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || privateKey.isNull())
        fail(QStringLiteral("the certificate or the key is not valid PEM (RSA key expected)"));
    // Two well-formed files can still come from different pairs. That would otherwise surface only
    // when a client tries its TLS handshake.
    if (!servicesim::keyMatchesCertificate(certPem, keyPem, &why))
        fail(why);

    // Passwords come from the environment, never from the command line (visible in ps).
    servicesim::Credentials credentials;
    // An option that is not given leaves the demo default of Credentials in place.
    if (parser.isSet(cnpj))
        credentials.cnpj = parser.value(cnpj);
    if (parser.isSet(email))
        credentials.email = parser.value(email);
    if (parser.isSet(iaEmail))
        credentials.iaEmail = parser.value(iaEmail);
    // A variable that is set but empty counts as set and replaces the default.
    if (qEnvironmentVariableIsSet("SERVICE_SIM_PASSWORD"))
        credentials.password = qEnvironmentVariable("SERVICE_SIM_PASSWORD");
    if (qEnvironmentVariableIsSet("SERVICE_SIM_IA_PASSWORD"))
        credentials.iaPassword = qEnvironmentVariable("SERVICE_SIM_IA_PASSWORD");

    // Credentials are handed over only here, so every override must come before this line.
    servicesim::ServiceSimulator simulator(certificate, privateKey, credentials);
    // The record file is opened before listening, so no request can arrive ahead of it.
    if (parser.isSet(record) && !simulator.setRecordFile(parser.value(record), &why))
        fail(QStringLiteral("cannot write the request record %1").arg(why));
    if (!simulator.listen(QHostAddress::LocalHost, httpsPort))
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(httpsPort).arg(simulator.errorString()));
    // Declared after the simulator, so it is destroyed first and its pointer stays valid
    // throughout its life. With --no-control it is built but never listens.
    servicesim::ControlServer control(&simulator);
    const bool withControl = !parser.isSet(noControl);
    if (withControl && !control.listen(ctlPort))
        fail(QStringLiteral("cannot listen on the control port 127.0.0.1:%1: %2").arg(ctlPort).arg(control.errorString()));
    QTextStream out(stdout);
    // Prints the port in use, not the one requested: with --port 0 httpsPort stays 0 while port()
    // gives the number picked.
    out << "service-sim listening on https://127.0.0.1:" << simulator.port();
    if (withControl)
        out << " (control http://127.0.0.1:" << control.port() << ")";
    // Qt::endl also flushes, so a program reading a pipe gets the line before exec() blocks.
    out << Qt::endl;
    return app.exec();
}
