#pragma once

#include "PacketFramer.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;

namespace peripherals {

// The packet splitter of a port: listens to a device (a serial port, or any
// other QIODevice) and hands over whole packets framed by a start and a stop
// string. Bytes are taken as 8-bit text (Latin-1).
class PacketSplitter : public QObject {
    Q_OBJECT
public:
    explicit PacketSplitter(QObject *parent = nullptr);

    // Attaches to a device (nullptr detaches); a partial packet is forgotten.
    void setDevice(QIODevice *device);
    QIODevice *device() const { return m_device; }

    void setStartString(const QString &s);
    QString startString() const;
    void setStopString(const QString &s);
    QString stopString() const;
    void setIncludeStrings(bool on) { m_framer.setIncludeStrings(on); }
    bool includeStrings() const { return m_framer.includeStrings(); }
    void setMaxBufferSize(qsizetype bytes) { m_framer.setMaxBufferSize(bytes); }

    // Frames bytes as if the device had delivered them.
    void feed(const QByteArray &data);
    void reset() { m_framer.reset(); }

signals:
    void packet(const QString &text);

private:
    void readDevice();

    PacketFramer m_framer;
    QPointer<QIODevice> m_device;
    QMetaObject::Connection m_connection;
};

} // namespace peripherals
