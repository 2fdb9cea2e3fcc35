#include "OptionChecks.h"
#include "ConsoleLines.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

bool wholeNumber(const QString &text, qint64 min, qint64 max, qint64 &out, QString *error)
{
    auto refuse = [&] {
        if (error)
            *error = QStringLiteral("'%1' is not a whole number from %2 to %3").arg(text).arg(min).arg(max);
        return false;
    };
    // Digits only (toLongLong would also take blanks and a '+').
    const qsizetype first = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == first || text.size() > 19 + first)
        return refuse();
    for (qsizetype i = first; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return refuse();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
        return refuse();
    out = v;
    return true;
}

bool readSmallFile(const QString &path, qint64 maxBytes, QByteArray &out, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("no such file"));
    if (!info.isFile())
        return refuse(QStringLiteral("not a regular file"));
    if (info.size() > maxBytes)
        return refuse(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(f.errorString());
    // Read at most one byte over the limit: the file may have grown since.
    QByteArray data = f.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return refuse(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    if (f.error() != QFileDevice::NoError)
        return refuse(f.errorString());
    out = std::move(data);
    return true;
}

qint64 wholeNumberOption(const QCommandLineParser &p, const QString &name, qint64 min, qint64 max)
{
    qint64 v = 0;
    QString why;
    if (!wholeNumber(p.value(name), min, max, v, &why))
        fail(QStringLiteral("--%1: %2").arg(name, why));
    return v;
}

void processOptions(QCommandLineParser &p, const QCoreApplication &app, int maxPositional)
{
    if (!p.parse(app.arguments()))
        fail(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << p.helpText();
        std::exit(0);
    }
    const QStringList extra = p.positionalArguments();
    if (maxPositional >= 0 && extra.size() > maxPositional)
        fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(extra.at(maxPositional)));
}

void endWithParent()
{
#ifdef Q_OS_LINUX
    // SIGTERM lets the tool clean up as on a plain stop (its handlers run).
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone before the request was made.
    if (::getppid() != parent)
        std::raise(SIGTERM);
#endif
}

bool openRecordFile(QFile &file, const QString &path, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    // Checked on what was opened, not on the name: nothing can be swapped in
    // between. Non-blocking, so a pipe without a reader fails instead of waiting.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
}
