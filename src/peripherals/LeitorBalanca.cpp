#include "LeitorBalanca.h"

#include "ConfiguraBalanca.h"
#include "PacketSplitter.h"
#include "PortaSerialExiste.h"
#include "PortasDispositivo.h"
#include "SerialPort.h"

#include <QTcpSocket>
#include <QTimer>

namespace peripherals {

namespace {
// How long a socket has to connect after abre() before the operator is warned.
constexpr int kPrazoConexaoMs = 600;

QString caracter(int codigo)
{
    return codigo == 0 ? QString() : QString(QChar(codigo));
}
} // namespace

LeitorBalanca::LeitorBalanca(QObject *parent)
    : QObject(parent), m_porta(new SerialPort(this)), m_separador(new PacketSplitter(this)),
      m_socket(new QTcpSocket(this)), m_verificaSocket(new QTimer(this))
{
    m_porta->setObjectName(QStringLiteral("ComPortBalanca"));
    m_porta->setBaudRate(2400);
    m_porta->setDataBits(QSerialPort::Data8);
    m_porta->setParity(QSerialPort::NoParity);
    m_porta->setStopBits(QSerialPort::OneStop);
    m_porta->setFlowControl(QSerialPort::NoFlowControl);
    m_separador->setObjectName(QStringLiteral("ComDataPacketBalanca"));
    m_separador->setIncludeStrings(true);
    m_separador->setDevice(m_porta);
    m_socket->setObjectName(QStringLiteral("ssClientBalanca"));
    m_verificaSocket->setSingleShot(true);
    m_verificaSocket->setInterval(kPrazoConexaoMs);

    connect(m_separador, &PacketSplitter::packet, this, [this](const QString &texto) {
        if (m_parametros.TipoRotinaBalanca == QLatin1String("G"))
            processa(texto);
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { processa(QString::fromLatin1(m_socket->readAll())); });
    connect(m_socket, &QTcpSocket::connected, this, [this] { emit estadoConexao(EstadoConexao::Aberta, {}); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit estadoConexao(EstadoConexao::Fechada, {}); });
    // Socket errors raise nothing of their own: the link state says so and the
    // scale simply sends no more texts.
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this] { emit estadoConexao(EstadoConexao::Erro, m_socket->errorString()); });
    // A serial port that goes away (the adapter unplugged, the line's other end
    // closed) is closed and reported; it does not come back by itself.
    connect(m_porta, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || !m_porta->isOpen())
            return;
        const QString texto = m_porta->errorString();
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::DeviceNotFoundError
            || e == QSerialPort::PermissionError) {
            // Closing inside the port's own notification: after it returns.
            QMetaObject::invokeMethod(this, [this] { m_porta->close(); }, Qt::QueuedConnection);
        }
        emit estadoConexao(EstadoConexao::Erro, texto);
    });
    connect(m_verificaSocket, &QTimer::timeout, this, [this] {
        if (m_avisar)
            ConfereConexaoSocket(m_socket, [this](const QString &t) { avisa(t); });
    });
}

LeitorBalanca::~LeitorBalanca()
{
    // The owner may be half destroyed by now (a screen frees its children
    // last): the device is closed without a word.
    blockSignals(true);
    fecha();
}

void LeitorBalanca::configura(const TParametrizacaoPeriferico &parametros)
{
    m_parametros = parametros;
    ConfiguraBalanca(m_balanca, m_parametros);
}

void LeitorBalanca::abre(bool avisar)
{
    m_avisar = avisar;
    if (PortaSerialExiste(m_parametros.PortaComunicacao)) {
        m_separador->setStartString(caracter(m_parametros.CaracterInicio));
        m_separador->setStopString(caracter(m_parametros.CaracterFim));
        abreDispositivo();
    }
    // A TCP terminal whose serial port also exists here connects twice; each
    // opening closes the socket first.
    if (m_parametros.balancaComunicacao == QLatin1String("I"))
        abreDispositivo();
}

void LeitorBalanca::abreDispositivo()
{
    // Without a receiver the device routines write the warning to the log.
    const AvisoDispositivo aviso = m_avisar ? AvisoDispositivo([this](const QString &t) { avisa(t); })
                                            : AvisoDispositivo();
    if (m_parametros.balancaComunicacao == QLatin1String("S")) {
        if (AbrePortaBalanca(m_porta, m_parametros, aviso))
            emit estadoConexao(EstadoConexao::Aberta, {});
        else
            emit estadoConexao(EstadoConexao::Erro, m_porta->errorString());
    } else if (m_parametros.balancaComunicacao == QLatin1String("I")) {
        AbrePortaBalanca(m_socket, m_parametros, aviso);
        m_verificaSocket->start();
    }
}

void LeitorBalanca::fecha()
{
    m_verificaSocket->stop();
    const bool portaAberta = m_porta->isOpen();
    FechaDispositivo(m_porta);
    if (portaAberta)
        emit estadoConexao(EstadoConexao::Fechada, {});
    FechaDispositivo(m_socket);
}

bool LeitorBalanca::aberta() const
{
    return m_porta->isOpen() || m_socket->state() == QAbstractSocket::ConnectedState;
}

void LeitorBalanca::processa(const QString &texto)
{
    if (pausado()) {
        emit textoEmPausa(texto);
        return;
    }
    m_balanca.processarString(texto);
    emit leitura(LeituraBalanca{m_balanca.Peso(), m_balanca.PesoEstavel(), m_balanca.StringProcessada()}, texto);
}

void LeitorBalanca::limpaBuffers()
{
    if (m_porta->isOpen())
        m_porta->clearBuffers();
}

} // namespace peripherals
