// scale-sim: an industrial scale for tests and the demo. It sends positional
// texts over TCP (listening on loopback) or over a pseudo-terminal it creates,
// following a placement script given by options, a script file or stdin.

#include "PlacementScript.h"
#include "ConsoleLines.h"
#include "PseudoTerminal.h"
#include "ScaleSimulator.h"
#include "StdinLines.h"
#include "TextEscapes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {


int intOption(const QCommandLineParser &p, const QString &name)
{
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok)
        fail(QStringLiteral("--%1 needs a whole number").arg(name));
    return v;
}

char charOption(const QCommandLineParser &p, const QString &name)
{
    const QByteArray v = unescapeText(p.value(name));
    if (v.size() != 1)
        fail(QStringLiteral("--%1 needs one character").arg(name));
    return v[0];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scale-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated industrial scale. Prints 'TCP 127.0.0.1:<port>' or 'PTY <device>' when ready.\n"
        "Script steps: ramp <kg> <s>, settle <s>, hold <s>, empty <s>, weigh <kg>, loop, quit\n"
        "(separated by ';' or new lines). Without steps the platform rests empty."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("pty"), QStringLiteral("Serve a pseudo-terminal instead of TCP.")},
        {QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0: any free one)."), QStringLiteral("port"), QStringLiteral("4001")},
        {QStringLiteral("rate"), QStringLiteral("Texts per second."), QStringLiteral("n"), QStringLiteral("10")},
        {QStringLiteral("script"), QStringLiteral("Script file ('-' for stdin, read live)."), QStringLiteral("file")},
        {QStringLiteral("steps"), QStringLiteral("Script steps on the command line."), QStringLiteral("steps")},
        {QStringLiteral("weigh"), QStringLiteral("Place, rest and take off this load (kg)."), QStringLiteral("kg")},
        {QStringLiteral("stdin"), QStringLiteral("Also take steps from stdin as they are typed.")},
        {QStringLiteral("exit-at-end"), QStringLiteral("Stop when the steps are done.")},
        {QStringLiteral("sequence"), QStringLiteral("Sequence-number mode: '<number> <weight>', stable readings only.")},
        {QStringLiteral("start-char"), QStringLiteral("Code of the start character (0: none)."), QStringLiteral("code"), QStringLiteral("2")},
        {QStringLiteral("end-char"), QStringLiteral("Code of the end character (0: none)."), QStringLiteral("code"), QStringLiteral("13")},
        {QStringLiteral("stable-char"), QStringLiteral("Indicator of a stable reading."), QStringLiteral("c"), QStringLiteral("E")},
        {QStringLiteral("unstable-char"), QStringLiteral("Indicator of a reading in motion."), QStringLiteral("c"), QStringLiteral("M")},
        {QStringLiteral("weight-length"), QStringLiteral("Digits of the weight field."), QStringLiteral("n"), QStringLiteral("6")},
        {QStringLiteral("decimals"), QStringLiteral("Implied decimals of the weight field."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the platform's shaking."), QStringLiteral("n"), QStringLiteral("20261215")},
        {QStringLiteral("verbose"), QStringLiteral("Echo every text sent on stderr.")},
    });
    p.process(app);

    ScaleFormat format;
    format.startChar = intOption(p, QStringLiteral("start-char"));
    format.endChar = intOption(p, QStringLiteral("end-char"));
    format.stableChar = charOption(p, QStringLiteral("stable-char"));
    format.unstableChar = charOption(p, QStringLiteral("unstable-char"));
    format.weightLength = intOption(p, QStringLiteral("weight-length"));
    format.decimals = intOption(p, QStringLiteral("decimals"));
    format.sequenceMode = p.isSet(QStringLiteral("sequence"));
    if (format.weightLength < 1 || format.weightLength > 18 || format.decimals < 0 || format.decimals > 6)
        fail(QStringLiteral("weight field must have 1 to 18 digits and 0 to 6 decimals"));

    ScaleSimulator sim(format);
    bool ok = false;
    const double rate = p.value(QStringLiteral("rate")).toDouble(&ok);
    if (!ok || rate <= 0 || rate > 1000)
        fail(QStringLiteral("--rate must be between 0 and 1000"));
    sim.setRate(rate);
    sim.setSeed(quint32(intOption(p, QStringLiteral("seed"))));
    sim.setExitAtEnd(p.isSet(QStringLiteral("exit-at-end")));
    QObject::connect(&sim, &ScaleSimulator::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    auto addSteps = [&sim](const QString &text, bool fatal) {
        QList<PlacementStep> steps;
        QString error;
        if (!parsePlacementScript(text, steps, &error)) {
            if (fatal)
                fail(error);
            std::fprintf(stderr, "scale-sim: %s\n", error.toLocal8Bit().constData());
            return;
        }
        sim.append(steps);
    };
    bool liveStdin = p.isSet(QStringLiteral("stdin"));
    if (p.isSet(QStringLiteral("script"))) {
        const QString file = p.value(QStringLiteral("script"));
        if (file == u"-") {
            liveStdin = true;
        } else {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                fail(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));
            addSteps(QString::fromUtf8(f.readAll()), true);
        }
    }
    if (p.isSet(QStringLiteral("steps")))
        addSteps(p.value(QStringLiteral("steps")), true);
    if (p.isSet(QStringLiteral("weigh")))
        addSteps(QStringLiteral("weigh ") + p.value(QStringLiteral("weigh")), true);

    const bool verbose = p.isSet(QStringLiteral("verbose"));
    std::unique_ptr<PseudoTerminal> pty;
    QTcpServer server;
    QList<QPointer<QTcpSocket>> clients;
    if (p.isSet(QStringLiteral("pty"))) {
        pty = std::make_unique<PseudoTerminal>();
        if (!pty->isValid())
            fail(QStringLiteral("no pseudo-terminal: %1").arg(pty->errorString()));
        sim.setSink([&pty, verbose](const QByteArray &text) {
            // A line nobody reads fills up: readings that do not fit are lost,
            // as on a real serial line.
            pty->writeNow(text);
            pty->read();  // drop whatever the other side sends
            if (verbose)
                std::fprintf(stderr, "%s\n", escapeText(text).toLocal8Bit().constData());
        });
        say(QStringLiteral("PTY %1").arg(pty->devicePath()));
    } else {
        const int port = intOption(p, QStringLiteral("port"));
        if (port < 0 || port > 65535 || !server.listen(QHostAddress::LocalHost, quint16(port)))
            fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server.errorString()));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &clients] {
            while (QTcpSocket *c = server.nextPendingConnection()) {
                QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
                QObject::connect(c, &QTcpSocket::readyRead, c, [c] { c->readAll(); });
                clients << c;
            }
        });
        sim.setSink([&clients, verbose](const QByteArray &text) {
            clients.removeAll(nullptr);
            for (const auto &c : clients)
                if (c && c->state() == QAbstractSocket::ConnectedState)
                    c->write(text);
            if (verbose)
                std::fprintf(stderr, "%s\n", escapeText(text).toLocal8Bit().constData());
        });
        say(QStringLiteral("TCP 127.0.0.1:%1").arg(server.serverPort()));
    }

    std::unique_ptr<StdinLines> input;
    if (liveStdin)
        input = std::make_unique<StdinLines>([&](const QByteArray &line) { addSteps(QString::fromUtf8(line), false); },
                                             nullptr);

    sim.start();
    return app.exec();
}
