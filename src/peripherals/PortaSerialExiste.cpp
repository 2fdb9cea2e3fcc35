#include "PortaSerialExiste.h"

#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace peripherals {

bool PortaSerialExiste(const QString &nomePorta)
{
    if (nomePorta.trimmed().isEmpty())
        return false;
    // QSerialPort opens exclusively: its lock file stops a second open by any
    // program that honours it (this one included), TIOCEXCL the others.
    QSerialPort porta;
    porta.setPortName(nomePorta);
    if (!porta.open(QIODevice::ReadWrite))
        return false;
    bool livre = true;
#ifdef Q_OS_UNIX
    // Programs that lock the device itself instead of a lock file.
    const int fd = int(porta.handle());
    if (fd >= 0) {
        livre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (livre)
            ::flock(fd, LOCK_UN);
    }
#endif
    porta.close();
    return livre;
}

} // namespace peripherals
