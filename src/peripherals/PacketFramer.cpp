#include "PacketFramer.h"

namespace peripherals {

QByteArray PacketFramer::packetText(const QByteArray &body) const
{
    if (!m_include)
        return body;
    return m_start + body + m_stop;
}

QList<QByteArray> PacketFramer::feed(const QByteArray &data)
{
    QList<QByteArray> packets;
    if (m_start.isEmpty() && m_stop.isEmpty()) {
        if (!data.isEmpty())
            packets.append(data);
        return packets;
    }

    m_buffer.append(data);
    for (;;) {
        qsizetype bodyStart = 0;
        if (!m_start.isEmpty()) {
            const qsizetype s = m_buffer.indexOf(m_start);
            if (s < 0) {
                // Keep only what could still be the beginning of a start string.
                const qsizetype keep = std::min<qsizetype>(m_buffer.size(), m_start.size() - 1);
                m_buffer = m_buffer.right(keep);
                break;
            }
            m_buffer.remove(0, s);
            bodyStart = m_start.size();
        }

        qsizetype end = -1;      // where the body ends
        qsizetype consumed = 0;  // bytes the packet takes from the buffer
        if (!m_stop.isEmpty()) {
            end = m_buffer.indexOf(m_stop, bodyStart);
            if (end >= 0)
                consumed = end + m_stop.size();
        } else {
            end = m_buffer.indexOf(m_start, bodyStart);
            consumed = end;  // the next start string stays for the next packet
        }

        // A later start string before the stop means the earlier packet was cut:
        // the packet begins at the last one. Before the stop has arrived only
        // starts that cannot overlap it count, and starts may overlap each
        // other, so that the packets do not depend on how the bytes were split
        // into reads.
        const qsizetype searchLimit = end >= 0 ? end : m_buffer.size() - (m_stop.size() - 1);
        if (!m_start.isEmpty() && !m_stop.isEmpty() && searchLimit - m_start.size() >= 1) {
            const qsizetype restart = m_buffer.lastIndexOf(m_start, searchLimit - m_start.size());
            if (restart >= 1) {
                m_buffer.remove(0, restart);
                continue;
            }
        }

        if (end < 0) {
            if (m_buffer.size() > m_maxBuffer)
                m_buffer.clear();
            break;
        }
        packets.append(packetText(m_buffer.mid(bodyStart, end - bodyStart)));
        m_buffer.remove(0, consumed);
    }
    return packets;
}

} // namespace peripherals
