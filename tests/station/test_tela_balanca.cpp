// The weighing screen's real widgets, offscreen, with its devices: the scale
// simulator on TCP and the badge-scanner simulator on a pseudo-terminal, on
// the demo database of each engine.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "PseudoTerminal.h"
#include "SessaoModulo.h"
#include "TestSuiteDb.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/LeitorCracha.h"
#include "shell/DecimalRounding.h"
#include "station/FluxoPesagemDIF.h"
#include "peripherals/PastaTemporaria.h"
#include "peripherals/SerialPort.h"
#include "station/DialogoPortaSerial.h"
#include "station/LacoPesagem.h"
#include "station/TF_PesagemDIF.h"
#include "station/TF_PesagemDIFConfiguracao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using station::DialogoPortaSerial;
using station::LacoPesagem;
using station::TF_PesagemDIF;
using station::TF_PesagemDIFConfiguracao;

using testing_support::executa;
using testing_support::TestSuiteDb;
using testing_support::valor;

namespace {

// A simulator started with its steps read from stdin; stopped when it goes away.
class Simulador {
public:
    // Returns the ready line's address ("127.0.0.1:4001", "/dev/pts/7").
    QString inicia(const QString &programa, const QStringList &argumentos)
    {
        m_p.setProgram(programa);
        m_p.setArguments(argumentos);
        m_p.start();
        if (!m_p.waitForStarted(5000) || !m_p.waitForReadyRead(5000))
            return {};
        return QString::fromLocal8Bit(m_p.readLine()).trimmed().section(u' ', 1);
    }
    void escreve(const QByteArray &linha) { m_p.write(linha + '\n'); }
    void para()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.closeWriteChannel();
        m_p.terminate();
        if (!m_p.waitForFinished(5000))
            m_p.kill();
        m_p.waitForFinished(5000);
    }
    ~Simulador() { para(); }

private:
    QProcess m_p;
};

quint16 portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

double saida(int idRegistro)
{
    return valor("SELECT PESO_BANDA1_SAIDA FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = :ID", {idRegistro})
        .toDouble();
}

} // namespace

class TestTelaBalanca : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pesagemCompleta_data() { testing_support::engineTable(); }
    void pesagemCompleta();
    void leitorEPortaDaBalanca_data() { testing_support::engineTable(); }
    void leitorEPortaDaBalanca();

private:
    QTemporaryDir m_tmp;
};

void TestTelaBalanca::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());   // "PORT.INI" goes here
}

// Tag from the scanner, weight from the scale, twice; the link lost and shown;
// nothing reaches the screen once it is closed.
void TestTelaBalanca::pesagemCompleta()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    Simulador balanca;
    const quint16 porta = portaLivre();
    QVERIFY(!balanca.inicia(QStringLiteral(SCALE_SIM), {QStringLiteral("--port"), QString::number(porta),
                                                        QStringLiteral("--stdin"), QStringLiteral("--rate"),
                                                        QStringLiteral("20"), QStringLiteral("--time-scale"),
                                                        QStringLiteral("0.25")})
                 .isEmpty());
    Simulador leitor;
    const QString pty = leitor.inicia(QStringLiteral(SCANNER_SIM), {QStringLiteral("--stdin"), QStringLiteral("--delay"),
                                                                    QStringLiteral("0"), QStringLiteral("--interval"),
                                                                    QStringLiteral("0")});
    QVERIFY(pty.startsWith(u'/'));
    SessaoModulo sessao(t);
    QStringList &mensagens = sessao.mensagens;
    executa("UPDATE VELKO_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = :P WHERE ID_PARAMETRO_BALANCA_ITEM = 1", {porta});
    executa("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = :P, STRING_INICIO_LEITOR = :I, "
            "STRING_FIM_LEITOR = :F, BITS_SEGUNDOS_LEITOR = 9600, BITS_DADOS_LEITOR = 8, BITS_PARADA_LEITOR = 1, "
            "PARIDADE_LEITOR = 'Nenhum', CONTROLE_FLUXO_LEITOR = 'Nenhum' WHERE ID_PARAMETRO_BALANCA = 1",
            {pty, QStringLiteral("\x02"), QStringLiteral("\r")});

    ServicosGravados servicos;
    auto *tela = new TF_PesagemDIF(nullptr, &servicos);
    tela->fluxo().setPausaConfirmacaoMs(0);
    tela->show();
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
    QVERIFY(tela->configuracao()->rbAutomaticaSim->isChecked());

    // Scanner terminal: the tag edit is read-only and the scanner's port is open.
    QVERIFY(!tela->ckbLeituraManual->isChecked());
    QVERIFY(tela->edtEtiqueta->isReadOnly());
    QVERIFY(tela->leitorCracha().aberto());

    // Started without a tag: the scale's texts show a zero gross and the negative tare.
    QSignalSpy registrados(&tela->laco(), &LacoPesagem::registrado);
    QSignalSpy leituras(&tela->leitorBalanca(), &peripherals::LeitorBalanca::textoEmPausa);
    tela->btnIniciarPesagem->click();
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Parar Pesagem"));
    QTRY_VERIFY_WITH_TIMEOUT(leituras.size() > 2, 5000);
    QCOMPARE(tela->lblPesoBruto->text(), QStringLiteral("0000.0"));
    QVERIFY(tela->fluxo().pausa_leitura);

    // The scanner reads a tag: identified; the scale weighs the half: registered once.
    leitor.escreve("1024");
    QTRY_COMPARE_WITH_TIMEOUT(tela->lblBanda->text(), QStringLiteral("A"), 5000);
    QCOMPARE(tela->edtEtiqueta->text(), QStringLiteral("1024"));
    QVERIFY(!tela->fluxo().pausa_leitura);
    const double tara = tela->fluxo().parametrosPesagem().tara;
    balanca.escreve("weigh 245.5");
    QTRY_COMPARE_WITH_TIMEOUT(registrados.size(), 1, 10000);
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
    const double liquido = shell::roundedDecimal(245.5 - tara, 4);
    QCOMPARE(registrados.at(0).at(0).toDouble(), liquido);
    QCOMPARE(saida(24), liquido);
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Aguardando Leitura Crachá.. "));
    QVERIFY(tela->edtEtiqueta->text().isEmpty());

    // The next tag is read while the half still lies there: nothing more is
    // registered until the scale has been emptied and loaded again.
    leitor.escreve("1025");
    QTRY_COMPARE_WITH_TIMEOUT(tela->edtEtiqueta->text(), QStringLiteral("1025"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(tela->laco().armada(), 10000);   // the placement ends: emptied
    QCOMPARE(registrados.size(), 1);
    balanca.escreve("weigh 180");
    QTRY_COMPARE_WITH_TIMEOUT(registrados.size(), 2, 10000);
    QCOMPARE(saida(25), shell::roundedDecimal(180 - tela->fluxo().parametrosPesagem().tara, 4));
    QTest::qWait(1000);
    QCOMPARE(registrados.size(), 2);

    // The scale goes away: the status line says so, in red.
    tela->laco().vigia().setIntervaloReconexaoMs(200);
    balanca.para();
    QTRY_VERIFY_WITH_TIMEOUT(tela->lblMensagem->text().startsWith(QStringLiteral("Sem comunicação com a balança")), 5000);
    // In the station's words, not the system's.
    QVERIFY2(QStringList({QStringLiteral("Sem comunicação com a balança: a ligação falhou"),
                          QStringLiteral("Sem comunicação com a balança: ligação encerrada")})
                 .contains(tela->lblMensagem->text()),
             qPrintable(tela->lblMensagem->text()));
    QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::red));
    QCOMPARE(tela->lblEstadoPeso->text(), QStringLiteral("SEM LEITURA"));   // the net weight is not current
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));

    // Closed: the devices close, and a scale that comes back reaches nothing.
    QSignalSpy interpretadas(&tela->leitorBalanca(), &peripherals::LeitorBalanca::leitura);
    tela->close();
    QVERIFY(!tela->leitorCracha().aberto());
    QVERIFY(!tela->leitorBalanca().aberta());
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));
    Simulador volta;
    QVERIFY(!volta.inicia(QStringLiteral(SCALE_SIM), {QStringLiteral("--port"), QString::number(porta),
                                                      QStringLiteral("--rate"), QStringLiteral("20"),
                                                      QStringLiteral("--weigh"), QStringLiteral("300")})
                 .isEmpty());
    leitor.escreve("1026");
    QTest::qWait(800);
    QCOMPARE(interpretadas.size(), 0);
    QVERIFY(tela->edtEtiqueta->text().isEmpty());
    QCOMPARE(registrados.size(), 2);
    delete tela;
}

// The manual-entry switch closes and reopens the scanner; the scale's port
// setup (serial terminal) stores what the operator chose in "PORT.INI"; the
// configuration form closes by either button.
void TestTelaBalanca::leitorEPortaDaBalanca()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    PseudoTerminal scanner;
    QVERIFY(scanner.isValid());
    SessaoModulo sessao(t);
    executa("UPDATE VELKO_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'S' WHERE ID_PARAMETRO_BALANCA_ITEM = 1");
    executa("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET PORTA = '/dev/ttyVELKO_BALANCA', TIPO_LEITOR = 'S', PORTA_LEITOR = :P, "
            "BITS_SEGUNDOS_LEITOR = 9600, BITS_DADOS_LEITOR = 8, BITS_PARADA_LEITOR = 1 WHERE ID_PARAMETRO_BALANCA = 1",
            {scanner.devicePath()});
    ServicosGravados servicos;
    auto tela = std::make_unique<TF_PesagemDIF>(nullptr, &servicos);
    tela->show();
    QVERIFY(QTest::qWaitForWindowExposed(tela.get()));
    QVERIFY(tela->leitorCracha().aberto());

    tela->ckbLeituraManual->click();
    QVERIFY(!tela->edtEtiqueta->isReadOnly());
    QVERIFY(!tela->leitorCracha().aberto());
    QCOMPARE(QApplication::focusWidget(), tela->edtEtiqueta);
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    tela->ckbLeituraManual->click();
    QVERIFY(tela->edtEtiqueta->isReadOnly());
    QVERIFY(tela->leitorCracha().aberto());
    QVERIFY2(sessao.mensagens.isEmpty(), qPrintable(sessao.mensagens.join(u'\n')));

    // The operator picks 4800 baud and even parity and confirms.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<DialogoPortaSerial *>(QApplication::activeModalWidget());
        if (!d)
            return;
        d->cmbVelocidade->setCurrentText(QStringLiteral("4800"));
        d->cmbParidade->setCurrentIndex(d->cmbParidade->findData(int(QSerialPort::EvenParity)));
        d->botoes->button(QDialogButtonBox::Ok)->click();
    });
    tela->SpeedButton3Click();
    QSettings ini(QDir(peripherals::RetornaPastaTemporaria()).filePath(QStringLiteral("PORT.INI")), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("ComPortBalanca/BaudRate")).toInt(), 4800);
    QCOMPARE(tela->leitorBalanca().portaSerial()->parity(), QSerialPort::EvenParity);

    TF_PesagemDIFConfiguracao *c = tela->configuracao();
    c->show();
    QVERIFY(c->rbAutomaticaSim->isChecked());
    QVERIFY(c->rbSaida->isChecked());
    QTest::mouseClick(c->SpeedButton1, Qt::LeftButton);
    QVERIFY(!c->isVisible());
    c->show();
    QTest::mouseClick(c->B_Sair, Qt::LeftButton);
    QVERIFY(!c->isVisible());
    tela->close();
    QVERIFY(!tela->leitorCracha().aberto());
}

QTEST_MAIN(TestTelaBalanca)
#include "test_tela_balanca.moc"
