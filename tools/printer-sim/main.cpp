// printer-sim: a label printer on a device node, for tests and the demo. It
// makes a named pipe (like /dev/usb/lp0 on a plant PC) and reads what a
// program writes to it and appends the bytes to the record file as they
// arrived. Prints "DEVICE <path>" when ready and "JOB <n> <bytes> <labels>"
// each time the writers have closed it (ZPL labels counted by their ^XA).
// Writes that follow each other closely can come as one job: count labels,
// not jobs.

#include "ConsoleLines.h"

#include "OptionChecks.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_stop{false};

void stopOnSignal(int)
{
    g_stop = true;
}

int countLabels(const QByteArray &job)
{
    return int(job.count("^XA"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("printer-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated label printer on a named pipe."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("device"), QStringLiteral("Path of the named pipe to create (must not exist)."), QStringLiteral("path")},
        {QStringLiteral("record"), QStringLiteral("File the jobs are appended to."), QStringLiteral("file")},
    });
    processOptions(p, app);
    const QString device = p.value(QStringLiteral("device"));
    const QString record = p.value(QStringLiteral("record"));
    if (device.isEmpty() || record.isEmpty())
        fail(QStringLiteral("--device and --record are required"));

    const QByteArray path = QFile::encodeName(device);
    // Only this user may print to it (the labels carry the plant's data).
    if (::mkfifo(path.constData(), 0600) != 0)
        fail(QStringLiteral("cannot make %1: %2").arg(device, QString::fromLocal8Bit(std::strerror(errno))));
    QFile out;
    QString why;
    if (!openRecordFile(out, record, &why)) {
        ::unlink(path.constData());
        fail(QStringLiteral("cannot write %1").arg(why));
    }

    struct sigaction sa {};
    sa.sa_handler = stopOnSignal;  // no SA_RESTART: a blocked open() returns
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    endWithParent();

    say(QStringLiteral("DEVICE %1").arg(QFileInfo(device).absoluteFilePath()));
    int jobs = 0;
    while (!g_stop) {
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("cannot read %1: %2").arg(device, QString::fromLocal8Bit(std::strerror(errno))));
        }
        QByteArray job;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                job.append(buf, n);
                continue;
            }
            if (n < 0 && errno == EINTR && !g_stop)
                continue;
            break;  // the writer closed (or we are told to stop)
        }
        ::close(fd);
        if (job.isEmpty())
            continue;
        out.write(job);
        out.flush();
        say(QStringLiteral("JOB %1 %2 %3").arg(++jobs).arg(job.size()).arg(countLabels(job)));
    }
    ::unlink(path.constData());
    return 0;
}
