#include "OptionChecks.h"
#include "ConsoleLines.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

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
