/*
 * Runs the scale, scanner and printer simulators as separate processes and checks them from
 * outside. The scale and scanner tests read the simulator's ready line, take the terminal path or
 * address from it, connect LeitorBalanca or LeitorCracha there and then send commands through
 * standard input. Other tests cover refused options, the end of a simulator when its parent dies,
 * and bad input typed live. The last two call ScaleFormat and parsePlacementScript directly,
 * without a process.
 */
#include "PlacementScript.h"
#include "ScaleFormat.h"
#include "TerminalDaBalanca.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/LeitorCracha.h"
#include "peripherals/SerialPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

using namespace peripherals;

namespace {

// The part of a reading these tests compare; only readings marked as processed are kept in this
// form.
struct Leitura {
    double peso;
    bool estavel;
};

// Starts a simulator and reads its ready line ("PTY <path>" or "TCP <host:port>").
QString inicia(QProcess &processo, const QString &programa, const QStringList &argumentos)
{
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    // Keeps error text out of standard output, so the first line read is the ready line.
    processo.setProcessChannelMode(QProcess::SeparateChannels);
    processo.start();
    // Each failure returns an empty string, so the callers' check of the "PTY " or "TCP " prefix
    // fails instead of hanging.
    if (!processo.waitForStarted(10000))
        return {};
    // The line may have arrived while waiting for the start; waiting for new data then could run
    // into the timeout for nothing.
    if (!processo.canReadLine() && !processo.waitForReadyRead(10000))
        return {};
    return QString::fromLocal8Bit(processo.readLine()).trimmed();
}

// Asks first, by closing standard input and sending the terminate signal, and kills only after
// five seconds. The last wait collects the process, so the QProcess is not destroyed while it
// still runs.
void para(QProcess &processo)
{
    processo.closeWriteChannel();
    processo.terminate();
    if (!processo.waitForFinished(5000))
        processo.kill();
    processo.waitForFinished(5000);
}

// Index of the first stable reading of the weight at or after `desde`; -1 when none.
qsizetype estavelEm(const QList<Leitura> &leituras, double peso, qsizetype desde = 0)
{
    // Exact comparison is fine for the weights used here, because 245.5 and 0.0 have exact binary
    // forms.
    for (qsizetype i = desde; i < leituras.size(); ++i)
        if (leituras[i].estavel && leituras[i].peso == peso)
            return i;
    return -1;
}

} // namespace

class TestSimuladores : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void balanca_data();
    void balanca();
    void leitor_data();
    void leitor();
    void opcoesInvalidas_data();
    void opcoesInvalidas();
    void terminaComOPai_data();
    void terminaComOPai();
    void entradaInvalida();
    void formato_data();
    void formato();
    void roteiro();

private:
    QTemporaryDir m_tmp;
};

void TestSimuladores::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Set for the whole run and inherited by the simulators; it must happen before a reader opens
    // a port.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
}

void TestSimuladores::balanca_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("sequencia");
    QTest::newRow("serial, indicador") << false << false;
    QTest::newRow("tcp, indicador") << true << false;
    QTest::newRow("serial, numero de pesagem") << false << true;
    QTest::newRow("tcp, numero de pesagem") << true << true;
}

// Simulator → pseudo-terminal or socket → port → splitter (serial) →
// TBalanca: the scale weighs 245.5 kg and is emptied again.
void TestSimuladores::balanca()
{
    QFETCH(bool, tcp);
    QFETCH(bool, sequencia);

    // Script time runs four times as fast: the same texts as at 20 per second.
    QStringList argumentos{QStringLiteral("--stdin"), QStringLiteral("--rate"), QStringLiteral("20"),
                           QStringLiteral("--time-scale"), QStringLiteral("0.25")};
    // Port 0 lets the system choose; the ready line then tells which port it was.
    argumentos << (tcp ? QStringList{QStringLiteral("--port"), QStringLiteral("0")} : QStringList{QStringLiteral("--pty")});
    // The simulator's text format and the record from terminalDaBalanca must agree, so both follow
    // the same flag.
    if (sequencia)
        argumentos << QStringLiteral("--sequence");
    QProcess sim;
    const QString pronto = inicia(sim, QStringLiteral(SCALE_SIM), argumentos);
    QVERIFY2(pronto.startsWith(tcp ? u"TCP " : u"PTY "), qPrintable(pronto + sim.readAllStandardError()));
    const QString onde = pronto.mid(4);

    TParametrizacaoPeriferico p = terminalDaBalanca(sequencia);
    if (tcp) {
        p.balancaComunicacao = QStringLiteral("I");
        p.balancaIP = onde.section(u':', 0, 0);
        // Parsed as unsigned and then stored in 16 signed bits: 40000 is held as -25536, the same
        // bit pattern.
        p.balancaIpPorta = qint16(onde.section(u':', 1).toUShort());
    } else {
        p.balancaComunicacao = QStringLiteral("S");
        p.PortaComunicacao = onde;
    }
    LeitorBalanca leitor;
    QList<Leitura> leituras;
    QStringList avisos;
    QList<EstadoConexao> estados;
    // Connected before abre() so that no early reading, warning or state change is missed.
    // Unprocessed readings are left out.
    connect(&leitor, &LeitorBalanca::leitura, this, [&](const LeituraBalanca &l, const QString &) {
        if (l.processada)
            leituras << Leitura{l.peso, l.estavel};
    });
    connect(&leitor, &LeitorBalanca::advertencia, this, [&](const QString &t) { avisos << t; });
    connect(&leitor, &LeitorBalanca::estadoConexao, this, [&](EstadoConexao e, const QString &) { estados << e; });
    QSignalSpy emPausa(&leitor, &LeitorBalanca::textoEmPausa);
    leitor.configura(p);
    // Paused, texts are not interpreted.
    leitor.setPausado(!sequencia);
    leitor.abre();
    QTRY_VERIFY_WITH_TIMEOUT(leitor.aberta(), 5000);
    QCOMPARE(estados.value(0), EstadoConexao::Aberta);
    // Every read of a socket is one scale text, as the station takes it;
    // serial packets are framed by the start and stop characters.
    QCOMPARE(leitor.portaSerial()->isOpen(), !tcp);

    // A signal from the spy proves that texts arrive, and the empty list that none was
    // interpreted. The pause has to end before the script is sent, or the load would go unseen.
    if (leitor.pausado()) {
        QTRY_VERIFY_WITH_TIMEOUT(emPausa.size() > 0, 10000);
        QVERIFY(leituras.isEmpty());
        leitor.setPausado(false);
    }

    // The steps add up to 3 seconds of script time, which pass in 0.75 seconds at a time scale of
    // 0.25.
    sim.write("ramp 245.5 0.5; settle 0.5; hold 0.5\nempty 0.5; hold 1\n");
    QTRY_VERIFY_WITH_TIMEOUT(estavelEm(leituras, 245.5) >= 0, 30000);
    const qsizetype pesado = estavelEm(leituras, 245.5);
    // The search starts after the loaded reading, because a stable zero from before the load would
    // satisfy it at once.
    QTRY_VERIFY_WITH_TIMEOUT(estavelEm(leituras, 0.0, pesado + 1) >= 0, 30000);

    if (sequencia) {
        // Only rests are sent, each new one first as an empty reading.
        for (const Leitura &l : leituras)
            QVERIFY(l.estavel);
        // The reading just before the loaded one must be the empty one that announces the new
        // rest.
        QCOMPARE(leituras[pesado - 1].peso, 0.0);
    } else {
        // The load came on in motion.
        bool emMovimento = false;
        // Needs at least one unstable reading above zero before the stable 245.5; readings after
        // it do not count.
        for (qsizetype i = 0; i < pesado; ++i)
            emMovimento = emMovimento || (!leituras[i].estavel && leituras[i].peso > 0);
        QVERIFY(emMovimento);
    }
    // The late connection check found the socket connected: no warning.
    QTest::qWait(700);
    QVERIFY(avisos.isEmpty());
    leitor.fecha();
    QVERIFY(!leitor.aberta());
    // The closed state may be reported only after fecha() has returned, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(estados.last(), EstadoConexao::Fechada, 5000);
    para(sim);
}

void TestSimuladores::leitor_data()
{
    // Goes to the simulator's --chunk option: with 2, a packet arrives in small pieces and has to
    // be reassembled.
    QTest::addColumn<int>("pedaco");
    QTest::newRow("pacotes inteiros") << 0;
    QTest::newRow("pacotes em pedacos") << 2;
}

void TestSimuladores::leitor()
{
    QFETCH(int, pedaco);
    QProcess sim;
    // The doubled backslashes pass the escapes on as text for the simulator to decode. The record
    // below holds the real characters, and the two must match for packets to be recognised.
    const QString pronto = inicia(sim, QStringLiteral(SCANNER_SIM),
                                  {QStringLiteral("--stdin"), QStringLiteral("--start"), QStringLiteral("\\x02"),
                                   QStringLiteral("--stop"), QStringLiteral("\\r\\n"), QStringLiteral("--delay"),
                                   QStringLiteral("0"), QStringLiteral("--interval"), QStringLiteral("50"),
                                   QStringLiteral("--chunk"), QString::number(pedaco)});
    QVERIFY2(pronto.startsWith(u"PTY "), qPrintable(pronto));

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = pronto.mid(4);
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("\x02");
    p.StringFimLeitor = QStringLiteral("\r\n");
    p.TipoLeitor = QStringLiteral("S");
    LeitorCracha leitor;
    leitor.configura(p);
    QSignalSpy avisos(&leitor, &LeitorCracha::advertencia);
    QStringList etiquetas;
    QList<bool> semNulos;  // the port drops NULs while a tag is handled
    // The slot runs while the tag is being handled, the only time the flag is expected to be set,
    // so it has to be sampled here. Once both tags are through, the port must report it off again.
    connect(&leitor, &LeitorCracha::etiqueta, this, [&](const QString &tag) {
        etiquetas << tag;
        semNulos << leitor.porta()->discardNull();
    });
    QVERIFY(leitor.abre());

    // Each line typed becomes one tag, sent with the start and stop strings around it.
    sim.write("0012345\n0012346\n");
    QTRY_COMPARE_WITH_TIMEOUT(etiquetas.size(), 2, 20000);
    QCOMPARE(etiquetas, (QStringList{"0012345", "0012346"}));
    QCOMPARE(semNulos, (QList<bool>{true, true}));
    QVERIFY(!leitor.porta()->discardNull());
    QCOMPARE(avisos.size(), 0);
    leitor.fecha();
    QVERIFY(!leitor.aberto());
    para(sim);
}

void TestSimuladores::opcoesInvalidas_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("argumentos");
    // Matched as a regular expression, so a dot that must be literal is escaped, as in the busy
    // port row.
    QTest::addColumn<QString>("mensagem");   // pattern; {busy} is a port in use
    const QString balanca = QStringLiteral(SCALE_SIM);
    const QString leitor = QStringLiteral(SCANNER_SIM);
    QTest::newRow("balanca, passo invalido") << balanca << QStringList{"--pty", "--steps", "ramp x 1"} << "'ramp x 1'";
    QTest::newRow("balanca, caracter inicial grande") << balanca << QStringList{"--pty", "--start-char", "999999"}
                                                      << "--start-char: '999999' is not a whole number from 0 to 255";
    QTest::newRow("balanca, caracter final negativo") << balanca << QStringList{"--pty", "--end-char", "-1"} << "--end-char: '-1'";
    QTest::newRow("balanca, porta alta") << balanca << QStringList{"--port", "99999"} << "--port: '99999' is not a whole number from 0 to 65535";
    QTest::newRow("balanca, porta nao numerica") << balanca << QStringList{"--port", "abc"} << "--port: 'abc'";
    QTest::newRow("balanca, porta ocupada") << balanca << QStringList{"--port", "{busy}"}
                                            << "cannot listen on 127\\.0\\.0\\.1:{busy}: \\S+";
    QTest::newRow("balanca, script de dispositivo") << balanca << QStringList{"--pty", "--script", "/dev/urandom"}
                                                    << "/dev/urandom: not a regular file";
    QTest::newRow("balanca, script ausente") << balanca << QStringList{"--pty", "--script", "/nonexistent/steps"}
                                             << "/nonexistent/steps: no such file";
    QTest::newRow("balanca, taxa zero") << balanca << QStringList{"--pty", "--rate", "0"} << "--rate must be";
    QTest::newRow("balanca, escala de tempo negativa") << balanca << QStringList{"--pty", "--time-scale", "-1"} << "--time-scale must be";
    QTest::newRow("balanca, semente") << balanca << QStringList{"--pty", "--seed", "x"} << "--seed: 'x'";
    QTest::newRow("balanca, campo sem digitos") << balanca << QStringList{"--pty", "--weight-length", "0"} << "--weight-length: '0'";
    QTest::newRow("leitor, espera negativa") << leitor << QStringList{"--delay", "-1"} << "--delay: '-1'";
    QTest::newRow("leitor, pedaco nao numerico") << leitor << QStringList{"--chunk", "abc"} << "--chunk: 'abc'";
    QTest::newRow("leitor, dispositivo ausente") << leitor << QStringList{"--device", "/nonexistent/tty"}
                                                 << "cannot open /nonexistent/tty: No such file or directory";
    const QString impressora = QStringLiteral(PRINTER_SIM);
    QTest::newRow("balanca, opcao desconhecida") << balanca << QStringList{"--pty", "--peso-extra"}
                                                 << "Unknown option 'peso-extra'";
    QTest::newRow("balanca, argumento a mais") << balanca << QStringList{"--pty", "sobra"} << "unexpected argument 'sobra'";
    QTest::newRow("leitor, opcao desconhecida") << leitor << QStringList{"--velocidade", "9600"}
                                                << "Unknown option 'velocidade'";
    QTest::newRow("impressora, opcao desconhecida") << impressora << QStringList{"--dpi", "300"} << "Unknown option 'dpi'";
    // Device and record are both valid here, so the extra argument alone has to cause the refusal.
    QTest::newRow("impressora, argumento a mais") << impressora
                                                  << QStringList{"--device", "{tmp}/lp0", "--record", "{tmp}/r", "sobra"}
                                                  << "unexpected argument 'sobra'";
    QTest::newRow("impressora, registro num dispositivo") << impressora
                                                          << QStringList{"--device", "{tmp}/lp1", "--record", "/dev/null"}
                                                          << "/dev/null: not a regular file";
}

// Refused with exit code 2 and the reason, at once: no hang, no silent fallback.
void TestSimuladores::opcoesInvalidas()
{
    QFETCH(QString, programa);
    QFETCH(QStringList, argumentos);
    QFETCH(QString, mensagem);
    QTcpServer ocupada;
    // Stays open until the test ends, so the port put in place of {busy} is really taken while the
    // simulator runs.
    QVERIFY(ocupada.listen(QHostAddress::LocalHost));
    const QString busy = QString::number(ocupada.serverPort());
    for (QString &a : argumentos)
        a.replace(QLatin1String("{busy}"), busy).replace(QLatin1String("{tmp}"), m_tmp.path());
    mensagem.replace(QLatin1String("{busy}"), busy);
    // Noted beforehand because a run as root would have the right to change the device's mode.
    const QFile::Permissions modoDevNull = QFile::permissions(QStringLiteral("/dev/null"));

    QProcess sim;
    sim.start(programa, argumentos);
    if (!sim.waitForFinished(10000)) {
        para(sim);
        QFAIL("the simulator did not end");
    }
    const QString erro = QString::fromLocal8Bit(sim.readAllStandardError());
    // Checked first: after a crash the exit code has no meaning.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY2(QRegularExpression(mensagem).match(erro).hasMatch(), qPrintable(erro));
    // No ready line may appear, or a caller would take the simulator for started.
    QVERIFY(sim.readAllStandardOutput().isEmpty());
    // A refused record file is left as it was, and so is a device.
    QCOMPARE(QFile::permissions(QStringLiteral("/dev/null")), modoDevNull);
    // Tells something in the row that uses lp1, where the record is refused: the printer device
    // must not be left behind.
    QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("lp1"))));
}

void TestSimuladores::terminaComOPai_data()
{
    QTest::addColumn<QString>("comando");
    // The single quotes keep a program path with spaces in one piece for the shell.
    QTest::newRow("balanca") << QStringLiteral("'%1' --pty").arg(QStringLiteral(SCALE_SIM));
    QTest::newRow("leitor") << QStringLiteral("'%1' --stdin").arg(QStringLiteral(SCANNER_SIM));
    QTest::newRow("impressora") << QStringLiteral("'%1' --device '%2' --record '%3'")
                                       .arg(QStringLiteral(PRINTER_SIM), m_tmp.filePath(QStringLiteral("lp2")),
                                            m_tmp.filePath(QStringLiteral("lp2.rec")));
}

// A simulator ends with the process that started it, however that one ends:
// here it is killed outright.
void TestSimuladores::terminaComOPai()
{
    QFETCH(QString, comando);
    QProcess pai;
    // The shell starts the simulator in the background, prints its process id and then waits, so
    // it stays alive as the parent until it is killed.
    pai.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), comando + QStringLiteral(" & echo $!; wait")});
    QVERIFY(pai.waitForStarted(10000));
    QVERIFY(pai.waitForReadyRead(10000));
    const qint64 filho = pai.readLine().trimmed().toLongLong();
    // Text that is not a number converts to 0, and kill() with 0 addresses the caller's own
    // process group, so the later check would be useless.
    QVERIFY(filho > 0);
    // Ready: the simulator prints its first line.
    QByteArray pronto = pai.readAllStandardOutput();
    QElapsedTimer espera;
    espera.start();
    // The ready line may come together with the process id or after it, so what has already been
    // read counts too.
    while (!pronto.contains('\n') && espera.elapsed() < 10000) {
        pai.waitForReadyRead(100);
        pronto += pai.readAllStandardOutput();
    }
    QVERIFY2(pronto.contains('\n'), pronto.constData());
    ::kill(pid_t(pai.processId()), SIGKILL);
    // Collects the killed shell; the simulator is not a child of this process and is watched by
    // its id instead.
    pai.waitForFinished(5000);
    // Signal 0 sends nothing and only asks whether the process exists; a result other than 0 means
    // that it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(filho), 0) != 0, 10000);
    QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("lp2"))));
}

// A bad step and an endless line typed live are reported or dropped; the
// simulator goes on and still takes the next command.
void TestSimuladores::entradaInvalida()
{
    QProcess sim;
    const QString pronto = inicia(sim, QStringLiteral(SCALE_SIM), {QStringLiteral("--pty"), QStringLiteral("--stdin"),
                                                                  QStringLiteral("--rate"), QStringLiteral("100")});
    QVERIFY2(pronto.startsWith(u"PTY "), qPrintable(pronto));
    sim.write("jump 3\n");
    // 204800 bytes without a line end; the newline comes with the next write, just ahead of
    // "quit".
    sim.write(QByteArray(200 * 1024, 'x'));
    sim.write("\nquit\n");
    if (!sim.waitForFinished(20000)) {
        para(sim);
        QFAIL("the simulator did not take 'quit' after bad input");
    }
    QCOMPARE(sim.exitCode(), 0);
    const QByteArray erro = sim.readAllStandardError();
    QVERIFY2(erro.contains("'jump 3': unknown step"), erro.constData());
    // An error quotes the step it rejects, as with 'jump 3', so a run of x in the output would
    // mean that the long line reached the parser.
    QVERIFY2(!erro.contains("xxxx"), "the overlong line was parsed");
}

void TestSimuladores::formato_data()
{
    QTest::addColumn<double>("peso");
    QTest::addColumn<bool>("estavel");
    QTest::addColumn<bool>("sequencia");
    QTest::addColumn<QByteArray>("texto");
    // The weight is sent in tenths, padded to six digits: 245.5 becomes 2455 and then "002455".
    QTest::newRow("estavel") << 245.5 << true << false << QByteArray("\x02" "E002455\r");
    // 12.34 is 123.4 tenths, sent as "000123"; "M" takes the place of "E" while the weight is
    // unstable.
    QTest::newRow("em movimento") << 12.34 << false << false << QByteArray("\x02" "M000123\r");
    QTest::newRow("zero") << 0.0 << true << false << QByteArray("\x02" "E000000\r");
    // The minus sign uses one of the six places, leaving five for the digits: "-00015".
    QTest::newRow("negativo") << -1.5 << false << false << QByteArray("\x02" "M-00015\r");
    // 1234567 tenths need seven digits, so the field is filled with nines instead of being cut or
    // widened.
    QTest::newRow("acima do campo") << 123456.7 << true << false << QByteArray("\x02" "E999999\r");
    // In this mode the number passed by the test, 7, is sent as "0007" with a space after it, and
    // the stability letter is absent.
    QTest::newRow("numero de pesagem") << 245.5 << true << true << QByteArray("\x02" "0007 002455\r");
}

void TestSimuladores::formato()
{
    QFETCH(double, peso);
    QFETCH(bool, estavel);
    QFETCH(bool, sequencia);
    QFETCH(QByteArray, texto);
    ScaleFormat f;
    f.sequenceMode = sequencia;
    QCOMPARE(f.text(peso, estavel, 7), texto);
}

void TestSimuladores::roteiro()
{
    QList<PlacementStep> passos;
    QString erro;
    // Steps may be separated by a semicolon or a line end, "#" drops the rest of its line, and a
    // decimal comma works like a point. That leaves five steps: ramp, settle, hold, empty and
    // loop.
    QVERIFY(parsePlacementScript(QStringLiteral("# comment\nramp 245,5 1; settle 0.5\nhold 2 # rest\nempty 1;loop"), passos, &erro));
    QCOMPARE(passos.size(), 5);
    QCOMPARE(passos[0].kind, PlacementStep::Ramp);
    QCOMPARE(passos[0].target, 245.5);
    QCOMPARE(passos[1].kind, PlacementStep::Settle);
    QCOMPARE(passos[2].seconds, 2.0);
    QCOMPARE(passos[3].kind, PlacementStep::Empty);
    QCOMPARE(passos[4].kind, PlacementStep::Loop);
    // Emptied so that the next count comes from the new script alone.
    passos.clear();
    // "weigh" is shorthand that expands into five steps. The error argument is left out here, so
    // it is optional.
    QVERIFY(parsePlacementScript(QStringLiteral("weigh 80"), passos));
    QCOMPARE(passos.size(), 5);
    // A negative duration makes the parse fail.
    QVERIFY(!parsePlacementScript(QStringLiteral("hold -1"), passos, &erro));
    QVERIFY(!parsePlacementScript(QStringLiteral("jump 3"), passos, &erro));
    // The message names the unknown word, so whoever typed the script can find it.
    QVERIFY(erro.contains(u"jump"));
}

QTEST_MAIN(TestSimuladores)
#include "test_simuladores.moc"
