#pragma once

#include <QByteArray>
#include <QList>

namespace peripherals {

// Frames a byte stream into packets by a start string and a stop string, so
// that a packet comes out whole however the bytes were split or joined by the
// reads. Pure logic, no device: PacketSplitter feeds it from a port.
//
// - Start string set: bytes before it are discarded; a start string met again
//   before the stop restarts the packet (a cut packet never swallows the next).
// - Stop string set: the packet ends at the first stop after the start.
// - Only a start string: the packet ends where the next start string begins.
// - Neither: every chunk received is one packet.
// The strings are part of the packet when included. A packet that grows past
// the maximum size without its stop is dropped, so garbage cannot fill memory.
class PacketFramer {
public:
    void setStartString(const QByteArray &s) { m_start = s; reset(); }
    const QByteArray &startString() const { return m_start; }
    void setStopString(const QByteArray &s) { m_stop = s; reset(); }
    const QByteArray &stopString() const { return m_stop; }
    void setIncludeStrings(bool on) { m_include = on; }
    bool includeStrings() const { return m_include; }
    void setMaxBufferSize(qsizetype bytes) { m_maxBuffer = bytes > 0 ? bytes : 1; }
    qsizetype maxBufferSize() const { return m_maxBuffer; }

    // Feeds received bytes; returns the packets they completed, in order.
    QList<QByteArray> feed(const QByteArray &data);
    // Forgets any partial packet.
    void reset() { m_buffer.clear(); }
    const QByteArray &pending() const { return m_buffer; }

private:
    QByteArray packetText(const QByteArray &body) const;

    QByteArray m_start;
    QByteArray m_stop;
    bool m_include = false;
    qsizetype m_maxBuffer = 4096;
    QByteArray m_buffer;
};

} // namespace peripherals
