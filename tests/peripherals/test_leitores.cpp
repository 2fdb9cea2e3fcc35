/*
 * Checks the scale and badge readers on their own, with a pseudo-terminal or a loopback socket in
 * place of the hardware. A test fills a TParametrizacaoPeriferico, hands it to a reader through
 * configura and only then calls abre, because the configuration decides which device is opened.
 * Bytes written to the pseudo-terminal come back as reader signals, which QSignalSpy objects
 * collect for comparison. Those signals arrive through the event loop, so results are awaited with
 * timeouts, and fixed waits help to show that no further signal follows.
 */
#include "PseudoTerminal.h"
#include "TerminalDaBalanca.h"
#include "peripherals/ConfiguraBalanca.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/LeitorCracha.h"
#include "peripherals/SerialPort.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace peripherals;

namespace {

// A serial scale on the given port reading the scale simulator's default text.
TParametrizacaoPeriferico balanca(const QString &porta, const QString &rotina = QStringLiteral("G"))
{
    // Starts from the shared terminal settings, so a test states only what differs. "S" selects
    // the serial port; socketQueNaoConectaAvisa switches it to "I" to use balancaIP and
    // balancaIpPorta instead.
    TParametrizacaoPeriferico p = terminalDaBalanca();
    p.TipoRotinaBalanca = rotina;
    p.balancaComunicacao = QStringLiteral("S");
    p.PortaComunicacao = porta;
    return p;
}

} // namespace

// The scale and badge-scanner readers on their own, against pseudo-terminals
// and loopback sockets (the simulators drive them in test_simuladores).
class TestLeitores : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot before the others, then runs the tests in declaration order, calling
    // a matching _data slot ahead of its test.
    void initTestCase();
    void configuraSoRotinaGenerica();
    void pacotesSoNaRotinaGenerica_data();
    void pacotesSoNaRotinaGenerica();
    void portaOcupadaOuAusenteSemAviso();
    void socketQueNaoConectaAvisa();
    void leitorManualNaoAbre();
    void crachaVazioIgnorado();
    void destruidoAbertoSemSinais();

private:
    QTemporaryDir m_tmp;
};

void TestLeitores::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so none runs with an unusable
    // temporary directory.
    QVERIFY(m_tmp.isValid());
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());  // "PORT.INI" goes here
}

// One TBalanca goes through a refused and then an accepted configuration, so the zero checked
// after the refusal shows that the refused call set no weight position.
void TestLeitores::configuraSoRotinaGenerica()
{
    TBalanca b;
    TParametrizacaoPeriferico p = balanca(QString(), QStringLiteral("X"));
    QVERIFY(!ConfiguraBalanca(b, p));
    QCOMPARE(b.PosicaoInicioPeso(), qint16(0));
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.PosicoesInicioPeso = 65536 + 3;  // cut to 16 bits
    p.FormaEnvioPeso = 1;
    p.PosicaoInicioIndicadorPesagem = 2;
    p.TamanhoIndicadorPesagem = 4;
    QVERIFY(ConfiguraBalanca(b, p));
    // 65536 + 3 is 0x10003, and its low 16 bits are 3.
    QCOMPARE(b.PosicaoInicioPeso(), qint16(3));
    QCOMPARE(b.PosicaoCaracterEstabilizacao(), qint16(2));
    QCOMPARE(b.CaracterPesoEstavel(), QStringLiteral("E"));
    QCOMPARE(b.TamanhoPeso(), qint16(6));
    QCOMPARE(b.CasasDecimaisPeso(), qint16(1));
    QCOMPARE(b.UtilizaEstabilizacaoBalanca(), qint16(1));
    QCOMPARE(b.FormaEnvioPeso(), qint16(1));
    QCOMPARE(b.PosicaoInicioIndicadorPesagem(), qint16(2));
    QCOMPARE(b.TamanhoIndicadorPesagem(), qint16(4));
}

void TestLeitores::pacotesSoNaRotinaGenerica_data()
{
    QTest::addColumn<QString>("rotina");
    QTest::addColumn<int>("leituras");
    QTest::newRow("generica") << "G" << 2;
    QTest::newRow("outra rotina") << "X" << 0;
}

// Serial packets are framed by the start and stop characters and read only
// under the generic routine; the port opens either way.
void TestLeitores::pacotesSoNaRotinaGenerica()
{
    QFETCH(QString, rotina);
    QFETCH(int, leituras);
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    LeitorBalanca leitor;
    // The spies are attached before abre so that the first state change is recorded as well.
    QSignalSpy lidas(&leitor, &LeitorBalanca::leitura);
    QSignalSpy estados(&leitor, &LeitorBalanca::estadoConexao);
    leitor.configura(balanca(pty.devicePath(), rotina));
    leitor.abre();
    QVERIFY(leitor.portaSerial()->isOpen());
    QCOMPARE(estados.size(), 1);
    QCOMPARE(estados.at(0).at(0).value<EstadoConexao>(), EstadoConexao::Aberta);

    // The literals are split because a \x escape takes every hex digit after it: "\x02E0024" would
    // be read as one oversized character. The second packet is also cut between two writes, so the
    // reader has to join "E0024" and "55".
    pty.write("lixo\x02" "M001234\r\x02" "E0024");
    pty.write("55\r");
    // With zero expected readings the comparison below would pass at once, before any byte had
    // arrived. This wait gives unwanted packets time to show up.
    QTest::qWait(300);
    QTRY_COMPARE_WITH_TIMEOUT(lidas.size(), leituras, 5000);
    // Without readings lidas is empty and at(0) would be out of range.
    if (leituras) {
        const auto primeira = lidas.at(0).at(0).value<LeituraBalanca>();
        QVERIFY(primeira.processada);
        // The digits 001234 with one decimal place give 123.4, and the "M" in the stability
        // position is not the stable character "E".
        QCOMPARE(primeira.peso, 123.4);
        QVERIFY(!primeira.estavel);
        // The second signal argument is the raw packet, delimiters included, without the "lixo"
        // that came before the start character.
        QCOMPARE(lidas.at(0).at(1).toString(), QStringLiteral("\x02" "M001234\r"));
        const auto segunda = lidas.at(1).at(0).value<LeituraBalanca>();
        QCOMPARE(segunda.peso, 245.5);
        QVERIFY(segunda.estavel);
    }
    leitor.fecha();
    QVERIFY(!leitor.aberta());
    QCOMPARE(estados.last().at(0).value<EstadoConexao>(), EstadoConexao::Fechada);
}

// A serial scale whose port is missing or taken is left closed without a word
// (the port is only opened when it is free).
void TestLeitores::portaOcupadaOuAusenteSemAviso()
{
    PseudoTerminal pty;
    QSerialPort outra;
    outra.setPortName(pty.devicePath());
    // QSerialPort opens with exclusive access, so while outra stays open the reader finds this
    // port taken.
    QVERIFY(outra.open(QIODevice::ReadWrite));
    LeitorBalanca leitor;
    QSignalSpy avisos(&leitor, &LeitorBalanca::advertencia);
    QSignalSpy estados(&leitor, &LeitorBalanca::estadoConexao);
    for (const QString &porta : {pty.devicePath(), QStringLiteral("/dev/ttyVELKO_NAO_EXISTE")}) {
        leitor.configura(balanca(porta));
        leitor.abre();
        QVERIFY(!leitor.aberta());
    }
    QCOMPARE(avisos.size(), 0);
    QCOMPARE(estados.size(), 0);
}

// The socket's connection is checked 600 ms after the opening, without
// blocking: the warning comes from the event loop, once.
void TestLeitores::socketQueNaoConectaAvisa()
{
    quint16 livre = 0;
    {
        // Listening without a port number makes the system pick a free one. The server closes at
        // the end of this block, so the later connection finds nobody listening there.
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost));
        livre = s.serverPort();
    }
    LeitorBalanca leitor;
    QSignalSpy avisos(&leitor, &LeitorBalanca::advertencia);
    QSignalSpy estados(&leitor, &LeitorBalanca::estadoConexao);
    TParametrizacaoPeriferico p = balanca(QString());
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = QStringLiteral("127.0.0.1");
    // The field is a signed 16-bit value, so a port above 32767 is stored as negative: 50000
    // becomes -15536. The warning text is compared with the unsigned number.
    p.balancaIpPorta = qint16(livre);
    leitor.configura(p);
    leitor.abre();
    // Still zero right after abre, since the check has not run yet.
    QCOMPARE(avisos.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(avisos.size(), 1, 5000);
    QCOMPARE(avisos.at(0).at(0).toString(),
             QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está indisponível.").arg(livre));
    QVERIFY(!estados.isEmpty());
    QCOMPARE(estados.last().at(0).value<EstadoConexao>(), EstadoConexao::Erro);
    // Longer than the 600 ms delay, so a repeated check would have been counted.
    QTest::qWait(800);
    QCOMPARE(avisos.size(), 1);

    // Closed before the check: no warning.
    leitor.abre();
    // Closing has to cancel the pending check; the count stays at the one warning from the first
    // opening.
    leitor.fecha();
    QTest::qWait(800);
    QCOMPARE(avisos.size(), 1);
}

// A reader of type "L" is refused by abre without a warning, while a type "S" reader with a
// missing port is refused with one. The single spy covers both attempts.
void TestLeitores::leitorManualNaoAbre()
{
    PseudoTerminal pty;
    LeitorCracha leitor;
    QSignalSpy avisos(&leitor, &LeitorCracha::advertencia);
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoLeitor = QStringLiteral("L");
    p.PortaComunicacaoLeitor = pty.devicePath();
    leitor.configura(p);
    QVERIFY(!leitor.abre());
    QVERIFY(!leitor.aberto());
    leitor.suspende();
    // Suspending a reader that never opened leaves the port's discardNull setting off.
    QVERIFY(!leitor.porta()->discardNull());

    // A serial scanner whose port is missing is warned.
    p.TipoLeitor = QStringLiteral("S");
    p.PortaComunicacaoLeitor = QStringLiteral("/dev/ttyVELKO_NAO_EXISTE");
    leitor.configura(p);
    QVERIFY(!leitor.abre());
    // One warning in total, so the "L" attempt above gave none.
    QCOMPARE(avisos.size(), 1);
    QCOMPARE(avisos.at(0).at(0).toString(),
             QStringLiteral("Leitor Serial parametrizado \"/dev/ttyVELKO_NAO_EXISTE\" não existe ou está indisponível."));
}

// The text between the delimiters is trimmed before it is reported. "#B   \r\n" trims to nothing
// and is dropped, while "#B 0001234 \r\n" gives "0001234" with its leading zeros kept.
void TestLeitores::crachaVazioIgnorado()
{
    PseudoTerminal pty;
    LeitorCracha leitor;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoLeitor = QStringLiteral("S");
    p.PortaComunicacaoLeitor = pty.devicePath();
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("#B");
    p.StringFimLeitor = QStringLiteral("\r\n");
    leitor.configura(p);
    QSignalSpy etiquetas(&leitor, &LeitorCracha::etiqueta);
    QVERIFY(leitor.abre());
    pty.write("#B   \r\n#B 0001234 \r\n");
    QTRY_COMPARE_WITH_TIMEOUT(etiquetas.size(), 1, 5000);
    QCOMPARE(etiquetas.at(0).at(0).toString(), QStringLiteral("0001234"));
    // Leaves time for a late second tag before the count is checked again.
    QTest::qWait(200);
    QCOMPARE(etiquetas.size(), 1);
}

// Freed while open (its owner going away), a reader closes its devices
// without signalling anyone.
void TestLeitores::destruidoAbertoSemSinais()
{
    PseudoTerminal ptyBalanca;
    PseudoTerminal ptyCracha;
    // Held by unique_ptr so that reset can destroy the open readers at a chosen point inside the
    // test.
    auto balanca = std::make_unique<LeitorBalanca>();
    auto cracha = std::make_unique<LeitorCracha>();
    // The local variable balanca hides the helper function of the same name, so the helper is
    // reached through the :: qualifier.
    balanca->configura(::balanca(ptyBalanca.devicePath()));
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoLeitor = QStringLiteral("S");
    p.PortaComunicacaoLeitor = ptyCracha.devicePath();
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    cracha->configura(p);
    balanca->abre();
    QVERIFY(cracha->abre());
    QVERIFY(balanca->aberta() && cracha->aberto());
    int sinais = 0;
    // Connected only after both readers are open, so the opening signals are not counted and
    // anything counted comes from the destruction.
    connect(balanca.get(), &LeitorBalanca::estadoConexao, this, [&] { ++sinais; });
    connect(cracha.get(), &LeitorCracha::estadoConexao, this, [&] { ++sinais; });
    balanca.reset();
    cracha.reset();
    QCOMPARE(sinais, 0);
    // The ports were let go: they open again at once.
    QSerialPort outra;
    outra.setPortName(ptyBalanca.devicePath());
    // The open is exclusive, so it succeeds only if the destroyed reader released the device.
    QVERIFY(outra.open(QIODevice::ReadWrite));
}

QTEST_GUILESS_MAIN(TestLeitores)
#include "test_leitores.moc"
