/*
 * Turns a device's parameters into an open serial port or a started socket connection, and closes
 * both kinds again. Each opener releases the device first, then probes the serial name with
 * PortaSerialExiste before the real open, so a missing or busy port gives a warning instead of a
 * bare failure. A serial port is usable once its opener returns true; a socket is merely started
 * and its outcome is read later from its state. No state is held here between calls: the socket
 * itself carries the address it was given, as dynamic properties.
 */
#include "PortasDispositivo.h"

#include "ConfiguracaoPorta.h"
#include "LogPerifericos.h"
#include "PacketSplitter.h"
#include "PastaTemporaria.h"
#include "PortaSerialExiste.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSerialPort>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace peripherals {

namespace {

// Keys under which abreSocketBalanca leaves the address on the socket and ConfereConexaoSocket
// finds it again for its warning.
const char *const propriedadeHost = "velkoHost";
const char *const propriedadePorta = "velkoPort";
const QString arquivoPortas = QStringLiteral("PORT.INI");

// Wider than the scanner's table: 110 to 1200 and 56000 to 256000 are accepted for the scale
// alone.
const int velocidadesBalanca[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400,
                                  19200, 38400, 56000, 57600, 115200, 128000, 256000};
const int velocidadesLeitor[] = {2400, 4800, 9600, 14400, 19200, 38400};

// N is deduced from the array, so the two tables can differ in length without passing a size
// along.
template <size_t N>
bool naTabela(const int (&tabela)[N], int valor)
{
    return std::find(std::begin(tabela), std::end(tabela), valor) != std::end(tabela);
}

QString dispositivoDesconhecido()
{
    return QStringLiteral("Dispositivo desconhecido.") + QChar(13) + QStringLiteral("Entre em contato com o suporte técnico!");
}

// Speed by the given table (other values leave the port's speed), data bits 5
// to 8 (others leave it), stop bits 1 / 1.5 / anything else two, parity, flow.
template <size_t N>
void configuraPorta(QSerialPort *porta, const int (&velocidades)[N], int bitsSegundos, int bitsDados, double bitsParada,
                    TParidadePeriferico paridade, TControleFluxo fluxo)
{
    // With the scanner's table 115200 is not found, so the port keeps the speed it had; with the
    // scale's table it is set.
    if (naTabela(velocidades, bitsSegundos))
        porta->setBaudRate(bitsSegundos);
    // The cast relies on the DataBits enumerators having the values 5 to 8 themselves; the range
    // test keeps other numbers out of it.
    if (bitsDados >= 5 && bitsDados <= 8)
        porta->setDataBits(QSerialPort::DataBits(bitsDados));
    // Exact comparison works because 1.0 and 1.5 have exact binary forms. An unset 0 ends up as
    // two stop bits.
    if (bitsParada == 1.0)
        porta->setStopBits(QSerialPort::OneStop);
    else if (bitsParada == 1.5)
        porta->setStopBits(QSerialPort::OneAndHalfStop);
    else
        porta->setStopBits(QSerialPort::TwoStop);
    // There is no default branch: a value outside the enumeration leaves the port's parity as it
    // was, and the same goes for the flow control below.
    switch (paridade) {
    case ppNenhum: porta->setParity(QSerialPort::NoParity); break;
    case ppPar: porta->setParity(QSerialPort::EvenParity); break;
    case ppImpar: porta->setParity(QSerialPort::OddParity); break;
    case ppMarca: porta->setParity(QSerialPort::MarkParity); break;
    case ppEspaco: porta->setParity(QSerialPort::SpaceParity); break;
    }
    switch (fluxo) {
    case cfNenhum: porta->setFlowControl(QSerialPort::NoFlowControl); break;
    case cfHardware: porta->setFlowControl(QSerialPort::HardwareControl); break;
    case cfSoftware: porta->setFlowControl(QSerialPort::SoftwareControl); break;
    }
}

// Expects a closed port that already has its name and settings, which QSerialPort applies during
// open.
bool abreEsvazia(QSerialPort *porta)
{
    try {
        if (!porta->open(QIODevice::ReadWrite))
            return false;
        // Has to follow open, since a closed port cannot be cleared. It drops bytes left from
        // before, so the first reading does not begin with old input.
        porta->clear(QSerialPort::AllDirections);
        return true;
    } catch (...) {
        return false;
    }
}

void adverte(const AvisoDispositivo &avisa, const QString &texto)
{
    // An empty callback is allowed: the text then goes to the Qt log. The "%s" keeps a percent
    // sign in a port name from being read as a format.
    if (avisa)
        avisa(texto);
    else
        qWarning("%s", qUtf8Printable(texto));
}

// What went wrong with the scale's connection, in the station's words; the
// socket's own text goes to the log.
QString motivoSocket(QAbstractSocket::SocketError erro)
{
    // Each branch sets the text, so the null pointer does not reach translate. The macro just
    // marks the literals for extraction; the lookup happens at the end, in the language active at
    // that moment.
    const char *texto = nullptr;
    switch (erro) {
    case QAbstractSocket::ConnectionRefusedError:
        texto = QT_TRANSLATE_NOOP("PortasDispositivo", "A balança recusou a conexão. Confira o endereço e a porta "
                                                       "parametrizados e se a balança está ligada.");
        break;
    case QAbstractSocket::HostNotFoundError:
        texto = QT_TRANSLATE_NOOP("PortasDispositivo",
                                  "O endereço da balança não foi encontrado na rede. Confira o endereço parametrizado.");
        break;
    case QAbstractSocket::SocketTimeoutError:
        texto = QT_TRANSLATE_NOOP("PortasDispositivo", "A balança não respondeu a tempo.");
        break;
    default:
        texto = QT_TRANSLATE_NOOP("PortasDispositivo",
                                  "Não foi possível comunicar com a balança pela rede. Confira a rede do terminal.");
        break;
    }
    return QCoreApplication::translate("PortasDispositivo", texto);
}

bool abreSocketBalanca(QAbstractSocket *socket, const TParametrizacaoPeriferico &p, const AvisoDispositivo &avisa)
{
    const quint16 porta = quint16(p.balancaIpPorta);
    // Ends an earlier connection at once, without waiting for unsent data, so that connectToHost
    // starts from an unconnected socket. The pause blocks this thread for 250 ms and handles no
    // events meanwhile.
    socket->abort();
    socket->close();
    QThread::msleep(250);
    // Stored before connecting, so the address can be named in a warning even when the attempt
    // fails immediately.
    socket->setProperty(propriedadeHost, p.balancaIP);
    socket->setProperty(propriedadePorta, int(porta));

    // Failures the socket reports while it is being opened are the opener's;
    // later ones show when the connection is checked.
    QString erro;
    QAbstractSocket::SocketError tipo = QAbstractSocket::UnknownSocketError;
    // Sender and receiver are the same object, so the lambda runs directly inside connectToHost.
    // It holds references to the local erro and tipo, so it must be disconnected before this
    // function returns; a later error would otherwise write to dead variables.
    const auto conexao = QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                                          [&erro, &tipo, socket](QAbstractSocket::SocketError e) {
                                              tipo = e;
                                              erro = socket->errorString();
                                          });
    socket->connectToHost(p.balancaIP, porta);
    QObject::disconnect(conexao);
    // Usually still empty here, because connectToHost returns before the connection is settled.
    if (!erro.isEmpty()) {
        const QString endereco = p.balancaIP + QStringLiteral(":") + QString::number(porta);
        qCWarning(logPerifericos).noquote() << "scale socket" << endereco << "not opened:" << erro;
        adverte(avisa, QStringLiteral("Não foi possível abrir a porta de comunicação \"") + endereco + QChar(13)
                           + motivoSocket(tipo));
    }
    // False even when the attempt is under way: it means "not connected yet", not "failed".
    return false;
}

} // namespace

// A null device passes both casts as null and ends in the unknown-device warning.
bool AbrePortaBalanca(QObject *dispositivo, TParametrizacaoPeriferico parametros, const AvisoDispositivo &avisa)
{
    const QString pasta = RetornaPastaTemporaria();
    // Must come before the new settings, because closing stores the port's current ones in the
    // file. It also must come before the probe: PortaSerialExiste opens the same name itself and
    // would find the port held by this program.
    FechaDispositivo(dispositivo);

    if (auto *porta = qobject_cast<QSerialPort *>(dispositivo)) {
        if (parametros.Parametrizado) {
            porta->setPortName(parametros.PortaComunicacao);
            configuraPorta(porta, velocidadesBalanca, parametros.BitsSegundos, parametros.BitsDados,
                           parametros.BitsParada, parametros.Paridade, parametros.ControleFluxo);
        } else {
            CarregaConfiguracaoPorta(porta, QDir(pasta).filePath(arquivoPortas));
        }
        // An empty name ends quietly; the probe below would reject it too, but with a warning
        // showing an empty name.
        if (parametros.PortaComunicacao.isEmpty())
            return false;
        if (!PortaSerialExiste(parametros.PortaComunicacao)) {
            adverte(avisa, QStringLiteral("Porta de Comunicação parametrizada \"") + parametros.PortaComunicacao +
                               QStringLiteral("\" não existe ou está indisponível."));
            return false;
        }
        // The probe has closed its own handle by now. Another program can still take the port in
        // between, in which case this returns false without a warning.
        return abreEsvazia(porta);
    }

    if (auto *socket = qobject_cast<QAbstractSocket *>(dispositivo))
        return abreSocketBalanca(socket, parametros, avisa);

    adverte(avisa, dispositivoDesconhecido());
    return false;
}

bool AbrePortaLeitor(QObject *objeto, PacketSplitter *separador, TParametrizacaoPeriferico parametros,
                     const AvisoDispositivo &avisa)
{
    const QString pasta = RetornaPastaTemporaria();
    FechaDispositivo(objeto);

    auto *porta = qobject_cast<QSerialPort *>(objeto);
    // A socket is refused here as an unknown device: the scanner is handled as a serial port and
    // nothing else.
    if (!porta) {
        adverte(avisa, dispositivoDesconhecido());
        return false;
    }
    if (!parametros.Parametrizado) {
        CarregaConfiguracaoPorta(porta, QDir(pasta).filePath(arquivoPortas));
        // The parameters are a local copy, so the name loaded from the file can replace the given
        // one; the probe and the warning below then refer to the port that will really be opened.
        parametros.PortaComunicacaoLeitor = porta->portName();
    }
    // An empty name fails this probe as well, so unlike the scale's opener this one warns about
    // it.
    if (!PortaSerialExiste(parametros.PortaComunicacaoLeitor)) {
        adverte(avisa, QStringLiteral("Leitor Serial parametrizado \"") + parametros.PortaComunicacaoLeitor +
                           QStringLiteral("\" não existe ou está indisponível."));
        return false;
    }
    // Applied after the probe, so a missing port leaves the name and settings of the device
    // untouched.
    if (parametros.Parametrizado) {
        porta->setPortName(parametros.PortaComunicacaoLeitor);
        configuraPorta(porta, velocidadesLeitor, parametros.BitsSegundosLeitor, parametros.BitsDadosLeitor,
                       parametros.BitsParadaLeitor, parametros.ParidadeLeitor, parametros.ControleFluxoLeitor);
    }
    // The splitter is optional. It gets its device and strings while the port is still closed, so
    // they are in place before the first byte can arrive.
    if (separador) {
        separador->setDevice(porta);
        separador->setStartString(parametros.StringInicioLeitor);
        separador->setStopString(parametros.StringFimLeitor);
    }
    return abreEsvazia(porta);
}

void FechaDispositivo(QObject *dispositivo)
{
    if (auto *porta = qobject_cast<QSerialPort *>(dispositivo)) {
        // A port that is not open returns before the write, so settings that were never used do
        // not replace the stored ones.
        if (!porta->isOpen())
            return;
        GravaConfiguracaoPorta(porta, QString(), arquivoPortas);
        porta->clear(QSerialPort::AllDirections);
        porta->close();
        return;
    }
    if (auto *socket = qobject_cast<QAbstractSocket *>(dispositivo)) {
        // Being past this test includes a lookup or connection still in progress, which abort
        // cancels too.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            return;
        socket->abort();
        socket->close();
    }
}

bool VerificaConexaoSocket(QAbstractSocket *socket, const AvisoDispositivo &avisa)
{
    if (!socket)
        return false;
    // With no attempt under way there is nothing to wait for, and the warning comes at once. The
    // result of the wait is ignored because the state checked next decides.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForConnected(600);
    return ConfereConexaoSocket(socket, avisa);
}

bool ConfereConexaoSocket(QAbstractSocket *socket, const AvisoDispositivo &avisa)
{
    // No socket means false without a warning, as there is no address to name.
    if (!socket)
        return false;
    if (socket->state() == QAbstractSocket::ConnectedState)
        return true;
    QString host = socket->property(propriedadeHost).toString();
    int porta = socket->property(propriedadePorta).toInt();
    // The properties are missing on a socket that was not opened by abreSocketBalanca; the peer
    // data of the socket itself serves then.
    if (host.isEmpty()) {
        host = socket->peerName();
        porta = socket->peerPort();
    }
    adverte(avisa, QStringLiteral("Porta de Comunicação parametrizada \"") + host + QStringLiteral(":") +
                       QString::number(porta) + QStringLiteral("\" não existe ou está indisponível."));
    return false;
}

} // namespace peripherals
