#pragma once

#include "AvisoDispositivo.h"
#include "TParametrizacaoPeriferico.h"

class QObject;
class QAbstractSocket;

namespace peripherals {

class PacketSplitter;

// Opens the scale: `dispositivo` is its serial port (QSerialPort) or its TCP
// client socket (QAbstractSocket). The device is closed first. True only when
// a serial port was opened; a socket's connection is checked afterwards with
// VerificaConexaoSocket. Missing or busy ports and socket errors are warned
// through `avisa`.
bool AbrePortaBalanca(QObject *dispositivo, TParametrizacaoPeriferico parametros, const AvisoDispositivo &avisa);

// Opens a badge scanner's serial port with its packet splitter (start and stop
// strings as stored). True when the port was opened; a missing port or an
// unknown device is warned through `avisa`.
bool AbrePortaLeitor(QObject *porta, PacketSplitter *separador, TParametrizacaoPeriferico parametros,
                     const AvisoDispositivo &avisa);

// Closes an open serial port (storing its settings in "PORT.INI" first) or an
// active socket; anything else is ignored.
void FechaDispositivo(QObject *dispositivo);

// Waits up to 600 ms for the scale socket to connect and tells whether it is
// connected; warns through `avisa` when it is not. The wait handles no other
// event, so nothing else of the station runs in the middle of it.
bool VerificaConexaoSocket(QAbstractSocket *socket, const AvisoDispositivo &avisa);

// Tells at once whether the scale socket is connected; warns when it is not.
bool ConfereConexaoSocket(QAbstractSocket *socket, const AvisoDispositivo &avisa);

} // namespace peripherals
