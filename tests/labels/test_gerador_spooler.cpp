// The label generator printing to GENERIC on both engines: a socket printer
// behind a raw queue of the project's private print spooler gets each job's
// labels as one spooler job, byte for byte and in order.
#include "EtiquetasDb.h"
#include "ServidorImpressao.h"
#include "TelaGravada.h"

#include "db/Query.h"
#include "labels/SpoolerCups.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QStatusBar>
#include <QTest>
#include <cups/cups.h>

using namespace labels;
using testing_support::EscalonadorCups;
using testing_support::EtiquetasDb;
using testing_support::ImpressoraSocket;
using testing_support::TelaGravada;

namespace {

// Each label carries its own number: the stamps of the layout's use so far, plus one.
const QString kSqlNumerada =
    QStringLiteral("SELECT :CRACHA AS CRACHA, (SELECT COUNT(*) FROM VELKO_VEN.CARIMBO_TESTE) + 1 AS N FROM DUAL");
const QString kModelo = QStringLiteral("^XA^CI28^FO50,50^FDAção <<CRACHA>> nº <<N>>^FS^XZ");
const char kFila[] = "Zebra_Generic";

// Labels first to last, as the layout fills them.
QByteArray etiquetas(int primeira, int ultima)
{
    QByteArray todas;
    for (int i = primeira; i <= ultima; ++i)
        todas += QStringLiteral("^XA^CI28^FO50,50^FDAção 0417 nº %1^FS^XZ").arg(i).toUtf8();
    return todas;
}

} // namespace

class TestGeradorSpooler : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void umTrabalhoPorTarefa_data();
    void umTrabalhoPorTarefa();
    void saiAntesDeEsperar_data();
    void saiAntesDeEsperar();
    void trabalhoCanceladoNoMeio_data() { testing_support::engineTable(); }
    void trabalhoCanceladoNoMeio();
    void filaQueRecusa_data() { testing_support::engineTable(); }
    void filaQueRecusa();
    void filaCriadaNoMeio_data() { testing_support::engineTable(); }
    void filaCriadaNoMeio();
    void filaTrocadaNoMeio_data() { testing_support::engineTable(); }
    void filaTrocadaNoMeio();
    void escalonadorReinicia_data();
    void escalonadorReinicia();

private:
    TEtiqueta tarefa(int quantidade);
    void executa(const TEtiqueta &e);

    std::unique_ptr<EscalonadorCups> m_cups;
    ImpressoraSocket m_zebra;
    std::unique_ptr<EtiquetasDb> m_suite;
    TelaGravada m_tela;
    QStatusBar m_status;
    QWidget m_painel;
};

void TestGeradorSpooler::initTestCase()
{
    m_cups = std::make_unique<EscalonadorCups>();
    QVERIFY2(m_cups->ativo(), qPrintable(m_cups->erro()));
    QVERIFY(m_cups->adicionaFila(QLatin1String(kFila), m_zebra.uri()));
    m_status.setObjectName(QStringLiteral("status"));
    m_painel.setObjectName(QStringLiteral("painel"));
}

void TestGeradorSpooler::cleanupTestCase()
{
    m_cups.reset();
}

void TestGeradorSpooler::init()
{
    m_tela = TelaGravada();
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).startsWith("postgres") &&
        !testing_support::engineAvailable(db::Engine::PostgreSQL))
        return;  // VELKO_FETCH_ENGINE skips or fails the row
    const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
    m_suite = std::make_unique<EtiquetasDb>(tag.startsWith("postgres") ? db::Engine::PostgreSQL : db::Engine::SQLite);
    m_suite->insereLayout(12, kSqlNumerada, kModelo);
    m_suite->defineResolucao(QStringLiteral("1"));
}

void TestGeradorSpooler::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
    m_suite.reset();
}

TEtiqueta TestGeradorSpooler::tarefa(int quantidade)
{
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = quantidade;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.cracha = QStringLiteral("0417");
    e.banda = 1;
    e.idLayoutImpressao = 12;
    e.portaImpressora = QStringLiteral("GENERIC");
    e.BarraStatus = &m_status;
    return e;
}

void TestGeradorSpooler::executa(const TEtiqueta &e)
{
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 60000);
}

void TestGeradorSpooler::umTrabalhoPorTarefa_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<int>("trabalhos");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s 1", nome.constData()) << int(e) << 1 << 1;
        QTest::addRow("%s 7", nome.constData()) << int(e) << 7 << 1;
        // A job holds a bounded number of labels; the rest follow on the next.
        QTest::addRow("%s over the bound", nome.constData()) << int(e) << SessaoSpooler::kMaxEtiquetas + 3 << 2;
    }
}

void TestGeradorSpooler::umTrabalhoPorTarefa()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, quantidade);
    QFETCH(int, trabalhos);
    const int antes = int(m_zebra.trabalhos().size());
    executa(tarefa(quantidade));
    QVERIFY(m_zebra.esperaTrabalhos(antes + trabalhos));
    QByteArray recebido;
    for (int i = antes; i < m_zebra.trabalhos().size(); ++i)
        recebido += m_zebra.trabalhos().at(i);
    QCOMPARE(m_zebra.trabalhos().size(), antes + trabalhos);
    QCOMPARE(recebido, etiquetas(1, quantidade));
    QCOMPARE(m_suite->carimbos(12), quantidade);
    QCOMPARE(m_tela.eventos.constLast(), QStringLiteral("status: Etiquetas Impressas: %1 de %1").arg(quantidade));
}

void TestGeradorSpooler::saiAntesDeEsperar_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("espera");
    QTest::addColumn<QList<int>>("naImpressora");  // labels at the printer at each wait
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s confirmation panel", nome.constData()) << int(e) << QStringLiteral("panel") << QList<int>{1, 2, 3};
        QTest::addRow("%s message", nome.constData()) << int(e) << QStringLiteral("message") << QList<int>{1};
        // The pallet list that cannot be read again shows its message after each label.
        QTest::addRow("%s pallet message", nome.constData()) << int(e) << QStringLiteral("pallet") << QList<int>{1, 2, 3};
    }
}

void TestGeradorSpooler::saiAntesDeEsperar()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, espera);
    QFETCH(QList<int>, naImpressora);
    // While the generator waits (the confirmation flash, the operator's OK),
    // the labels made so far are already at the printer.
    const int antes = m_zebra.etiquetas();
    QList<int> vistas;
    auto anota = [&] {
        const int esperadas = int(vistas.size()) + 1;
        m_zebra.esperaEtiquetas(antes + esperadas, 10000);
        vistas << m_zebra.etiquetas() - antes;
    };
    TEtiqueta e = tarefa(3);
    db::Query pallet;
    if (espera == QLatin1String("message")) {
        e.idLayoutImpressaoSecundaria = 99;  // missing: shown after the first label, then the job ends
        m_tela.enquantoMensagemAberta = anota;
    } else if (espera == QLatin1String("pallet")) {
        pallet.setSql(QStringLiteral("SELECT * FROM VELKO_PCP.PALLET_QUE_NAO_EXISTE"));
        e.Q_BuscaPallet = &pallet;
        m_tela.enquantoMensagemAberta = anota;
    } else {
        e.pnlConfirmaPesagem = &m_painel;
        m_tela.aoGravar = [&](const QString &evento) {
            if (evento == QLatin1String("painel mostra"))
                anota();
        };
    }
    executa(e);
    QCOMPARE(vistas, naImpressora);
    QCOMPARE(m_zebra.etiquetas(), antes + naImpressora.size());
    QTRY_COMPARE(m_zebra.trabalhos().constLast(), etiquetas(int(naImpressora.size()), int(naImpressora.size())));
    if (espera == QLatin1String("pallet"))
        QCOMPARE(m_tela.eventos.count(QStringLiteral("mensagem 20 1: Problemas com a impressão da Etiqueta Pallet!")), 3);
}

void TestGeradorSpooler::trabalhoCanceladoNoMeio()
{
    VELKO_FETCH_ENGINE();
    // The spooler job is cancelled after the second label: it goes with every
    // label it was given, and the log tells how many.
    m_tela.aoGravar = [](const QString &evento) {
        if (evento == QLatin1String("status: Etiquetas Impressas: 2 de 5"))
            QVERIFY(cupsCancelJob2(CUPS_HTTP_DEFAULT, kFila, -1, 1) == IPP_STATUS_OK);  // every job of the queue
    };
    const int antes = m_zebra.etiquetas();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^label job \\d+ on queue Zebra_Generic was not completed, 5 labels lost: ")));
    executa(tarefa(5));
    QCOMPARE(m_suite->carimbos(12), 5);  // the spooler reports nothing back: each label counts as sent

    // The next job prints whole.
    m_tela.aoGravar = nullptr;
    executa(tarefa(2));
    QVERIFY(m_zebra.esperaEtiquetas(antes + 2));
    // Its labels may arrive before the printer connection closes.
    QTRY_COMPARE(m_zebra.trabalhos().constLast(), etiquetas(6, 7));
    QCOMPARE(m_zebra.etiquetas(), antes + 2);
}

void TestGeradorSpooler::filaQueRecusa()
{
    VELKO_FETCH_ENGINE();
    // A queue that takes no jobs: each label leaves its own line and the job goes on.
    QVERIFY(m_cups->recusaTrabalhos(QLatin1String(kFila)));
    const int antes = m_zebra.etiquetas();
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^raw label job for printer Generic lost: ")));
    executa(tarefa(3));
    QVERIFY(m_cups->aceitaTrabalhos(QLatin1String(kFila)));
    QCOMPARE(m_suite->carimbos(12), 3);
    QCOMPARE(m_tela.eventos.constLast(), QStringLiteral("status: Etiquetas Impressas: 3 de 3"));
    QTest::qWait(300);
    QCOMPARE(m_zebra.etiquetas(), antes);
}

void TestGeradorSpooler::filaCriadaNoMeio()
{
    VELKO_FETCH_ENGINE();
    // No queue at all for the first label: it is lost with its line, and the
    // next labels look again and find the queue made meanwhile.
    QVERIFY(m_cups->removeFila(QLatin1String(kFila)));
    bool criou = false;
    m_tela.aoGravar = [&](const QString &evento) {
        if (evento == QLatin1String("status: Etiquetas Impressas: 1 de 3"))
            criou = m_cups->adicionaFila(QLatin1String(kFila), m_zebra.uri());
    };
    const int antes = int(m_zebra.trabalhos().size());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^raw label job for printer Generic lost: no print queue matches")));
    executa(tarefa(3));
    QVERIFY(criou);
    QVERIFY(m_zebra.esperaTrabalhos(antes + 1));
    QCOMPARE(m_zebra.trabalhos().constLast(), etiquetas(2, 3));
}

void TestGeradorSpooler::filaTrocadaNoMeio()
{
    VELKO_FETCH_ENGINE();
    // The queue the job found is replaced after the first label (each label
    // goes out before the confirmation flash): the next labels look the
    // queues up again and find the new one.
    bool trocou = false;
    const int antes = int(m_zebra.trabalhos().size());
    m_tela.aoGravar = [&](const QString &evento) {
        // Removing a queue cancels its jobs: the first label's must be done.
        if (evento == QLatin1String("painel mostra") && !trocou)
            trocou = m_zebra.esperaTrabalhos(antes + 1) && m_cups->removeFila(QLatin1String(kFila)) &&
                     m_cups->adicionaFila(QStringLiteral("Nova_Generic"), m_zebra.uri());
    };
    TEtiqueta e = tarefa(3);
    e.pnlConfirmaPesagem = &m_painel;
    executa(e);
    QVERIFY(trocou);
    QVERIFY(m_zebra.esperaTrabalhos(antes + 3));
    QCOMPARE(m_zebra.trabalhos().mid(antes), (QList<QByteArray>{etiquetas(1, 1), etiquetas(2, 2), etiquetas(3, 3)}));
    QVERIFY(m_cups->removeFila(QStringLiteral("Nova_Generic")));
    QVERIFY(m_cups->adicionaFila(QLatin1String(kFila), m_zebra.uri()));
}

void TestGeradorSpooler::escalonadorReinicia_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("depoisDe");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s mid-job", nome.constData()) << int(e) << 5;
        QTest::addRow("%s after the last label", nome.constData()) << int(e) << 40;
    }
}

void TestGeradorSpooler::escalonadorReinicia()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, depoisDe);
    // Labels of 2 KB, so the stream goes out in pieces while the job runs.
    const QByteArray recheio(2000, 'x');
    m_suite->insereLayout(40, kSqlNumerada, QStringLiteral("^XA^FX%1^FS^FD<<CRACHA>> nº <<N>>^FS^XZ").arg(QLatin1String(recheio)));
    // The scheduler restarts: the stream it was taking breaks, and the labels
    // go again on a new job, none lost and none twice.
    bool reiniciou = false;
    m_tela.aoGravar = [&](const QString &evento) {
        if (evento == QStringLiteral("status: Etiquetas Impressas: %1 de 40").arg(depoisDe))
            reiniciou = m_cups->reinicia();
    };
    const int antes = int(m_zebra.trabalhos().size());
    TEtiqueta e = tarefa(40);
    e.idLayoutImpressao = 40;
    executa(e);
    QVERIFY(reiniciou);
    QVERIFY(m_zebra.esperaTrabalhos(antes + 1));
    QByteArray esperado;
    for (int i = 1; i <= 40; ++i)
        esperado += QStringLiteral("^XA^FX%1^FS^FD0417 nº %2^FS^XZ").arg(QLatin1String(recheio)).arg(i).toUtf8();
    QTest::qWait(300);
    QCOMPARE(m_zebra.trabalhos().size(), antes + 1);
    QCOMPARE(m_zebra.trabalhos().constLast(), esperado);
    QCOMPARE(m_suite->carimbos(40), 40);
}

QTEST_MAIN(TestGeradorSpooler)
#include "test_gerador_spooler.moc"
