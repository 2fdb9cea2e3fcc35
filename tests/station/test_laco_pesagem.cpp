// The scale reading loop end to end: a real peer (a loopback socket, a
// pseudo-terminal, the scale simulator) → LeitorBalanca → LacoPesagem → the
// station's workflow → the demo database of each engine.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "PseudoTerminal.h"
#include "TerminalDaBalanca.h"
#include "TestSuiteDb.h"
#include "shell/DecimalRounding.h"
#include "station/FluxoPesagemDIF.h"
#include "peripherals/SerialPort.h"
#include "station/LacoPesagem.h"
#include "suite/TerminalName.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using station::ExibicaoPeso;
using station::FluxoPesagemDIF;
using station::LacoPesagem;
using station::ParametrosPesagem;

using peripherals::LeituraBalanca;
using peripherals::LeitorBalanca;
using peripherals::TParametrizacaoPeriferico;
using testing_support::executa;
using testing_support::TestSuiteDb;
using testing_support::valor;

namespace {

const QDate kDia = QDate::currentDate();

// The scale simulator's default text: STX, 'E' at rest or 'M' in motion, six
// digits with one decimal, CR.
QByteArray texto(double peso, bool estavel, bool inicio = true)
{
    QByteArray t = QByteArray::number(qRound(peso * 10)).rightJustified(6, '0');
    return (inicio ? QByteArray("\x02") : QByteArray()) + (estavel ? 'E' : 'M') + t + '\r';
}

// A scale on a loopback socket: the station connects to it, the test writes.
class BalancaTcp {
public:
    BalancaTcp() { m_servidor.listen(QHostAddress::LocalHost); }
    explicit BalancaTcp(quint16 porta) { m_servidor.listen(QHostAddress::LocalHost, porta); }
    quint16 porta() const { return m_servidor.serverPort(); }
    bool escutando() const { return m_servidor.isListening(); }
    // Waits for the station's connection.
    bool aceita()
    {
        // The station connects from this thread's event loop: keep it running.
        if (!QTest::qWaitFor([this] { return m_servidor.hasPendingConnections(); }, 5000))
            return false;
        m_par.reset(m_servidor.nextPendingConnection());
        return m_par != nullptr;
    }
    void envia(const QByteArray &t)
    {
        m_par->write(t);
        m_par->flush();
        m_par->waitForBytesWritten(1000);
    }
    void desliga()
    {
        if (m_par) {
            m_par->abort();
            m_par.reset();
        }
        m_servidor.close();
    }

private:
    QTcpServer m_servidor;
    std::unique_ptr<QTcpSocket> m_par;
};

// One station on the demo day: workflow, scale reader and loop.
struct Estacao {
    DialogosGravados dialogos;
    ServicosGravados servicos;
    FluxoPesagemDIF fluxo{dialogos, servicos};
    LeitorBalanca balanca;
    LacoPesagem laco{fluxo, balanca};
    QStringList avisos;
    QStringList erros;
    QList<double> registrados;
    QList<ExibicaoPeso> exibidos;
    QStringList status;
    int textos = 0;

    Estacao()
    {
        fluxo.setPausaConfirmacaoMs(0);
        if (!fluxo.cria(1, QDateTime(kDia, QTime(8, 0))))
            throw std::runtime_error("no storage address");
        fluxo.mostra(suite::nomeTerminalLocal(), true);
        QObject::connect(&balanca, &LeitorBalanca::advertencia, [this](const QString &t) { avisos << t; });
        QObject::connect(&balanca, &LeitorBalanca::leitura, [this] { ++textos; });
        QObject::connect(&balanca, &LeitorBalanca::textoEmPausa, [this] { ++textos; });
        QObject::connect(&laco, &LacoPesagem::erro, [this](const QString &t) { erros << t; });
        QObject::connect(&laco, &LacoPesagem::registrado, [this](double p) { registrados << p; });
        QObject::connect(&laco, &LacoPesagem::exibe, [this](const ExibicaoPeso &e) { exibidos << e; });
        QObject::connect(&laco, &LacoPesagem::mensagem, [this](bool erro, const QString &t) {
            status << (erro ? QStringLiteral("!") : QString()) + t;
        });
    }
    bool le(const QString &tag)
    {
        fluxo.setEtiqueta(tag);
        return fluxo.identifica();
    }
    // Configured for `p`, the tag identified, weighing started and the scale's connection taken.
    bool pesa(BalancaTcp &balanca, const TParametrizacaoPeriferico &p, const QString &tag = QStringLiteral("1024"))
    {
        laco.configura(p);
        if (!le(tag))
            return false;
        laco.inicia(false);
        return balanca.aceita();
    }
    ExibicaoPeso ultima() const { return exibidos.isEmpty() ? ExibicaoPeso{} : exibidos.last(); }
    QString problemas() const { return (dialogos.todas() + erros + avisos).join(u'\n'); }
};

TParametrizacaoPeriferico tcp(quint16 porta, const QString &rotina = QStringLiteral("G"))
{
    TParametrizacaoPeriferico p = terminalDaBalanca();
    p.TipoRotinaBalanca = rotina;
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = QStringLiteral("127.0.0.1");
    p.balancaIpPorta = qint16(porta);
    return p;
}

double saida(int idRegistro)
{
    return valor("SELECT PESO_BANDA1_SAIDA FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = :ID", {idRegistro})
        .toDouble();
}

// Sends a text and waits until the station has taken it.
#define ENVIA(balanca, e, t)                                                                                           \
    do {                                                                                                               \
        const int antes_ = (e).textos;                                                                                 \
        (balanca).envia(t);                                                                                            \
        QTRY_VERIFY_WITH_TIMEOUT((e).textos > antes_, 5000);                                                           \
        QTRY_VERIFY_WITH_TIMEOUT(!(e).laco.exibicaoPendente(), 5000);                                                  \
    } while (0)

// The scale simulator on a TCP port, four times as fast as its script; stopped
// when it goes away.
class Simulador {
public:
    bool inicia(quint16 porta, const QString &passos)
    {
        m_sim.setProgram(QStringLiteral(SCALE_SIM));
        m_sim.setArguments({QStringLiteral("--port"), QString::number(porta), QStringLiteral("--rate"),
                            QStringLiteral("20"), QStringLiteral("--time-scale"), QStringLiteral("0.25"),
                            QStringLiteral("--steps"), passos});
        m_sim.start();
        return m_sim.waitForStarted(5000) && m_sim.waitForReadyRead(5000) && m_sim.readLine().startsWith("TCP ");
    }
    ~Simulador()
    {
        m_sim.terminate();
        if (!m_sim.waitForFinished(5000))
            m_sim.kill();
        m_sim.waitForFinished(5000);
    }

private:
    QProcess m_sim;
};

quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

class TestLacoPesagem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void umaVezPorColocacao_data() { testing_support::engineTable(); }
    void umaVezPorColocacao();
    void proximaEtiquetaDigitada_data();
    void proximaEtiquetaDigitada();
    void correcoes_data();
    void correcoes();
    void milQuilos_data() { testing_support::engineTable(); }
    void milQuilos();
    void semInicioFimCR_data() { testing_support::engineTable(); }
    void semInicioFimCR();
    void tcpOutraRotina_data() { testing_support::engineTable(); }
    void tcpOutraRotina();
    void serialOutraRotinaIgnora_data() { testing_support::engineTable(); }
    void serialOutraRotinaIgnora();
    void leituraAnteriorNaoRegistra_data() { testing_support::engineTable(); }
    void leituraAnteriorNaoRegistra();
    void silencioEVolta_data() { testing_support::engineTable(); }
    void silencioEVolta();
    void portaSerialPerdida_data() { testing_support::engineTable(); }
    void portaSerialPerdida();
    void simuladorReiniciado_data() { testing_support::engineTable(); }
    void simuladorReiniciado();
    void esperaEntreTextos_data() { testing_support::engineTable(); }
    void esperaEntreTextos();

private:
    QTemporaryDir m_tmp;
};

void TestLacoPesagem::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());   // "PORT.INI" goes here
}

// A stable weight above the minimum registers once; the next placement needs
// the scale below the minimum first. Paused, in motion and below the minimum
// show as the station shows them.
void TestLacoPesagem::proximaEtiquetaDigitada_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("digitada");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::newRow(nome + " whole tag") << int(e) << QStringLiteral("1025");
        QTest::newRow(nome + " partial tag") << int(e) << QStringLiteral("10");
    }
}

// The operator types the next badge while the half of the identified carcass
// is on the scale: the stable weight registers the carcass on the scale, and
// the typed text waits in the edit to be confirmed.
void TestLacoPesagem::proximaEtiquetaDigitada()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, digitada);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    BalancaTcp balanca;
    Estacao e;
    QVERIFY(e.pesa(balanca, tcp(balanca.porta())));
    e.fluxo.setEtiqueta(digitada);
    ENVIA(balanca, e, texto(120.0, false));
    ENVIA(balanca, e, texto(120.0, true));
    QCOMPARE(e.registrados.size(), 1);
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
    QCOMPARE(valor("SELECT CLASSIFICADO_DIF FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt(), 1);
    QCOMPARE(saida(24), e.registrados.first());
    QVERIFY(valor("SELECT CLASSIFICADO_DIF FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 25").isNull());
    QVERIFY(valor("SELECT ID_REGISTRO_ABATE_DIF FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 25").isNull());
    QCOMPARE(e.fluxo.etiqueta(), digitada);
    // Nothing is armed until the typed tag is confirmed: the next stable weight registers nothing.
    ENVIA(balanca, e, texto(2.0, true));
    ENVIA(balanca, e, texto(130.0, true));
    QCOMPARE(e.registrados.size(), 1);
}

void TestLacoPesagem::umaVezPorColocacao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    BalancaTcp balanca;
    Estacao e;
    e.laco.configura(tcp(balanca.porta()));

    // Started without a tag: paused, the text only shows a zero gross and the negative tare.
    e.laco.inicia(true);
    QVERIFY(balanca.aceita());
    QVERIFY(e.laco.armada() && e.fluxo.pausa_leitura);
    ParametrosPesagem antes;
    antes.tara = 1.5;
    e.laco.setPesagem(antes);
    ENVIA(balanca, e, texto(245.5, true));
    QCOMPARE(e.ultima().textoBruto(), QStringLiteral("0000.0"));
    QCOMPARE(e.ultima().textoTara(), QStringLiteral("-1.5"));
    QCOMPARE(e.ultima().textoLiquido(), QStringLiteral("-0001.5"));
    QVERIFY(e.registrados.isEmpty());

    QVERIFY(e.le(QStringLiteral("1024")));
    QVERIFY(!e.fluxo.pausa_leitura);
    // The loop weighs with what the workflow read for the carcass accepted.
    const double tara = e.fluxo.parametrosPesagem().tara;
    const double minimo = e.fluxo.parametrosPesagem().pesoMinimo;
    QVERIFY(minimo > 5);
    QCOMPARE(e.laco.pesagem().tara, tara);
    QCOMPARE(e.laco.pesagem().pesoMinimo, minimo);

    // In motion: yellow, stabilising; below the minimum: red, waiting.
    ENVIA(balanca, e, texto(200.0, false));
    QCOMPARE(e.ultima().cor, ExibicaoPeso::Cor::Amarelo);
    QCOMPARE(e.status.last(), QStringLiteral("Estabilizando Peso.."));
    ENVIA(balanca, e, texto(minimo - 1, true));
    QCOMPARE(e.ultima().cor, ExibicaoPeso::Cor::Vermelho);
    QCOMPARE(e.status.last(), QStringLiteral("Aguardando Pesagem.."));
    QVERIFY(e.registrados.isEmpty());

    // A net weight equal to the minimum is not registered (it must be above it).
    ENVIA(balanca, e, texto(minimo + tara, true));
    QCOMPARE(e.ultima().cor, ExibicaoPeso::Cor::Verde);
    QVERIFY(e.registrados.isEmpty());

    // At rest above the minimum: green, registered once.
    ENVIA(balanca, e, texto(245.5, true));
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
    QCOMPARE(e.registrados, QList<double>{245.5 - tara});
    QCOMPARE(saida(24), 245.5 - tara);
    // Shown before the registration: green, the gross and the net registered.
    QCOMPARE(e.ultima().cor, ExibicaoPeso::Cor::Verde);
    QCOMPARE(e.ultima().textoBruto(), QStringLiteral("0245.5"));
    QCOMPARE(e.ultima().liquido, 245.5 - tara);
    QVERIFY(e.status.contains(QStringLiteral("Confirmando Pesagem..")));
    for (int i = 0; i < 3; ++i)
        ENVIA(balanca, e, texto(245.5, true));
    QCOMPARE(e.registrados.size(), 1);

    // The next tag is read while the half still lies there: not registered again.
    QVERIFY(e.le(QStringLiteral("1025")));
    ENVIA(balanca, e, texto(245.5, true));
    ENVIA(balanca, e, texto(246.0, true));
    QCOMPARE(e.registrados.size(), 1);
    // Taken off (in motion below the minimum): armed, but nothing of the last half is registered.
    ENVIA(balanca, e, texto(10.0, false));
    QVERIFY(e.laco.armada());
    QCOMPARE(e.registrados.size(), 1);
    ENVIA(balanca, e, texto(180.0, false));
    QCOMPARE(e.registrados.size(), 1);
    ENVIA(balanca, e, texto(180.0, true));
    QCOMPARE(e.registrados.size(), 2);
    QCOMPARE(e.registrados.last(), 180.0 - e.fluxo.parametrosPesagem().tara);
    QCOMPARE(saida(25), 180.0 - e.fluxo.parametrosPesagem().tara);

    // A new tag and the scale in motion below the minimum at once: armed, and
    // the weight just registered is not handed over again.
    QVERIFY(e.le(QStringLiteral("1026")));
    ENVIA(balanca, e, texto(20.0, false));
    QVERIFY(e.laco.armada());
    QCOMPARE(e.registrados.size(), 2);

    e.laco.para();
    QVERIFY(!e.laco.armada() && e.fluxo.pausa_leitura);
    QVERIFY(!e.balanca.aberta());
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
}

void TestLacoPesagem::correcoes_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("fator");
    QTest::addColumn<double>("macho");
    QTest::addColumn<double>("bruto");
    QTest::addColumn<QString>("exibido");
    QTest::addColumn<double>("corrigido");   // 0: below the minimum, nothing registered
    for (db::Engine en : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(en).toUtf8();
        const char *n = nome.constData();
        QTest::addRow("%s K 2 on 5", n) << int(en) << "K" << 2 << 0.0 << 5.0 << "0005.0" << 0.0;
        QTest::addRow("%s K 2 on 123.4", n) << int(en) << "K" << 2 << 0.0 << 123.4 << "0121.4" << 121.4;
        QTest::addRow("%s A 1.5 male on 200", n) << int(en) << "A" << 10 << 1.5 << 200.0 << "0197.0" << 197.0;
    }
}

// The plant's corrections on what the scale sends, shown and registered.
void TestLacoPesagem::correcoes()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, tipo);
    QFETCH(int, fator);
    QFETCH(double, macho);
    QFETCH(double, bruto);
    QFETCH(QString, exibido);
    QFETCH(double, corrigido);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    executa("UPDATE VELKO_PEC.PARAMETRO_PESAGEM SET TIPO_FATOR = :T, FATOR = :F, FATOR_MACHO = :M, FATOR_FEMEA = 3",
            {tipo, fator, macho});
    executa("UPDATE VELKO_PEC.REGISTRO_ABATE SET SEXO = 'M' WHERE ID_REGISTRO_ABATE = 24");
    BalancaTcp balanca;
    Estacao e;
    QVERIFY(e.pesa(balanca, tcp(balanca.porta())));
    QCOMPARE(e.laco.pesagem().fatores.tipo_fator, tipo);
    QCOMPARE(e.laco.pesagem().sexo, QStringLiteral("M"));
    for (int i = 0; i < 2; ++i)
        ENVIA(balanca, e, texto(bruto, true));
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
    if (corrigido == 0) {
        QCOMPARE(e.ultima().textoBruto(), exibido);
        QVERIFY(e.registrados.isEmpty());
        return;
    }
    QCOMPARE(e.exibidos.first().textoBruto(), exibido);
    QCOMPARE(e.registrados, QList<double>{shell::roundedDecimal(corrigido - e.fluxo.parametrosPesagem().tara, 4)});
}

// 1000 kg and more registers (no thousands separator in the way).
void TestLacoPesagem::milQuilos()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    BalancaTcp balanca;
    Estacao e;
    QVERIFY(e.pesa(balanca, tcp(balanca.porta())));
    ENVIA(balanca, e, texto(1234.5, true));
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
    const double liquido = shell::roundedDecimal(1234.5 - e.fluxo.parametrosPesagem().tara, 4);
    QCOMPARE(e.registrados, QList<double>{liquido});
    QCOMPARE(saida(24), liquido);
    QCOMPARE(e.exibidos.first().textoBruto(), QStringLiteral("1234.5"));
}

// A serial terminal without a start character and with CR as the end: each
// text ends at its CR.
void TestLacoPesagem::semInicioFimCR()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    PseudoTerminal pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.errorString()));
    TParametrizacaoPeriferico p = terminalDaBalanca();
    p.balancaComunicacao = QStringLiteral("S");
    p.PortaComunicacao = pty.devicePath();
    p.CaracterInicio = 0;
    p.CaracterFim = 13;
    p.PosicoesInicioEstab = 1;
    p.PosicoesInicioPeso = 2;
    Estacao e;
    e.laco.configura(p);
    QVERIFY(e.le(QStringLiteral("1024")));
    e.laco.inicia(false);
    QVERIFY(e.balanca.portaSerial()->isOpen());
    pty.write(texto(150.0, false, false) + texto(245.5, true, false).left(4));
    pty.write(texto(245.5, true, false).mid(4));
    QTRY_COMPARE_WITH_TIMEOUT(e.registrados.size(), 1, 5000);
    QCOMPARE(e.textos, 2);
    QCOMPARE(e.registrados.first(), shell::roundedDecimal(245.5 - e.fluxo.parametrosPesagem().tara, 4));
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
}

// Over TCP every read is a text for the loop whatever the routine; the
// interpreter keeps the settings it had.
void TestLacoPesagem::tcpOutraRotina()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    BalancaTcp balanca;
    Estacao e;
    e.laco.configura(tcp(balanca.porta()));
    TParametrizacaoPeriferico outra = tcp(balanca.porta(), QStringLiteral("T"));
    outra.PosicoesInicioPeso = 1;   // not taken: the routine is not the generic one
    e.laco.configura(outra);
    QCOMPARE(e.balanca.balanca().PosicaoInicioPeso(), qint16(3));
    QVERIFY(e.le(QStringLiteral("1024")));
    e.laco.inicia(false);
    QVERIFY(balanca.aceita());
    ENVIA(balanca, e, texto(245.5, true));
    QCOMPARE(e.registrados, QList<double>{shell::roundedDecimal(245.5 - e.fluxo.parametrosPesagem().tara, 4)});
}

// A serial terminal whose routine is not the generic one opens its port and
// ignores what comes.
void TestLacoPesagem::serialOutraRotinaIgnora()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    TParametrizacaoPeriferico p = terminalDaBalanca();
    p.TipoRotinaBalanca = QStringLiteral("T");
    p.balancaComunicacao = QStringLiteral("S");
    p.PortaComunicacao = pty.devicePath();
    Estacao e;
    e.laco.configura(p);
    QVERIFY(e.le(QStringLiteral("1024")));
    e.laco.inicia(false);
    QVERIFY(e.balanca.portaSerial()->isOpen());
    for (int i = 0; i < 3; ++i)
        pty.write(texto(245.5, true));
    QTest::qWait(400);
    QCOMPARE(e.textos, 0);
    QVERIFY(e.exibidos.isEmpty());
    QVERIFY(e.registrados.isEmpty());
}

// The link drops while the weight settles (by repetition): the readings from
// before do not count; the registration waits for enough new ones.
void TestLacoPesagem::leituraAnteriorNaoRegistra()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    auto balanca = std::make_unique<BalancaTcp>();
    const quint16 porta = balanca->porta();
    TParametrizacaoPeriferico p = tcp(porta);
    p.UtilizaEstabilizacaoBalanca = 0;
    p.QuantidadeVerificacaoPeso = 2;
    Estacao e;
    QSignalSpy ligacao(&e.laco, &LacoPesagem::ligacaoAlterada);
    e.laco.vigia().setIntervaloReconexaoMs(150);
    e.laco.configura(p);
    QVERIFY(e.le(QStringLiteral("1024")));
    e.laco.inicia(false);
    QVERIFY(balanca->aceita());
    for (int i = 0; i < 2; ++i)
        ENVIA(*balanca, e, texto(245.5, true));
    QVERIFY(!e.balanca.balanca().PesoEstavel());
    // The system's text goes to the log; the operator reads the station's words.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^scale link: .+")));
    balanca->desliga();
    QTRY_VERIFY_WITH_TIMEOUT(!e.laco.ligada(), 5000);
    QCOMPARE(ligacao.size(), 1);
    QCOMPARE(ligacao.at(0).at(0).toBool(), false);
    QCOMPARE(e.status.last(), QStringLiteral("!Sem comunicação com a balança: a ligação falhou"));

    // The scale comes back on the same port; the station connects on its own.
    balanca = std::make_unique<BalancaTcp>(porta);
    QVERIFY(balanca->escutando());
    QVERIFY(balanca->aceita());
    ENVIA(*balanca, e, texto(245.5, true));
    QVERIFY(e.balanca.balanca().PesoEstavel());   // the interpreter's verdict counts the old readings
    QVERIFY(e.registrados.isEmpty());
    QCOMPARE(e.status.at(e.status.size() - 1), QStringLiteral("Comunicação com a balança restabelecida"));
    QVERIFY(e.laco.ligada());
    ENVIA(*balanca, e, texto(245.5, true));
    QVERIFY(e.registrados.isEmpty());
    ENVIA(*balanca, e, texto(245.5, true));
    QCOMPARE(e.registrados, QList<double>{shell::roundedDecimal(245.5 - e.fluxo.parametrosPesagem().tara, 4)});
    QVERIFY(e.avisos.isEmpty());   // reconnecting stops nobody with a box
    QCOMPARE(ligacao.size(), 2);
    QCOMPARE(ligacao.at(1).at(0).toBool(), true);
}

// A scale that goes quiet is reported and reopened; its texts bring the link back.
void TestLacoPesagem::silencioEVolta()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    BalancaTcp balanca;
    Estacao e;
    e.laco.vigia().setPrazoSilencioMs(300);
    e.laco.vigia().setIntervaloReconexaoMs(1000);
    e.laco.configura(tcp(balanca.porta()));
    e.laco.inicia(true);
    QVERIFY(balanca.aceita());
    ENVIA(balanca, e, texto(0, true));
    QTRY_VERIFY_WITH_TIMEOUT(!e.laco.ligada(), 3000);
    QCOMPARE(e.status.last(), QStringLiteral("!Sem comunicação com a balança: a balança não envia leituras há 0.3 s"));
    QCOMPARE(e.ultima().cor, ExibicaoPeso::Cor::Vermelho);
    // Reopened: the new connection's text restores the link.
    QVERIFY(balanca.aceita());
    ENVIA(balanca, e, texto(0, true));
    QVERIFY(e.laco.ligada());
    QCOMPARE(e.status.last(), QStringLiteral("Comunicação com a balança restabelecida"));
    e.laco.para();
    QVERIFY(e.avisos.isEmpty());
}

// A serial scale whose line goes away: reported, and no box for the retries.
void TestLacoPesagem::portaSerialPerdida()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    auto pty = std::make_unique<PseudoTerminal>();
    QVERIFY(pty->isValid());
    // The scale is reached through a name of its own: once the line is gone
    // the retries must not take the pseudo-terminal number another program
    // gets next.
    const QString nome = m_tmp.filePath(QStringLiteral("balanca-serial"));
    QVERIFY(QFile::link(pty->devicePath(), nome));
    TParametrizacaoPeriferico p = terminalDaBalanca();
    p.balancaComunicacao = QStringLiteral("S");
    p.PortaComunicacao = nome;
    Estacao e;
    e.laco.vigia().setIntervaloReconexaoMs(100);
    e.laco.configura(p);
    e.laco.inicia(true);
    QVERIFY(e.balanca.portaSerial()->isOpen());
    pty->write(texto(0, true));
    QTRY_COMPARE_WITH_TIMEOUT(e.textos, 1, 5000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^scale link: .+")));
    pty.reset();
    QFile::remove(nome);
    QTRY_VERIFY_WITH_TIMEOUT(!e.laco.ligada(), 5000);
    QCOMPARE(e.status.last(), QStringLiteral("!Sem comunicação com a balança: a ligação falhou"));
    QTRY_VERIFY_WITH_TIMEOUT(!e.balanca.portaSerial()->isOpen(), 2000);
    QTest::qWait(300);   // a few quiet retries
    QVERIFY(e.avisos.isEmpty());
    e.laco.para();
}

// The scale simulator stops in the middle of a weighing and comes back: one
// registration, from the new readings.
void TestLacoPesagem::simuladorReiniciado()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    const quint16 porta = portaLivre();
    Estacao e;
    e.laco.vigia().setIntervaloReconexaoMs(200);
    e.laco.configura(tcp(porta));
    QVERIFY(e.le(QStringLiteral("1024")));
    auto primeiro = std::make_unique<Simulador>();
    QVERIFY(primeiro->inicia(porta, QStringLiteral("ramp 245.5 20")));
    e.laco.inicia(false);
    QTRY_VERIFY_WITH_TIMEOUT(e.textos >= 5, 5000);
    primeiro.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!e.laco.ligada(), 5000);
    QVERIFY(e.registrados.isEmpty());

    Simulador segundo;
    QVERIFY(segundo.inicia(porta, QStringLiteral("weigh 245.5")));
    QTRY_VERIFY_WITH_TIMEOUT(e.laco.ligada(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(e.registrados.size(), 1, 10000);
    QCOMPARE(e.registrados.first(), shell::roundedDecimal(245.5 - e.fluxo.parametrosPesagem().tara, 4));
    QTest::qWait(1500);   // the rest of the placement: held, taken off
    QCOMPARE(e.registrados.size(), 1);
    QVERIFY2(e.problemas().isEmpty(), qPrintable(e.problemas()));
}

// The terminal's pause between texts: a text that comes sooner waits, it does
// not hold up the station.
void TestLacoPesagem::esperaEntreTextos()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    BalancaTcp balanca;
    TParametrizacaoPeriferico p = tcp(balanca.porta());
    p.TempoEspera = 400;
    Estacao e;
    QVERIFY(e.pesa(balanca, p));
    ENVIA(balanca, e, texto(100.0, false));
    QCOMPARE(e.exibidos.size(), 1);
    QElapsedTimer relogio;
    relogio.start();
    ENVIA(balanca, e, texto(120.0, false));
    ENVIA(balanca, e, texto(245.5, true));
    QCOMPARE(e.exibidos.size(), 1);   // waiting; the newest takes the place of the one before
    QTRY_COMPARE_WITH_TIMEOUT(e.registrados.size(), 1, 3000);
    QVERIFY(relogio.elapsed() >= 250);
    QCOMPARE(e.exibidos.at(1).textoBruto(), QStringLiteral("0245.5"));
}

QTEST_GUILESS_MAIN(TestLacoPesagem)
#include "test_laco_pesagem.moc"
