#pragma once

#include "TParametrizacaoPeriferico.h"

class QObject;
class QAbstractSocket;

namespace peripherals {

class PacketSplitter;

// Opens the scale: `dispositivo` is its serial port (QSerialPort) or its TCP
// client socket (QAbstractSocket). The device is closed first. True only when
// a serial port was opened; a socket's connection is checked afterwards with
// VerificaConexaoSocket. Missing or busy ports and socket errors are warned.
bool AbrePortaBalanca(QObject *dispositivo, TParametrizacaoPeriferico parametros);

// Opens a badge scanner's serial port with its packet splitter (start and stop
// strings as stored). True when the port was opened.
bool AbrePortaLeitor(QObject *porta, PacketSplitter *separador, TParametrizacaoPeriferico parametros);

// Closes an open serial port (storing its settings in "PORT.INI" first) or an
// active socket; anything else is ignored.
void FechaDispositivo(QObject *dispositivo);

// Waits for the scale socket (twice 300 ms, handling events) and tells whether
// it is connected; warns when it is not.
bool VerificaConexaoSocket(QAbstractSocket *socket);

} // namespace peripherals
