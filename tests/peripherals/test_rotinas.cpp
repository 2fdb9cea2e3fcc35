/*
 * Exercises the routines that open, configure, check and close the scale and scanner devices,
 * using pseudo-terminals for serial lines and a local TCP server for sockets. A typical test fills
 * a TParametrizacaoPeriferico record, passes it to AbrePortaBalanca or AbrePortaLeitor, and
 * compares the resulting device state and the warnings collected by AvisosGravados. Closing an
 * open serial port stores its settings under the temporary folder, so tests that open ports first
 * redirect TMPDIR. That variable belongs to the whole process, which is why the redirection is a
 * scoped object. The remaining tests call the text parsing and folder routines directly.
 */
#include "AvisosGravados.h"
#include "PseudoTerminal.h"
#include "peripherals/PacketSplitter.h"
#include "peripherals/Rotinas.h"
#include "peripherals/SerialPort.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <termios.h>
#include <unistd.h>

using namespace peripherals;

// Makes the two enums usable as QTest columns and in QFETCH. The macro must stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(peripherals::TParidadePeriferico)
Q_DECLARE_METATYPE(peripherals::TControleFluxo)

namespace {

// The port's name as QSerialPort gives it back: the device path without /dev/.
QString nomeCurto(const QString &caminho)
{
    // Drops the five characters of the prefix: "/dev/pts/3" gives "pts/3". A path elsewhere comes
    // back whole.
    return caminho.startsWith(u"/dev/") ? caminho.mid(5) : caminho;
}

// TMPDIR pointed at a folder of the test for as long as it lives.
class PastaTemporariaDoTeste {
public:
    // The old value and the flag are read in the initialiser list, before the body overwrites the
    // variable. Instances must end in the reverse order of their creation, or a later one would
    // restore a folder that is already gone.
    explicit PastaTemporariaDoTeste(const QString &pasta) : m_antes(qgetenv("TMPDIR")), m_tinha(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", pasta.toLocal8Bit());
    }
    ~PastaTemporariaDoTeste()
    {
        // A variable that did not exist is removed again instead of being left behind as an empty
        // one.
        if (m_tinha)
            qputenv("TMPDIR", m_antes);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray m_antes;
    // qgetenv gives an empty array both for an unset and for an empty variable, so this flag is
    // what tells the two apart.
    bool m_tinha;
};

// Builds a complete scale record for the given port; parity and flow control stay at the record's
// defaults. The scanner has its own port field, which this does not fill.
TParametrizacaoPeriferico balancaSerial(const QString &porta)
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = porta;
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    // Must be set: a stop value of 0 opens the port with two stop bits, as the configuration table
    // shows.
    p.BitsParada = 1;
    p.balancaComunicacao = QStringLiteral("S");
    return p;
}

// The port as the station creates it: 2400 baud, 8N1, no flow control.
void portaComoCriada(QSerialPort &porta, int velocidade)
{
    // The speed comes from the caller, who picks one that differs from the speed asked for, or one
    // outside the opener's table. That way a speed that was kept can be told from one that was
    // set.
    porta.setBaudRate(velocidade);
    porta.setDataBits(QSerialPort::Data8);
    porta.setStopBits(QSerialPort::OneStop);
    porta.setParity(QSerialPort::NoParity);
    porta.setFlowControl(QSerialPort::NoFlowControl);
}

} // namespace

class TestRotinas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void somenteNumeros_data();
    void somenteNumeros();
    void regrasDeTexto_data();
    void regrasDeTexto();
    void configuracaoPorta_data();
    void configuracaoPorta();
    void portaOcupadaOuAusente_data();
    void portaOcupadaOuAusente();
    void portaSerialExiste();
    void portIniGravadoSoNoFechamento();
    void semParametrosLePortIni();
    void leitorComSeparador();
    void dispositivoDesconhecido();
    void pastaTemporaria();
    void pastaAlternativa();
    void pastaDeOutroUsuario();
    void socketConecta();
    void socketRecusado();
    void socketFalhaAoAbrir();

private:
    // Shared by the tests that do not look at the stored settings file. Tests that check whether
    // "PORT.INI" exists make their own folder, since earlier closes leave one here.
    QTemporaryDir m_tmp;
};

void TestRotinas::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining test functions, so none runs
    // without a valid folder.
    QVERIFY(m_tmp.isValid());
}

void TestRotinas::somenteNumeros_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("digitos");
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("so digitos") << "0123456789" << "0123456789";
    // The sign, both separators, the letter and the carriage return all go, and the digits 12, 3,
    // 4 and 5 join to "12345".
    QTest::newRow("misturado") << " -12,3.4a5\r" << "12345";
    QTest::newRow("sem digitos") << "abc" << "";
    // The middle character is a decimal digit to Unicode, so a filter built on QChar::isDigit
    // would keep it. Only 0 to 9 may pass.
    QTest::newRow("digitos nao ASCII ficam de fora") << QStringLiteral("1٣2") << "12";
}

void TestRotinas::somenteNumeros()
{
    QFETCH(QString, texto);
    QFETCH(QString, digitos);
    QCOMPARE(SomenteNumeros(texto), digitos);
}

// Each text goes through both the parity and the flow parser, so a row also shows what a parser
// does with a word meant for the other: "hardware" is no parity name and gives ppEspaco.
void TestRotinas::regrasDeTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<TParidadePeriferico>("paridade");
    QTest::addColumn<TControleFluxo>("fluxo");
    QTest::newRow("NENHUM") << "NENHUM" << ppNenhum << cfNenhum;
    QTest::newRow("nenhum minusculo") << "nenhum" << ppNenhum << cfNenhum;
    QTest::newRow("PAR") << "Par" << ppPar << cfNenhum;
    QTest::newRow("ÍMPAR com acento") << QStringLiteral("ÍMPAR") << ppImpar << cfNenhum;
    // The lower-case accented letter has to match as well, so the comparison must fold case beyond
    // ASCII.
    QTest::newRow("ímpar minusculo com acento") << QStringLiteral("ímpar") << ppImpar << cfNenhum;
    // Without the accent the word matches no parity name and takes the same fallback, ppEspaco, as
    // the empty text.
    QTest::newRow("IMPAR sem acento") << "IMPAR" << ppEspaco << cfNenhum;
    QTest::newRow("MARCA") << "marca" << ppMarca << cfNenhum;
    QTest::newRow("ESPACO") << "ESPACO" << ppEspaco << cfNenhum;
    QTest::newRow("vazio") << "" << ppEspaco << cfNenhum;
    QTest::newRow("HARDWARE") << "hardware" << ppEspaco << cfHardware;
    QTest::newRow("SOFTWARE") << "Software" << ppEspaco << cfSoftware;
    QTest::newRow("XON/XOFF desconhecido") << "XON/XOFF" << ppEspaco << cfNenhum;
}

// The one-argument flow call falls back to cfNenhum. The extra check leaves out "NENHUM" in any
// case because that is a known word: it must give cfNenhum even when another fallback is passed.
void TestRotinas::regrasDeTexto()
{
    QFETCH(QString, texto);
    QFETCH(TParidadePeriferico, paridade);
    QFETCH(TControleFluxo, fluxo);
    QCOMPARE(paridadeDoTexto(texto), paridade);
    QCOMPARE(controleFluxoDoTexto(texto), fluxo);
    // An unknown flow text keeps what the field held.
    if (fluxo == cfNenhum && texto.toUpper() != u"NENHUM")
        QCOMPARE(controleFluxoDoTexto(texto, cfSoftware), cfSoftware);
}

// Speed, data bits, stop bits, parity and flow of the scale and scanner
// openers, checked on the port and on the line's own settings.
void TestRotinas::configuracaoPorta_data()
{
    // The first seven columns are inputs; the last five, from "velocidade" on, are what the port
    // must report after opening.
    QTest::addColumn<bool>("leitor");
    // Speed the port holds before the opener runs, and therefore the expected result when the
    // requested speed is refused.
    QTest::addColumn<int>("velocidadeAntes");
    QTest::addColumn<int>("bitsSegundos");
    QTest::addColumn<int>("bitsDados");
    // A double, because 1.5 stop bits is a legal setting.
    QTest::addColumn<double>("bitsParada");
    QTest::addColumn<TParidadePeriferico>("paridade");
    QTest::addColumn<TControleFluxo>("fluxo");
    QTest::addColumn<int>("velocidade");
    QTest::addColumn<int>("dados");
    QTest::addColumn<int>("parada");  // QSerialPort::StopBits
    QTest::addColumn<int>("paridadePorta");
    QTest::addColumn<int>("fluxoPorta");

    using S = QSerialPort;
    QTest::newRow("balanca 9600 8N1") << false << 2400 << 9600 << 8 << 1.0 << ppNenhum << cfNenhum
                                      << 9600 << 8 << int(S::OneStop) << int(S::NoParity) << int(S::NoFlowControl);
    // Zero stop bits is not rejected: it ends up as two.
    QTest::newRow("balanca parada 0 da duas") << false << 2400 << 4800 << 8 << 0.0 << ppNenhum << cfNenhum
                                              << 4800 << 8 << int(S::TwoStop) << int(S::NoParity) << int(S::NoFlowControl);
    QTest::newRow("balanca parada 2") << false << 2400 << 19200 << 7 << 2.0 << ppPar << cfNenhum
                                      << 19200 << 7 << int(S::TwoStop) << int(S::EvenParity) << int(S::NoFlowControl);
    // Five data bits go with 1.5 stop bits, the usual pairing on UART hardware.
    QTest::newRow("balanca parada 1.5") << false << 2400 << 2400 << 5 << 1.5 << ppNenhum << cfNenhum
                                        << 2400 << 5 << int(S::OneAndHalfStop) << int(S::NoParity) << int(S::NoFlowControl);
    // 1800 is not a speed the scale opener sets, so the port stays at 2400 while parity and flow
    // control are still applied.
    QTest::newRow("balanca 1800 mantem a velocidade") << false << 2400 << 1800 << 8 << 1.0 << ppImpar << cfHardware
                                                      << 2400 << 8 << int(S::OneStop) << int(S::OddParity) << int(S::HardwareControl);
    // Nine data bits cannot be set and the port keeps its 8. The speed in the same record still
    // changes to 38400, so one refused value does not stop the others.
    QTest::newRow("balanca dados 9 mantem 8") << false << 2400 << 38400 << 9 << 1.0 << ppMarca << cfSoftware
                                              << 38400 << 8 << int(S::OneStop) << int(S::MarkParity) << int(S::SoftwareControl);
    QTest::newRow("balanca espaco 115200") << false << 2400 << 115200 << 6 << 1.0 << ppEspaco << cfNenhum
                                           << 115200 << 6 << int(S::OneStop) << int(S::SpaceParity) << int(S::NoFlowControl);
    QTest::newRow("balanca 57600") << false << 2400 << 57600 << 8 << 1.0 << ppNenhum << cfNenhum
                                   << 57600 << 8 << int(S::OneStop) << int(S::NoParity) << int(S::NoFlowControl);
    QTest::newRow("leitor 38400") << true << 9600 << 38400 << 8 << 1.0 << ppNenhum << cfNenhum
                                  << 38400 << 8 << int(S::OneStop) << int(S::NoParity) << int(S::NoFlowControl);
    // The scanner opener accepts fewer speeds than the scale opener: 115200 is set for a scale
    // above, but here the port stays at 9600.
    QTest::newRow("leitor 115200 mantem a velocidade") << true << 9600 << 115200 << 7 << 0.0 << ppPar << cfHardware
                                                       << 9600 << 7 << int(S::TwoStop) << int(S::EvenParity) << int(S::HardwareControl);
    QTest::newRow("leitor 110 fora da tabela") << true << 9600 << 110 << 8 << 1.0 << ppNenhum << cfNenhum
                                               << 9600 << 8 << int(S::OneStop) << int(S::NoParity) << int(S::NoFlowControl);
    // A port created at 9600 goes down to 2400, which shows that the scanner opener does change
    // the speed when it accepts the value.
    QTest::newRow("leitor 2400") << true << 9600 << 2400 << 8 << 1.0 << ppNenhum << cfSoftware
                                 << 2400 << 8 << int(S::OneStop) << int(S::NoParity) << int(S::SoftwareControl);
}

void TestRotinas::configuracaoPorta()
{
    QFETCH(bool, leitor);
    QFETCH(int, velocidadeAntes);
    QFETCH(int, bitsSegundos);
    QFETCH(int, bitsDados);
    QFETCH(double, bitsParada);
    QFETCH(TParidadePeriferico, paridade);
    QFETCH(TControleFluxo, fluxo);
    QFETCH(int, velocidade);
    QFETCH(int, dados);
    QFETCH(int, parada);
    QFETCH(int, paridadePorta);
    QFETCH(int, fluxoPorta);

    // Declared first so that it is destroyed last. When a failed check returns early, TMPDIR still
    // points at the test folder while the port is destroyed.
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    AvisosGravados mensagens;
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialPort porta;
    // The object name becomes the section name in "PORT.INI", so scale and scanner settings do not
    // overwrite each other.
    porta.setObjectName(leitor ? QStringLiteral("ComPortLeitor") : QStringLiteral("ComPortBalanca"));
    portaComoCriada(porta, velocidadeAntes);

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    bool aberta = false;
    if (leitor) {
        p.PortaComunicacaoLeitor = pty.devicePath();
        p.BitsSegundosLeitor = bitsSegundos;
        p.BitsDadosLeitor = bitsDados;
        p.BitsParadaLeitor = bitsParada;
        p.ParidadeLeitor = paridade;
        p.ControleFluxoLeitor = fluxo;
        // Lives only through the open call; the checks further down concern the port alone.
        PacketSplitter separador;
        aberta = AbrePortaLeitor(&porta, &separador, p, mensagens.avisa());
    } else {
        p.PortaComunicacao = pty.devicePath();
        p.BitsSegundos = bitsSegundos;
        p.BitsDados = bitsDados;
        p.BitsParada = bitsParada;
        p.Paridade = paridade;
        p.ControleFluxo = fluxo;
        aberta = AbrePortaBalanca(&porta, p, mensagens.avisa());
    }
    QVERIFY2(aberta, qPrintable(porta.errorString()));
    // A successful open must not warn, even when a value such as 1800 baud was not applied.
    QVERIFY(mensagens.textos.isEmpty());
    QCOMPARE(porta.portName(), nomeCurto(pty.devicePath()));
    QCOMPARE(int(porta.baudRate()), velocidade);
    QCOMPARE(int(porta.dataBits()), dados);
    QCOMPARE(int(porta.stopBits()), parada);
    QCOMPARE(int(porta.parity()), paridadePorta);
    QCOMPARE(int(porta.flowControl()), fluxoPorta);

    // The line itself carries the settings a pseudo-terminal keeps (it forces
    // 8 data bits without parity on itself).
    termios tio {};
    // Reads the settings back from the kernel. The getters above only tell what QSerialPort
    // remembers, so this shows that the values reached the line.
    QCOMPARE(::tcgetattr(int(porta.handle()), &tio), 0);
    // Covers each speed the rows expect. A new row that expects another speed would be compared on
    // the port only, because the loop below would find no match.
    const std::pair<int, speed_t> velocidades[] = {{2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
                                                   {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto &[baud, codigo] : velocidades)
        if (baud == velocidade)
            QCOMPARE(::cfgetospeed(&tio), codigo);
    // termios has a single flag for two stop bits and nothing for 1.5, so the 1.5 row is not
    // checked on the line.
    if (parada == QSerialPort::TwoStop)
        QVERIFY(tio.c_cflag & CSTOPB);
    if (parada == QSerialPort::OneStop)
        QVERIFY(!(tio.c_cflag & CSTOPB));
    // The masks yield the bit's own value and not 1, hence the casts to bool before comparing.
    QCOMPARE(bool(tio.c_cflag & CRTSCTS), fluxoPorta == QSerialPort::HardwareControl);
    QCOMPARE(bool(tio.c_iflag & IXON), fluxoPorta == QSerialPort::SoftwareControl);
    FechaDispositivo(&porta);
    QVERIFY(!porta.isOpen());
}

void TestRotinas::portaOcupadaOuAusente_data()
{
    QTest::addColumn<bool>("leitor");
    QTest::addColumn<bool>("ocupada");
    QTest::newRow("balanca ocupada") << false << true;
    QTest::newRow("balanca ausente") << false << false;
    QTest::newRow("leitor ocupado") << true << true;
    QTest::newRow("leitor ausente") << true << false;
}

// A port held by someone else and a port that does not exist must look the same to the caller:
// false, a closed port and one warning.
void TestRotinas::portaOcupadaOuAusente()
{
    QFETCH(bool, leitor);
    QFETCH(bool, ocupada);
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    // QSerialPort opens a device exclusively, so while this object holds the pseudo-terminal the
    // opener under test cannot get it. It has to stay open until after that call.
    QSerialPort outra;
    QString nome = QStringLiteral("/dev/ttyVELKO_NAO_EXISTE");
    if (ocupada) {
        nome = pty.devicePath();
        outra.setPortName(nome);
        QVERIFY(outra.open(QIODevice::ReadWrite));
    }

    AvisosGravados mensagens;
    SerialPort porta;
    TParametrizacaoPeriferico p = balancaSerial(nome);
    // Each opener reads its own field, so filling both with the same name lets one record serve
    // either.
    p.PortaComunicacaoLeitor = nome;
    PacketSplitter separador;
    const bool aberta = leitor ? AbrePortaLeitor(&porta, &separador, p, mensagens.avisa())
                              : AbrePortaBalanca(&porta, p, mensagens.avisa());
    QVERIFY(!aberta);
    QVERIFY(!porta.isOpen());
    // The wording depends on the opener, and the name appears in full as it was configured, with
    // "/dev/".
    const QString esperado = leitor
        ? QStringLiteral("Leitor Serial parametrizado \"%1\" não existe ou está indisponível.").arg(nome)
        : QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.").arg(nome);
    // Comparing the whole list also proves that the failure was reported once and not repeated.
    QCOMPARE(mensagens.textos, QStringList{esperado});
}

void TestRotinas::portaSerialExiste()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    // The routine answers whether the port can be had now, not just whether the path exists:
    // below, it says no while another object holds the port.
    QVERIFY(PortaSerialExiste(pty.devicePath()));
    QVERIFY(PortaSerialExiste(pty.devicePath()));  // the test itself leaves it free

    {
        // The block's end destroys this object and closes the port, so the next call finds it free
        // again.
        QSerialPort dona;
        dona.setPortName(pty.devicePath());
        QVERIFY(dona.open(QIODevice::ReadWrite));
        QVERIFY(!PortaSerialExiste(pty.devicePath()));
    }
    QVERIFY(PortaSerialExiste(pty.devicePath()));

    QVERIFY(!PortaSerialExiste(QStringLiteral("/dev/ttyVELKO_NAO_EXISTE")));
    QVERIFY(!PortaSerialExiste(QString()));
    // Nothing creates this file, so the call sees another absent path, this time outside /dev.
    QVERIFY(!PortaSerialExiste(m_tmp.filePath(QStringLiteral("nao-e-porta"))));
}

// Every close of an open serial port rewrites "PORT.INI"; closing a closed
// port writes nothing.
void TestRotinas::portIniGravadoSoNoFechamento()
{
    // A folder of its own, because the test depends on "PORT.INI" not existing at the start.
    QTemporaryDir tmp;
    PastaTemporariaDoTeste tmpdir(tmp.path());
    const QString ini = tmp.filePath(QStringLiteral("QUARDELO/PORT.INI"));
    PseudoTerminal pty;
    SerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    portaComoCriada(porta, 1800);

    // The port was never opened, so this close must leave no file.
    FechaDispositivo(&porta);
    QVERIFY(!QFile::exists(ini));

    TParametrizacaoPeriferico p = balancaSerial(pty.devicePath());
    p.BitsSegundos = 1800;  // not in the table: the port keeps 1800, a custom speed
    p.BitsParada = 2;
    p.Paridade = ppImpar;
    p.ControleFluxo = cfHardware;
    // The warning callback may be left empty; this open is expected to succeed. Opening alone
    // stores nothing, as the next check shows.
    QVERIFY(AbrePortaBalanca(&porta, p, {}));
    QVERIFY(!QFile::exists(ini));

    FechaDispositivo(&porta);
    QVERIFY(QFile::exists(ini));
    {
        // The block ends this reader before the file is deleted and written again; the later
        // checks use a new one.
        QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.childGroups(), QStringList{QStringLiteral("ComPortBalanca")});
        s.beginGroup(QStringLiteral("ComPortBalanca"));
        QCOMPARE(s.value("Port").toString(), nomeCurto(pty.devicePath()));
        // A speed without a standard name is stored in two keys: "Custom" here and the number,
        // 1800, in CustomBaudRate.
        QCOMPARE(s.value("BaudRate").toString(), QStringLiteral("Custom"));
        QCOMPARE(s.value("CustomBaudRate").toString(), QStringLiteral("1800"));
        QCOMPARE(s.value("StopBits").toString(), QStringLiteral("2"));
        QCOMPARE(s.value("DataBits").toString(), QStringLiteral("8"));
        QCOMPARE(s.value("Parity").toString(), QStringLiteral("Odd"));
        QCOMPARE(s.value("FlowControl").toString(), QStringLiteral("Hardware"));
    }

    // With the file gone, its absence after the second close proves that closing a closed port
    // does not write.
    QVERIFY(QFile::remove(ini));
    FechaDispositivo(&porta);
    QVERIFY(!QFile::exists(ini));

    // Reopened at a standard speed: the custom key goes; a second port gets its own section.
    p.BitsSegundos = 9600;
    QVERIFY(AbrePortaBalanca(&porta, p, {}));
    PseudoTerminal pty2;
    SerialPort leitor;
    leitor.setObjectName(QStringLiteral("ComPortLeitor"));
    TParametrizacaoPeriferico pl;
    pl.Parametrizado = true;
    pl.PortaComunicacaoLeitor = pty2.devicePath();
    pl.BitsSegundosLeitor = 4800;
    pl.BitsParadaLeitor = 1;
    PacketSplitter separador;
    QVERIFY(AbrePortaLeitor(&leitor, &separador, pl, {}));
    // Both ports close into the same file one after the other. The second write must keep the
    // first section, which the list of groups confirms.
    FechaDispositivo(&porta);
    FechaDispositivo(&leitor);
    QSettings s(ini, QSettings::IniFormat);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(s.childGroups(), (QStringList{QStringLiteral("ComPortBalanca"), QStringLiteral("ComPortLeitor")}));
    QCOMPARE(s.value("ComPortBalanca/BaudRate").toString(), QStringLiteral("9600"));
    QVERIFY(!s.contains("ComPortBalanca/CustomBaudRate"));
    QCOMPARE(s.value("ComPortLeitor/BaudRate").toString(), QStringLiteral("4800"));
    QCOMPARE(s.value("ComPortLeitor/Port").toString(), nomeCurto(pty2.devicePath()));
}

// A terminal without parameters: the scanner opener takes the port and its
// settings from "PORT.INI"; the scale opener loads the settings but opens
// only the port the record names (none).
void TestRotinas::semParametrosLePortIni()
{
    QTemporaryDir tmp;
    PastaTemporariaDoTeste tmpdir(tmp.path());
    PseudoTerminal pty;
    {
        // Never opened: GravaConfiguracaoPorta works from the port's properties alone. 19200, even
        // parity and 7 data bits differ from the QSerialPort defaults, so finding them later
        // proves they were loaded.
        SerialPort guardada;
        guardada.setObjectName(QStringLiteral("ComPortLeitor"));
        guardada.setPortName(pty.devicePath());
        guardada.setBaudRate(19200);
        guardada.setParity(QSerialPort::EvenParity);
        guardada.setDataBits(QSerialPort::Data7);
        // A blank folder here and a null one below both mean the default temporary folder, which
        // is where the openers then find the two sections.
        GravaConfiguracaoPorta(&guardada, QStringLiteral("  "), QStringLiteral("PORT.INI"));
        guardada.setObjectName(QStringLiteral("ComPortBalanca"));
        GravaConfiguracaoPorta(&guardada, QString(), QStringLiteral("PORT.INI"));
    }
    AvisosGravados mensagens;
    SerialPort leitor;
    leitor.setObjectName(QStringLiteral("ComPortLeitor"));
    PacketSplitter separador;
    QVERIFY(AbrePortaLeitor(&leitor, &separador, TParametrizacaoPeriferico{}, mensagens.avisa()));
    QCOMPARE(leitor.portName(), nomeCurto(pty.devicePath()));
    QCOMPARE(int(leitor.baudRate()), 19200);
    QCOMPARE(leitor.parity(), QSerialPort::EvenParity);
    QCOMPARE(leitor.dataBits(), QSerialPort::Data7);
    // Frees the pseudo-terminal, which the ComPortBalanca section names as well, so the refusal
    // below cannot come from a busy port.
    FechaDispositivo(&leitor);

    SerialPort balanca;
    balanca.setObjectName(QStringLiteral("ComPortBalanca"));
    // Returns false without a warning, since no port was configured. The speed of 19200 checked
    // below shows that the stored settings were loaded all the same.
    QVERIFY(!AbrePortaBalanca(&balanca, TParametrizacaoPeriferico{}, mensagens.avisa()));
    QVERIFY(!balanca.isOpen());
    QCOMPARE(int(balanca.baudRate()), 19200);
    QVERIFY(mensagens.textos.isEmpty());

    // An explicit folder is used as given.
    QTemporaryDir outra;
    // The file lands directly in the given folder, with no QUARDELO level in between. The port is
    // closed at this point, which does not prevent storing.
    GravaConfiguracaoPorta(&balanca, outra.path(), QStringLiteral("X.INI"));
    QVERIFY(QFile::exists(outra.filePath(QStringLiteral("X.INI"))));
    // Anything but a serial port is not stored.
    QObject qualquer;
    GravaConfiguracaoPorta(&qualquer, outra.path(), QStringLiteral("Y.INI"));
    QVERIFY(!QFile::exists(outra.filePath(QStringLiteral("Y.INI"))));
}

// The scanner opener attaches the splitter with the start and stop strings as
// stored and packets arrive without them.
void TestRotinas::leitorComSeparador()
{
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    PseudoTerminal pty;
    SerialPort porta;
    PacketSplitter separador;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = pty.devicePath();
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("#B");
    p.StringFimLeitor = QStringLiteral("\r\n");
    // Connected before the open, because the signal is emitted while the opener runs.
    QSignalSpy aberta(&porta, &SerialPort::afterOpen);
    QVERIFY(AbrePortaLeitor(&porta, &separador, p, {}));
    QCOMPARE(aberta.size(), 1);
    QCOMPARE(separador.device(), &porta);
    QCOMPARE(separador.startString(), QStringLiteral("#B"));
    QCOMPARE(separador.stopString(), QStringLiteral("\r\n"));

    QSignalSpy pacotes(&separador, &PacketSplitter::packet);
    // "lixo" precedes a start string and must be dropped. The second packet is cut between the
    // writes, so the splitter has to keep "#B00" until "05678" and the stop string arrive, giving
    // "0005678".
    pty.write("lixo#B0001234\r\n#B00");
    pty.write("05678\r\n");
    // Waiting this way runs the event loop, without which the port would not deliver the bytes.
    QTRY_COMPARE_WITH_TIMEOUT(pacotes.size(), 2, 10000);
    QCOMPARE(pacotes.at(0).at(0).toString(), QStringLiteral("0001234"));
    QCOMPARE(pacotes.at(1).at(0).toString(), QStringLiteral("0005678"));
    FechaDispositivo(&porta);
}

void TestRotinas::dispositivoDesconhecido()
{
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    AvisosGravados mensagens;
    QObject qualquer;
    QTcpSocket socket;
    PacketSplitter separador;
    TParametrizacaoPeriferico p = balancaSerial(QStringLiteral("/dev/null"));
    QVERIFY(!AbrePortaBalanca(&qualquer, p, mensagens.avisa()));
    // A TCP socket is a known device for the scale opener but not for the scanner opener, so here
    // it counts as unknown.
    QVERIFY(!AbrePortaLeitor(&socket, &separador, p, mensagens.avisa()));
    // A null device gets the same warning as one of a wrong type.
    QVERIFY(!AbrePortaBalanca(nullptr, p, mensagens.avisa()));
    const QString texto = QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
    QCOMPARE(mensagens.textos, (QStringList{texto, texto, texto}));
    FechaDispositivo(&qualquer);  // ignored
    FechaDispositivo(nullptr);
}

void TestRotinas::pastaTemporaria()
{
    QTemporaryDir tmp;
    PastaTemporariaDoTeste tmpdir(tmp.path());
    const QString pasta = RetornaPastaTemporaria();
    // The returned path ends in a separator, so a file name can be appended directly.
    QCOMPARE(pasta, QDir::toNativeSeparators(tmp.path() + QStringLiteral("/QUARDELO/")));
    QVERIFY(QFileInfo(pasta).isDir());
}

// When the user's temporary folder cannot be had, the fallback folder is used
// and created.
void TestRotinas::pastaAlternativa()
{
    {
        // No folder can be created under /proc, not even by root, so the first choice fails
        // whoever runs the test.
        PastaTemporariaDoTeste tmpdir(QStringLiteral("/proc/velko-sem-pasta"));
        const QString pasta = RetornaPastaTemporaria();
        QCOMPARE(pasta, pastaTemporariaAlternativa() + QDir::separator());
        QVERIFY(QFileInfo(pasta).isDir());
    }
    QTemporaryDir tmp;
    // Both levels are missing, so the routine has to create the parent as well.
    const QString alternativa = tmp.filePath(QStringLiteral("TEMP/VELKO"));
    QVERIFY(!QFileInfo::exists(alternativa));
    // An empty base folder counts as unavailable and leads straight to the fallback.
    QCOMPARE(pastaTemporariaEm(QString(), alternativa), alternativa + QDir::separator());
    QVERIFY(QFileInfo(alternativa).isDir());
    // The fallback exists by now; finding it in place must work as well as creating it.
    QCOMPARE(pastaTemporariaEm(QStringLiteral("/proc/velko-sem-pasta"), alternativa), alternativa + QDir::separator());
}

// A QUARDELO folder another user made first in a shared temporary folder is
// not used: the settings go to the fallback folder.
void TestRotinas::pastaDeOutroUsuario()
{
    if (::geteuid() != 0)
        QSKIP("needs root to give the folder to another user");
    QTemporaryDir tmp;
    const QString alheia = tmp.filePath(QStringLiteral("QUARDELO"));
    QVERIFY(QDir().mkpath(alheia));
    // Any owner other than the user running the test would do. The folder stays in place, so only
    // its ownership can make the routine pass it over.
    QCOMPARE(::chown(QFile::encodeName(alheia).constData(), 65534, 65534), 0);
    const QString alternativa = tmp.filePath(QStringLiteral("VELKO"));
    QCOMPARE(pastaTemporariaEm(tmp.path(), alternativa), alternativa + QDir::separator());
}

void TestRotinas::socketConecta()
{
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    QTcpServer servidor;
    // No port number is given, so the system picks a free one and parallel runs do not collide.
    QVERIFY(servidor.listen(QHostAddress::LocalHost));
    AvisosGravados mensagens;
    QTcpSocket socket;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = QStringLiteral("127.0.0.1");
    // The cast keeps the 16 bits but not the sign: port 40000 becomes -25536 and has to be read
    // back as unsigned to give 40000 again.
    p.balancaIpPorta = qint16(servidor.serverPort());

    // For a socket the opener returns false even when all goes well; the result comes from
    // VerificaConexaoSocket, which must be called after it.
    QVERIFY(!AbrePortaBalanca(&socket, p, mensagens.avisa()));  // a socket is checked afterwards
    QVERIFY(VerificaConexaoSocket(&socket, mensagens.avisa()));
    QVERIFY(mensagens.textos.isEmpty());
    // The connection is usually accepted already while the port was checked.
    QVERIFY(servidor.hasPendingConnections() || servidor.waitForNewConnection(5000));
    QTcpSocket *lado = servidor.nextPendingConnection();
    QVERIFY(lado);
    // The literal is split because "E" and the digits after it would otherwise be read as part of
    // the hex escape. The text is 9 bytes: the start byte, seven characters and the carriage
    // return.
    lado->write("\x02" "E002455\r");
    // TCP may deliver the text in pieces, so the test waits for all 9 bytes before reading.
    QTRY_COMPARE_WITH_TIMEOUT(socket.bytesAvailable(), qint64(9), 5000);
    QCOMPARE(socket.readAll(), QByteArray("\x02" "E002455\r"));

    // Reopening closes first: the server sees the old connection go.
    QSignalSpy caiu(lado, &QTcpSocket::disconnected);
    QVERIFY(!AbrePortaBalanca(&socket, p, mensagens.avisa()));
    QTRY_VERIFY_WITH_TIMEOUT(caiu.size() == 1, 5000);
    QVERIFY(VerificaConexaoSocket(&socket, mensagens.avisa()));

    FechaDispositivo(&socket);
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
}

void TestRotinas::socketRecusado()
{
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    quint16 livre = 0;
    {
        // Takes a free port and gives it up at the end of the block, so nothing should be
        // listening when the socket tries it.
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost));
        livre = s.serverPort();
    }
    AvisosGravados mensagens;
    QTcpSocket socket;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaIP = QStringLiteral("127.0.0.1");
    p.balancaIpPorta = qint16(livre);
    // The refusal is not reported here: the single warning expected below comes from the check
    // that follows.
    QVERIFY(!AbrePortaBalanca(&socket, p, mensagens.avisa()));
    QVERIFY(!VerificaConexaoSocket(&socket, mensagens.avisa()));
    // The port appears as an unsigned number even when the record holds it as a negative one.
    QCOMPARE(mensagens.textos,
             QStringList{QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está indisponível.").arg(livre)});
}

// A failure while the socket is being opened is shown after a carriage
// return in the station's own words, the socket's message going to the log;
// the check then finds it inactive.
void TestRotinas::socketFalhaAoAbrir()
{
    PastaTemporariaDoTeste tmpdir(m_tmp.path());
    AvisosGravados mensagens;
    QTcpSocket socket;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // A broadcast address cannot be the peer of a TCP connection, so the attempt fails at once,
    // without depending on another machine.
    p.balancaIP = QStringLiteral("255.255.255.255");
    p.balancaIpPorta = 80;
    // Static because a message handler is a plain function pointer, so the lambda can capture
    // nothing. Cleared so that a repeated run starts empty.
    static QStringList log;
    log.clear();
    // While this is installed, messages of other categories are dropped too, so it covers just the
    // one call.
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c, const QString &m) {
        if (QLatin1String(c.category ? c.category : "") == QLatin1String("velko.peripherals"))
            log << m;
    });
    const bool aberta = AbrePortaBalanca(&socket, p, mensagens.avisa());
    // Restored before the first check, because a failed QVERIFY returns at once and would leave
    // the handler in place.
    qInstallMessageHandler(anterior);
    QVERIFY(!aberta);
    QCOMPARE(mensagens.textos.size(), 1);
    const QString prefixo = QStringLiteral("Não foi possível abrir a porta de comunicação \"255.255.255.255:80\r");
    QVERIFY2(mensagens.textos[0].startsWith(prefixo), qPrintable(mensagens.textos[0]));
    const QString motivo = mensagens.textos[0].mid(prefixo.size());
    QVERIFY2(motivo.contains(QStringLiteral("balança")), qPrintable(motivo));
    // The socket's text must not be empty: every string contains the empty string, and the log
    // check below would then prove nothing.
    QVERIFY2(!socket.errorString().isEmpty() && !motivo.contains(socket.errorString()), qPrintable(motivo));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].contains(QStringLiteral("255.255.255.255:80")) && log[0].contains(socket.errorString()),
             qPrintable(log[0]));
    // The check adds its own warning, so the list now holds the opening failure first and the
    // inactive connection second.
    QVERIFY(!VerificaConexaoSocket(&socket, mensagens.avisa()));
    QCOMPARE(mensagens.textos.size(), 2);
    QCOMPARE(mensagens.textos[1],
             QStringLiteral("Porta de Comunicação parametrizada \"255.255.255.255:80\" não existe ou está indisponível."));
}

// Provides main() with an application object, which sockets and serial ports need for their
// events. The .moc include after it is required because the Q_OBJECT class is defined in this
// .cpp.
QTEST_MAIN(TestRotinas)
#include "test_rotinas.moc"
