/*
 * Connects a device's incoming bytes to the framer and emits each completed packet as text. Bytes
 * arrive through readDevice or directly through feed, and both share the same partial packet.
 */
#include "PacketSplitter.h"

#include "SerialPort.h"

#include <QIODevice>

namespace peripherals {

PacketSplitter::PacketSplitter(QObject *parent) : QObject(parent) {}

void PacketSplitter::setDevice(QIODevice *device)
{
    // Without this the previous device's readyRead would go on triggering reads of the new one.
    if (m_connection)
        disconnect(m_connection);
    m_device = device;
    m_framer.reset();
    if (device)
        m_connection = connect(device, &QIODevice::readyRead, this, &PacketSplitter::readDevice);
}

void PacketSplitter::setStartString(const QString &s)
{
    // Changing either delimiter also discards the partial packet held by the framer.
    m_framer.setStartString(s.toLatin1());
}

QString PacketSplitter::startString() const
{
    return QString::fromLatin1(m_framer.startString());
}

void PacketSplitter::setStopString(const QString &s)
{
    m_framer.setStopString(s.toLatin1());
}

QString PacketSplitter::stopString() const
{
    return QString::fromLatin1(m_framer.stopString());
}

void PacketSplitter::feed(const QByteArray &data)
{
    const QList<QByteArray> packets = m_framer.feed(data);
    for (const QByteArray &p : packets)
        emit packet(QString::fromLatin1(p));
}

void PacketSplitter::readDevice()
{
    // The guarded pointer becomes null once the device is destroyed.
    if (!m_device)
        return;
    if (auto *port = qobject_cast<SerialPort *>(m_device.data()))
        feed(port->readInput());
    else
        feed(m_device->readAll());
}

} // namespace peripherals
