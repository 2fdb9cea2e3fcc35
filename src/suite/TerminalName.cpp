#include "TerminalName.h"

#include <QSysInfo>

namespace suite {

QString nomeTerminal(const QString &clientName, const QString &hostName)
{
    const QString trimmed = clientName.trimmed();
    const bool unusable = trimmed.isEmpty() || trimmed == QLatin1String("Console") ||
                          trimmed == QLatin1String("MS Sans Serif") || trimmed.size() < 4 ||
                          clientName.contains(u'?') || clientName.contains(QChar(0x00FF));
    // The computer's name is read into a buffer of 16 characters, terminator included.
    const QString chosen = unusable ? hostName.left(15) : clientName;
    return chosen.toUpper();
}

QString nomeTerminalLocal()
{
    return nomeTerminal(qEnvironmentVariable("ClientName"), QSysInfo::machineHostName());
}

} // namespace suite
