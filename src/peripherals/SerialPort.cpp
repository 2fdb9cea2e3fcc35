/*
 * Announces an opening after the base class has succeeded, and reads all buffered input, stripping
 * NULs when asked.
 */
#include "SerialPort.h"

namespace peripherals {

bool SerialPort::open(OpenMode mode)
{
    if (!QSerialPort::open(mode))
        return false;
    emit afterOpen();
    return true;
}

QByteArray SerialPort::readInput()
{
    QByteArray data = readAll();
    // The explicit length 1 matters: as a plain C string "\0" would be empty.
    if (m_discardNull)
        data.replace(QByteArrayView("\0", 1), QByteArrayView());
    return data;
}

} // namespace peripherals
