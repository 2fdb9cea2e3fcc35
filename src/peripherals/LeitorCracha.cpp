/*
 * Turns the packets of a serial badge scanner into trimmed tags. The parameters must be set before
 * opening, since they decide whether the scanner is serial at all. Each packet then passes through
 * pacote, which puts the tag signal between suspende and libera.
 */
#include "LeitorCracha.h"

#include "PacketSplitter.h"
#include "PortasDispositivo.h"
#include "SerialPort.h"

namespace peripherals {

LeitorCracha::LeitorCracha(QObject *parent)
    : QObject(parent), m_porta(new SerialPort(this)), m_separador(new PacketSplitter(this))
{
    m_porta->setObjectName(QStringLiteral("ComPortLeitor"));
    m_porta->setBaudRate(9600);
    m_porta->setDataBits(QSerialPort::Data8);
    m_porta->setParity(QSerialPort::NoParity);
    m_porta->setStopBits(QSerialPort::OneStop);
    m_porta->setFlowControl(QSerialPort::NoFlowControl);
    m_separador->setObjectName(QStringLiteral("ComDataPacketLeitor"));
    m_separador->setIncludeStrings(false);
    // Empties the buffers at each opening, so bytes left from before are not taken for a scan.
    connect(m_porta, &SerialPort::afterOpen, m_porta, &SerialPort::clearBuffers);
    connect(m_separador, &PacketSplitter::packet, this, &LeitorCracha::pacote);
}

LeitorCracha::~LeitorCracha()
{
    // The owner may be half destroyed by now (a screen frees its children
    // last): the device is closed without a word.
    blockSignals(true);
    fecha();
}

void LeitorCracha::configura(const TParametrizacaoPeriferico &parametros)
{
    m_parametros = parametros;
}

bool LeitorCracha::abre()
{
    if (!serial())
        return false;
    const bool aberto = AbrePortaLeitor(m_porta, m_separador, m_parametros,
                                        [this](const QString &t) { emit advertencia(t); });
    if (aberto)
        emit estadoConexao(EstadoConexao::Aberta, {});
    else
        emit estadoConexao(EstadoConexao::Erro, m_porta->errorString());
    return aberto;
}

void LeitorCracha::fecha()
{
    // Returning early keeps a repeated close from reporting Fechada again.
    if (!m_porta->isOpen())
        return;
    FechaDispositivo(m_porta);
    emit estadoConexao(EstadoConexao::Fechada, {});
}

bool LeitorCracha::aberto() const
{
    return m_porta->isOpen();
}

void LeitorCracha::suspende()
{
    if (serial())
        m_porta->setDiscardNull(true);
}

void LeitorCracha::libera()
{
    if (!serial())
        return;
    // Clearing needs an open port, but the NUL setting below is restored even on a closed one.
    if (m_porta->isOpen())
        m_porta->clearBuffers();
    m_porta->setDiscardNull(false);
}

void LeitorCracha::pacote(const QString &texto)
{
    const QString tag = texto.trimmed();
    if (tag.isEmpty())
        return;
    suspende();
    // Directly connected handlers finish before libera runs; a queued one would run after it.
    emit etiqueta(tag);
    libera();
}

} // namespace peripherals
