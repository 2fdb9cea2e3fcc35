// scanner-sim: a serial badge scanner for tests and the demo. Writes each badge
// as one packet (start string, badge, stop string) to a pseudo-terminal it
// creates, or to a device given by path; badges come from the command line
// and, with --stdin, one per line as they are typed.

#include "ConsoleLines.h"
#include "OptionChecks.h"
#include "PseudoTerminal.h"
#include "StdinLines.h"
#include "TextEscapes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// All sending happens inside app.exec(): one single shot sends the first badge, then a repeating
// timer sends one per tick until the queue is empty and stdin, if used, has ended. The lambdas
// capture these locals by reference, which works because main does not return before exec() does.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scanner-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated badge scanner. Prints 'PTY <device>' (or 'DEVICE <path>') when ready, "
        "then 'SENT <badge>' for every packet written. Strings take C escapes (\\x02, \\r)."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("badges"), QStringLiteral("Badges to send, in order."), QStringLiteral("[badge...]"));
    p.addOptions({
        {QStringLiteral("device"), QStringLiteral("Write to this device instead of a new pseudo-terminal."), QStringLiteral("path")},
        {QStringLiteral("start"), QStringLiteral("Start string of a packet."), QStringLiteral("text"), QStringLiteral("\\x02")},
        {QStringLiteral("stop"), QStringLiteral("Stop string of a packet."), QStringLiteral("text"), QStringLiteral("\\r")},
        {QStringLiteral("delay"), QStringLiteral("Milliseconds before the first badge."), QStringLiteral("ms"), QStringLiteral("500")},
        {QStringLiteral("interval"), QStringLiteral("Milliseconds between badges."), QStringLiteral("ms"), QStringLiteral("1000")},
        {QStringLiteral("chunk"), QStringLiteral("Write packets in pieces of this many bytes (0: whole)."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("stdin"), QStringLiteral("Read further badges from stdin, one per line; end with stdin.")},
    });
    processOptions(p, app, -1);
    endWithParent();

    // The defaults are escape text too, "\x02" as four characters, so they need the same decoding
    // as strings typed by the user.
    const QByteArray start = unescapeText(p.value(QStringLiteral("start")));
    const QByteArray stop = unescapeText(p.value(QStringLiteral("stop")));
    const int delay = int(wholeNumberOption(p, QStringLiteral("delay"), 0, 3600000));
    const int interval = int(wholeNumberOption(p, QStringLiteral("interval"), 0, 3600000));
    const int chunk = int(wholeNumberOption(p, QStringLiteral("chunk"), 0, 65536));

    // Just one output is used: pty, or deviceFd when --device is given. writeBytes chooses by
    // whether pty is set, and the close at the end by deviceFd not being -1.
    std::unique_ptr<PseudoTerminal> pty;
    int deviceFd = -1;
    if (p.isSet(QStringLiteral("device"))) {
        const QByteArray path = QFile::encodeName(p.value(QStringLiteral("device")));
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal of this process.
        deviceFd = ::open(path.constData(), O_WRONLY | O_NOCTTY);
        if (deviceFd < 0)
            fail(QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno))));
        say(QStringLiteral("DEVICE %1").arg(QString::fromLocal8Bit(path)));
    } else {
        pty = std::make_unique<PseudoTerminal>();
        if (!pty->isValid())
            fail(QStringLiteral("no pseudo-terminal: %1").arg(pty->errorString()));
        say(QStringLiteral("PTY %1").arg(pty->devicePath()));
    }

    auto writeBytes = [&](const QByteArray &bytes) {
        if (pty) {
            pty->write(bytes);
            pty->read();
        } else {
            // write() may take fewer bytes than offered, so the loop goes on from `done` until the
            // whole packet is out or a write gives nothing.
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(deviceFd, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
        }
    };
    auto send = [&](const QString &badge) {
        const QByteArray packet = start + badge.toLatin1() + stop;
        if (chunk <= 0) {
            writeBytes(packet);
        } else {
            // Pieces with a pause between them: the reader sees split reads.
            for (qsizetype i = 0; i < packet.size(); i += chunk) {
                writeBytes(packet.mid(i, chunk));
                ::usleep(20000);
            }
        }
        say(QStringLiteral("SENT %1").arg(badge));
    };

    QStringList queue = p.positionalArguments();
    const bool liveStdin = p.isSet(QStringLiteral("stdin"));
    bool stdinOpen = liveStdin;
    QTimer timer;
    timer.setInterval(interval);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        // The end is considered only once the queue is empty, so badges read before stdin closed
        // are still sent.
        if (!queue.isEmpty()) {
            send(queue.takeFirst());
            return;
        }
        // While stdin is open an empty queue just lets the tick pass, and a badge typed later
        // waits for the next one. With the default times, two badges go out at about 500 and 1500
        // ms, the timer stops at 2500 and the program quits at 2700.
        if (!stdinOpen) {
            timer.stop();
            QTimer::singleShot(200, &app, &QCoreApplication::quit);
        }
    });

    std::unique_ptr<StdinLines> input;
    if (liveStdin)
        input = std::make_unique<StdinLines>(
            [&](const QByteArray &line) {
                // Latin-1 maps each byte to one character and send() maps it back, so the bytes
                // typed reach the device unchanged apart from trimmed white space. Blank lines are
                // skipped.
                const QString badge = QString::fromLatin1(line).trimmed();
                if (!badge.isEmpty())
                    queue << badge;
            },
            [&] { stdinOpen = false; });

    QTimer::singleShot(delay, &app, [&] {
        // The timer starts after the first send, even with nothing queued, because its ticks also
        // detect the end.
        if (!queue.isEmpty())
            send(queue.takeFirst());
        timer.start();
    });
    const int rc = app.exec();
    if (deviceFd >= 0)
        ::close(deviceFd);
    return rc;
}
