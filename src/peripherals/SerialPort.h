#pragma once

#include <QSerialPort>

namespace peripherals {

// A serial port as the station's devices need it: named after its component
// (the object name is its section in "PORT.INI"), able to drop NUL characters
// from its input, and telling when it has been opened.
class SerialPort : public QSerialPort {
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr) : QSerialPort(parent) {}

    bool open(OpenMode mode) override;

    // While on, NUL characters received are discarded by readers that ask
    // through readInput().
    bool discardNull() const { return m_discardNull; }
    void setDiscardNull(bool on) { m_discardNull = on; }

    // Everything received so far, without NULs when discardNull is on.
    QByteArray readInput();
    // Clears what the port holds in both directions.
    void clearBuffers() { clear(QSerialPort::AllDirections); }

signals:
    void afterOpen();

private:
    bool m_discardNull = false;
};

} // namespace peripherals
