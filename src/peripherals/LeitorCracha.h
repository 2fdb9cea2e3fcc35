#pragma once

#include "EstadoConexao.h"
#include "TParametrizacaoPeriferico.h"

#include <QObject>
#include <QString>

namespace peripherals {

class PacketSplitter;
class SerialPort;

// The station's badge scanner: owns its serial port ("ComPortLeitor") and the
// packet splitter ("ComDataPacketLeitor", start and stop strings of the
// terminal, not kept in the packet). Only a serial scanner (TipoLeitor "S")
// is opened; other kinds are read by hand.
//
// Each packet, trimmed, that is not empty comes out as etiqueta(). While
// its handlers run the port drops NUL characters; afterwards its buffers are
// cleared and NULs are read again. Warnings for the operator (a missing or
// busy port) come out as advertencia().
class LeitorCracha : public QObject {
    Q_OBJECT
public:
    explicit LeitorCracha(QObject *parent = nullptr);
    ~LeitorCracha() override;

    void configura(const TParametrizacaoPeriferico &parametros);
    const TParametrizacaoPeriferico &parametros() const { return m_parametros; }
    bool serial() const { return m_parametros.TipoLeitor == QLatin1String("S"); }

    // Opens a serial scanner's port (closed first); true when it was opened.
    bool abre();
    // Closes the port, storing its settings in "PORT.INI".
    void fecha();
    bool aberto() const;

    // The port drops NUL characters from now on (errors are ignored).
    void suspende();
    // Clears the port's buffers and reads NUL characters again (errors are ignored).
    void libera();

    SerialPort *porta() const { return m_porta; }
    PacketSplitter *separador() const { return m_separador; }

signals:
    void etiqueta(const QString &tag);
    void estadoConexao(peripherals::EstadoConexao estado, const QString &erro);
    void advertencia(const QString &texto);

private:
    void pacote(const QString &texto);

    TParametrizacaoPeriferico m_parametros;
    SerialPort *m_porta;
    PacketSplitter *m_separador;
};

} // namespace peripherals
