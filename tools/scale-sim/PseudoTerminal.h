#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair standing in for a serial line: the device side (the
// slave, e.g. /dev/pts/7) is what a program opens as its serial port; this
// object writes and reads the other end. The slave is set raw and kept open
// here, so data written before the port is opened is not cooked and closing
// the port does not hang up the line.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    // Path of the device side.
    QString devicePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes everything (waits while the line is full, up to the timeout);
    // returns the bytes written.
    qint64 write(const QByteArray &data, int timeoutMs = 1000);
    // Writes what fits now without waiting; returns the bytes written.
    qint64 writeNow(const QByteArray &data);
    // Reads what the device side sent, waiting up to the timeout for the first byte.
    QByteArray read(int timeoutMs = 0);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};
