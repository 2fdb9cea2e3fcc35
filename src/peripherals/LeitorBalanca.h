#pragma once

#include "EstadoConexao.h"
#include "TBalanca.h"
#include "TParametrizacaoPeriferico.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;
class QTimer;

namespace peripherals {

class PacketSplitter;
class SerialPort;

// One text of the scale as the interpreter read it.
struct LeituraBalanca {
    double peso = 0.0;
    bool estavel = false;
    bool processada = false;  // false: the text gave no reading (the others repeat the last one)
};

// The station's scale: owns its serial port ("ComPortBalanca") with its
// packet splitter ("ComDataPacketBalanca", start and stop characters kept in
// the packet) and its TCP client ("ssClientBalanca"), and the interpreter.
//
// abre() opens what the terminal's parameters name: the serial port when it
// exists on this workstation (framed by the characters of codes
// CaracterInicio / CaracterFim), the socket when the link is "I" ("IP" and
// "IP_PORTA"). Serial packets are read only under the generic routine "G";
// every socket read is one text, whatever the routine.
//
// Each text goes to the interpreter and comes out as leitura(); while paused
// it is not interpreted and comes out as textoEmPausa(). Warnings for the
// operator (a busy or missing port, a socket that does not connect within
// 600 ms of abre()) come out as advertencia(), with the same texts as the
// device routines. A link that fails later (a socket error or disconnection, a
// serial port that goes away) comes out as estadoConexao(Erro or Fechada).
class LeitorBalanca : public QObject {
    Q_OBJECT
public:
    explicit LeitorBalanca(QObject *parent = nullptr);
    ~LeitorBalanca() override;

    // The terminal's parameters; the interpreter takes the protocol settings
    // when the routine is "G" (ConfiguraBalanca).
    void configura(const TParametrizacaoPeriferico &parametros);
    const TParametrizacaoPeriferico &parametros() const { return m_parametros; }

    // Opens the scale (each device is closed first). Without `avisar` a
    // missing port or a socket that does not connect only goes to the log: a
    // reconnection retried on its own does not stop the operator with a box.
    void abre(bool avisar = true);
    // Closes the serial port (storing its settings in "PORT.INI") and the socket.
    void fecha();
    bool aberta() const;

    void setPausado(bool pausado) { m_pausado = pausado; }
    // Asked for every text besides setPausado: the owner's own pause flag.
    void setPausa(std::function<bool()> pausado) { m_pausa = std::move(pausado); }
    bool pausado() const { return m_pausado || (m_pausa && m_pausa()); }

    // Takes one text as if the scale had sent it.
    void processa(const QString &texto);
    // Clears the serial port's input and output when it is open.
    void limpaBuffers();

    TBalanca &balanca() { return m_balanca; }
    SerialPort *portaSerial() const { return m_porta; }
    PacketSplitter *separador() const { return m_separador; }
    QTcpSocket *socket() const { return m_socket; }

signals:
    void leitura(const peripherals::LeituraBalanca &leitura, const QString &texto);
    void textoEmPausa(const QString &texto);
    void estadoConexao(peripherals::EstadoConexao estado, const QString &erro);
    void advertencia(const QString &texto);

private:
    void abreDispositivo();
    void avisa(const QString &texto) { emit advertencia(texto); }

    TParametrizacaoPeriferico m_parametros;
    TBalanca m_balanca;
    SerialPort *m_porta;
    PacketSplitter *m_separador;
    QTcpSocket *m_socket;
    QTimer *m_verificaSocket;
    bool m_pausado = false;
    std::function<bool()> m_pausa;
    bool m_avisar = true;
};

} // namespace peripherals

Q_DECLARE_METATYPE(peripherals::LeituraBalanca)
