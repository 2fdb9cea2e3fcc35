// scale-sim: an industrial scale for tests and the demo. It sends positional
// texts over TCP (listening on loopback) or over a pseudo-terminal it creates,
// following a placement script given by options, a script file or stdin.

#include "PlacementScript.h"
#include "ConsoleLines.h"
#include "OptionChecks.h"
#include "PseudoTerminal.h"
#include "ScaleSimulator.h"
#include "StdinLines.h"
#include "TextEscapes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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


double realOption(const QCommandLineParser &p, const QString &name, double above, double max)
{
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || !(v > above) || v > max)
        fail(QStringLiteral("--%1 must be a number above %2 and at most %3").arg(name).arg(above).arg(max));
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
        {QStringLiteral("time-scale"), QStringLiteral("Real seconds per script second (0.25: the same texts four times as fast)."),
         QStringLiteral("f"), QStringLiteral("1")},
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
    processOptions(p, app);
    endWithParent();

    ScaleFormat format;
    format.startChar = int(wholeNumberOption(p, QStringLiteral("start-char"), 0, 255));
    format.endChar = int(wholeNumberOption(p, QStringLiteral("end-char"), 0, 255));
    format.stableChar = charOption(p, QStringLiteral("stable-char"));
    format.unstableChar = charOption(p, QStringLiteral("unstable-char"));
    format.weightLength = int(wholeNumberOption(p, QStringLiteral("weight-length"), 1, 18));
    format.decimals = int(wholeNumberOption(p, QStringLiteral("decimals"), 0, 6));
    format.sequenceMode = p.isSet(QStringLiteral("sequence"));

    ScaleSimulator sim(format);
    sim.setRate(realOption(p, QStringLiteral("rate"), 0, 1000));
    sim.setTimeScale(realOption(p, QStringLiteral("time-scale"), 0, 100));
    sim.setSeed(quint32(wholeNumberOption(p, QStringLiteral("seed"), 0, 0xFFFFFFFFLL)));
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
            QByteArray script;
            QString why;
            if (!readSmallFile(file, 1 << 20, script, &why))
                fail(QStringLiteral("cannot read the script %1").arg(why));
            addSteps(QString::fromUtf8(script), true);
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
        const qint64 port = wholeNumberOption(p, QStringLiteral("port"), 0, 65535);
        if (!server.listen(QHostAddress::LocalHost, quint16(port)))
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
