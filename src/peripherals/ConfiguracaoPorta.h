#pragma once

#include <QString>

class QObject;
class QSerialPort;

namespace peripherals {

// Stores a serial port's settings in the INI file folder + file name, in the
// section named after the port (its object name): "Port", "BaudRate",
// "StopBits", "DataBits", "Parity", "FlowControl" and "CustomBaudRate" for a
// non-standard speed. A blank folder means RetornaPastaTemporaria. Anything but
// a serial port is ignored; write errors are swallowed.
void GravaConfiguracaoPorta(QObject *porta, const QString &pasta, const QString &nomeArquivo);

// Loads a serial port's settings from its section of the INI file; false when
// the file or the section is missing (the port keeps its settings).
bool CarregaConfiguracaoPorta(QSerialPort *porta, const QString &arquivo);

// Speeds a port layer knows by name; others are stored as custom.
bool velocidadePadrao(int baud);

} // namespace peripherals
