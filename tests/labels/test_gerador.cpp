// The label generator thread on both engines: labels go to a printer device
// node, the screen side is recorded.
#include "DispositivoFifo.h"
#include "EtiquetasDb.h"
#include "TelaGravada.h"

#include "db/Query.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "shell/U_Global_Library.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace labels;
using testing_support::DispositivoFifo;
using testing_support::EtiquetasDb;
using testing_support::TelaGravada;

namespace {

// Runs label generator jobs against a throwaway device and database, then compares the bytes
// printed, the screen events recorded and the stamps left on the layout. Before each row, init
// picks the engine from the row's name and stores layout 12, built from the two constants below. A
// test adjusts the job that tarefa builds, hands it to CriarEtq and calls espera before it
// compares anything, because the job runs on another thread. Jobs hold plain pointers to the
// fixture's widgets and recorder, so cleanup waits for running jobs before it releases anything.
const QString kSqlCarcaca = QStringLiteral("SELECT :CRACHA AS CRACHA, 'Banda ' || :BANDA AS LADO FROM DUAL");
// Each <<NAME>> is replaced by the column of that name from the layout's SQL. Badge 0417 on side 1
// gives ^XA^FD0417^FS^FDBanda 1^FS^XZ, the exact bytes several tests expect.
const QString kModelo = QStringLiteral("^XA^FD<<CRACHA>>^FS^FD<<LADO>>^FS^XZ");

} // namespace

class TestGerador : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void quantidade_data();
    void quantidade();
    void secundario_data();
    void secundario();
    void layoutAusenteEncerraATarefa_data() { testing_support::engineTable(); }
    void layoutAusenteEncerraATarefa();
    void carcacaDaEstacao_data() { testing_support::engineTable(); }
    void carcacaDaEstacao();
    void parametroNaoPrevisto_data() { testing_support::engineTable(); }
    void parametroNaoPrevisto();
    void resolucaoSemTemplateNaoConfirma_data();
    void resolucaoSemTemplateNaoConfirma();
    void etiquetaInterna_data() { testing_support::engineTable(); }
    void etiquetaInterna();
    void tarefasUmaAposAOutra_data();
    void tarefasUmaAposAOutra();

private:
    // The station's carcass label job on layout 12.
    TEtiqueta tarefa(int quantidade = 1);
    // Kept out of the private slots, since Qt Test would run it as a test of its own.
    void espera();

    // Declared before m_lp because the device node lives in this folder: members are destroyed in
    // reverse order, so the node goes first.
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<DispositivoFifo> m_lp;
    std::unique_ptr<EtiquetasDb> m_suite;
    TelaGravada m_tela;
    QStatusBar m_status;
    QProgressBar m_progresso;
    QWidget m_painel;
};

void TestGerador::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    m_lp = std::make_unique<DispositivoFifo>(m_pasta->filePath(QStringLiteral("lp0")));
    // A fresh recorder drops the previous row's events and also its callbacks, which may capture
    // local variables of a test that has already returned.
    m_tela = TelaGravada();
    // Recorded events start with the widget's object name. It is set again for each row because
    // tarefasUmaAposAOutra renames this bar to A.
    m_status.setObjectName(QStringLiteral("status"));
    m_progresso.setObjectName(QStringLiteral("progresso"));
    m_painel.setObjectName(QStringLiteral("painel"));
    // When PostgreSQL is not available m_suite stays null, so a test must run VELKO_FETCH_ENGINE
    // before it touches m_suite.
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).startsWith("postgres") &&
        !testing_support::engineAvailable(db::Engine::PostgreSQL))
        return;  // VELKO_FETCH_ENGINE skips or fails the row
    const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
    // Only the start of the row name counts: a row whose name does not begin with "postgres" gets
    // SQLite, whatever its engine column says.
    m_suite = std::make_unique<EtiquetasDb>(tag.startsWith("postgres") ? db::Engine::PostgreSQL : db::Engine::SQLite);
    m_suite->insereLayout(12, kSqlCarcaca, kModelo);
    // Without a known resolution code no label is printed, as resolucaoSemTemplateNaoConfirma
    // shows, so every row starts with a valid one.
    m_suite->defineResolucao(QStringLiteral("1"));
}

void TestGerador::cleanup()
{
    // A check that fails early returns from the test with its job perhaps still running, and that
    // job would go on using what is released below.
    espera();
    m_suite.reset();
    m_lp.reset();
    m_pasta.reset();
}

void TestGerador::espera()
{
    // The QTRY macro keeps processing this thread's events between checks, so screen calls queued
    // to it can be delivered while the job finishes.
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
}

TEtiqueta TestGerador::tarefa(int quantidade)
{
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = quantidade;
    e.numeroCaixa = QStringLiteral("ISENTO");
    // A floating-point id, yet it reaches the label without decimals: carcacaDaEstacao expects
    // 501.
    e.idCarcacaPesagem = 501.0;
    e.codigoEmpresa = 1;
    e.dataAbate = QDate(2026, 12, 14);
    e.cracha = QStringLiteral("0417");
    e.idLayoutImpressao = 12;
    // Needs m_lp, which init creates before its early return.
    e.portaImpressora = m_lp->caminho();
    e.banda = 1;
    return e;
}

void TestGerador::quantidade_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("pedidas");
    QTest::addColumn<int>("feitas");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // A request for zero labels still prints one.
        QTest::addRow("%s 0", nome.constData()) << int(e) << 0 << 1;
        QTest::addRow("%s 3", nome.constData()) << int(e) << 3 << 3;
    }
}

void TestGerador::quantidade()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, pedidas);
    QFETCH(int, feitas);
    TEtiqueta e = tarefa(pedidas);
    e.BarraStatus = &m_status;
    e.BarraProgressao = &m_progresso;
    e.pnlConfirmaPesagem = &m_painel;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();
    // The opening text repeats the raw request while the later ones use the corrected count. For a
    // request of 0 the texts are "1 de 0" and then "1 de 1", with a progress maximum of 1.
    QStringList esperados{QStringLiteral("status inicia: Etiquetas : 1 de %1").arg(pedidas),
                          QStringLiteral("progresso maximo %1").arg(feitas)};
    // Each label adds four events in a fixed order, so a request for 3 expects 2 + 3 * 4 = 14
    // events.
    for (int i = 1; i <= feitas; ++i)
        esperados << QStringLiteral("progresso avanca") << QStringLiteral("status: Etiquetas Impressas: %1 de %2").arg(i).arg(feitas)
                  << QStringLiteral("painel mostra") << QStringLiteral("painel oculta");
    QCOMPARE(m_tela.eventos, esperados);
    QVERIFY(!m_tela.foraDaTela);
    QCOMPARE(m_lp->etiquetas(), QList<QByteArray>(feitas, "^XA^FD0417^FS^FDBanda 1^FS^XZ"));
    QCOMPARE(m_suite->carimbos(12), feitas);
}

void TestGerador::secundario_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<double>("secundario");
    QTest::addColumn<QList<QByteArray>>("etiquetas");
    QTest::addColumn<QStringList>("eventos");
    const QStringList confirmada{QStringLiteral("painel mostra"), QStringLiteral("painel oculta")};
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // A secondary id below 1 counts as no second layout: one label, no message, and the panel
        // still confirms.
        QTest::addRow("%s 0.9", nome.constData())
            << int(e) << 0.9 << QList<QByteArray>{"^XA^FD0417^FS^FDBanda 1^FS^XZ"} << confirmada;
        QTest::addRow("%s 20", nome.constData())
            << int(e) << 20.0 << QList<QByteArray>{"^XA^FD0417^FS^FDBanda 1^FS^XZ", "segunda 0417"} << confirmada;
        // The id is not cut down to 20, although layout 20 exists. The first label is already out
        // when the lookup fails, and the message takes the place of the panel flash.
        QTest::addRow("%s 20.5", nome.constData())
            << int(e) << 20.5 << QList<QByteArray>{"^XA^FD0417^FS^FDBanda 1^FS^XZ"}
            << QStringList{QStringLiteral("mensagem 20 1: Verifique a existência do Layout Informado(20.5)!")};
    }
}

void TestGerador::secundario()
{
    VELKO_FETCH_ENGINE();
    QFETCH(double, secundario);
    QFETCH(QList<QByteArray>, etiquetas);
    QFETCH(QStringList, eventos);
    // Stored for every row, so the 20.5 row fails because of its id and not because layout 20 is
    // absent.
    m_suite->insereLayout(20, QStringLiteral("SELECT :CRACHA AS C FROM DUAL"), QStringLiteral("segunda <<C>>"));
    TEtiqueta e = tarefa();
    e.idLayoutImpressaoSecundaria = secundario;
    // The status and progress bars are left unset, so only panel and message events are recorded.
    e.pnlConfirmaPesagem = &m_painel;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();
    QCOMPARE(m_lp->etiquetas(), etiquetas);
    QCOMPARE(m_tela.eventos, eventos);
}

void TestGerador::layoutAusenteEncerraATarefa()
{
    VELKO_FETCH_ENGINE();
    TEtiqueta e = tarefa(3);
    e.idLayoutImpressao = 99;
    e.BarraProgressao = &m_progresso;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();
    // Three labels were requested but the message comes once: a missing layout ends the whole job,
    // unlike an unknown parameter, which is reported for each label.
    QCOMPARE(m_tela.eventos, (QStringList{QStringLiteral("progresso maximo 3"),
                                          QStringLiteral("mensagem 20 1: Verifique a existência do Layout Informado(99)!")}));
    QCOMPARE(m_lp->recebido(), QByteArray());

    // The lock was left: the next job prints.
    m_tela.eventos.clear();
    TGeraEtiquetaTesteira::CriarEtq(tarefa(), false, &m_tela);
    espera();
    QCOMPARE(m_lp->etiquetas().size(), 1);
}

void TestGerador::carcacaDaEstacao()
{
    VELKO_FETCH_ENGINE();
    m_suite->insereLayout(30,
                          QStringLiteral("SELECT :CRACHA AS CRACHA, 'Banda ' || :BANDA AS LADO, :ID_CARCACA_PESAGEM AS ID, "
                                         ":CODIGO_EMPRESA AS EMP, :EMPRESA AS EMPRESA, :EMPRESA_CONECTADA AS CONECTADA, "
                                         ":MAQUINA AS MAQUINA, :NUMERO_CAIXA AS CAIXA FROM DUAL"),
                          QStringLiteral("<<CRACHA>>|<<LADO>>|<<ID>>|<<EMP>>|<<EMPRESA>>|<<CONECTADA>>|<<MAQUINA>>|<<CAIXA>>"));
    TEtiqueta e = tarefa();
    e.idLayoutImpressao = 30;
    e.banda = 2;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    e.banda = 1;  // the job kept its own copy
    espera();
    // With no bar or panel in the job, any event here would be an error message.
    QCOMPARE(m_tela.eventos, QStringList());
    // The fields follow the template's order. "Banda 2" shows that the side was taken when
    // CriarEtq was called, before the caller changed it to 1.
    QCOMPARE(m_lp->etiquetas(), QList<QByteArray>{"0417|Banda 2|501|1|1|1|77|ISENTO"});
    QCOMPARE(m_suite->carimbos(30), 1);
}

void TestGerador::parametroNaoPrevisto()
{
    VELKO_FETCH_ENGINE();
    // An ordinary job supplies no LOTE value. In etiquetaInterna the same name is accepted because
    // the extra parameters provide it.
    m_suite->insereLayout(31, kSqlCarcaca + QStringLiteral(" WHERE :LOTE IS NULL"), kModelo);
    TEtiqueta e = tarefa(2);
    e.idLayoutImpressao = 31;
    e.pnlConfirmaPesagem = &m_painel;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();
    // Shown for each label; the panel is not flashed and the job goes on.
    const QString mensagem = QStringLiteral(
        "mensagem 20 1: Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (31) não previsto na Rotina de Impressão");
    QCOMPARE(m_tela.eventos, (QStringList{mensagem, mensagem}));
    QCOMPARE(m_lp->recebido(), QByteArray());
}

void TestGerador::resolucaoSemTemplateNaoConfirma_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QVariant>("codigo");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // A null that still carries the string type, so it binds as NULL and codigo.isNull() later
        // selects the "não informada" wording.
        QTest::addRow("%s null", nome.constData()) << int(e) << QVariant(QMetaType(QMetaType::QString));
        QTest::addRow("%s unknown", nome.constData()) << int(e) << QVariant(QStringLiteral("4"));
    }
}

void TestGerador::resolucaoSemTemplateNaoConfirma()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QVariant, codigo);
    // Replaces the valid code set by init. There is no WHERE clause, so the change applies
    // whichever station name the test runs under.
    testing_support::executa(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = :R"), {codigo});
    TEtiqueta e = tarefa(2);
    e.pnlConfirmaPesagem = &m_painel;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();
    // No template means no label: the operator is told for each label and
    // the confirmation panel never shows.
    const QString causa = codigo.isNull() ? QStringLiteral("não informada") : QStringLiteral("\"4\" desconhecida");
    const QString mensagem = QStringLiteral("mensagem 20 1: Resolução da impressora Zebra %1 (RESOLUCAO_IMPRESSORA_ZEBRA da estação "
                                            "%2). Use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). Etiqueta não impressa.")
                                 .arg(causa, RetornaNomeTerminal());
    QCOMPARE(m_tela.eventos, (QStringList{mensagem, mensagem}));
    QCOMPARE(m_lp->recebido(), QByteArray());
    // A label that is not printed leaves no stamp on its layout.
    QCOMPARE(m_suite->carimbos(12), 0);
}

void TestGerador::etiquetaInterna()
{
    VELKO_FETCH_ENGINE();
    // On an internal label EMPRESA carries the product code, here P-77, and not the company number
    // 1 that an ordinary job gives.
    m_suite->insereLayout(32, QStringLiteral("SELECT :QUANTIDADE_ETIQUETAS AS Q, :EMPRESA AS E, :LOTE AS L, :CRACHA AS C FROM DUAL"),
                          QStringLiteral("<<Q>>|<<E>>|<<L>>|<<C>>"));
    // The job receives only a pointer to this local query, so both jobs must finish before the
    // test returns.
    db::Query extras;
    extras.setSql(QStringLiteral("SELECT 'LOTE' AS parametro, 'L-9' AS valor FROM DUAL UNION ALL "
                                 "SELECT 'CRACHA', 'outro' FROM DUAL"));
    extras.open();
    TEtiqueta e = tarefa(5);
    e.idLayoutImpressao = 32;
    e.codigoProduto = QStringLiteral("P-77");
    e.Q_ParametrosAdicionais = &extras;
    TGeraEtiquetaTesteira::CriarEtq(e, true, &m_tela);
    espera();
    // One label carrying the count; an extra parameter cannot replace one the generator supplies.
    QCOMPARE(m_lp->etiquetas(), QList<QByteArray>{"5|P-77|L-9|0417"});

    // An ordinary job ignores the extra parameters.
    e.qtdEtiquetas = 1;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();
    // The quantity was lowered to 1 because the message repeats for each label. The count also
    // shows that the internal job before it recorded no event.
    QCOMPARE(m_tela.eventos.size(), 1);
    QVERIFY2(m_tela.eventos.constFirst().contains(QStringLiteral("Parâmetro (QUANTIDADE_ETIQUETAS)")), qPrintable(m_tela.eventos.constFirst()));
}

void TestGerador::tarefasUmaAposAOutra_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("comMensagem");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s printing", nome.constData()) << int(e) << false;
        QTest::addRow("%s message open", nome.constData()) << int(e) << true;
    }
}

void TestGerador::tarefasUmaAposAOutra()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, comMensagem);
    QStatusBar barraB;
    barraB.setObjectName(QStringLiteral("B"));
    // Distinct names let the single event list tell which job wrote each line.
    m_status.setObjectName(QStringLiteral("A"));

    TEtiqueta a = tarefa(3);
    a.BarraStatus = &m_status;
    if (comMensagem)
        a.idLayoutImpressao = 99;  // shows a message, then ends
    TEtiqueta b = tarefa(3);
    b.BarraStatus = &barraB;
    b.banda = 2;

    // Stays at -1 if the message callback never runs, so the later comparison with 0 also proves
    // that the message was shown.
    int etiquetasComMensagemAberta = -1;
    // Runs while the first job's message is open. The wait keeps events flowing for half a second
    // before counting the labels on the device.
    m_tela.enquantoMensagemAberta = [&] {
        QTest::qWait(500);
        etiquetasComMensagemAberta = int(m_lp->etiquetas().size());
    };
    TGeraEtiquetaTesteira::CriarEtq(a, false, &m_tela);
    // Without this wait the two threads could take the lock in either order, and the expected
    // sequence below would not be fixed.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tela.eventos.isEmpty(), 10000);  // the first job holds the lock
    TGeraEtiquetaTesteira::CriarEtq(b, false, &m_tela);
    espera();

    QStringList esperados{QStringLiteral("A inicia: Etiquetas : 1 de 3")};
    if (comMensagem) {
        esperados << QStringLiteral("mensagem 20 1: Verifique a existência do Layout Informado(99)!");
        QCOMPARE(etiquetasComMensagemAberta, 0);
    } else {
        for (int i = 1; i <= 3; ++i)
            esperados << QStringLiteral("A: Etiquetas Impressas: %1 de 3").arg(i);
    }
    // The second job's opening text must come after everything from the first, so even its start
    // waits for the lock.
    esperados << QStringLiteral("B inicia: Etiquetas : 1 de 3");
    for (int i = 1; i <= 3; ++i)
        esperados << QStringLiteral("B: Etiquetas Impressas: %1 de 3").arg(i);
    QCOMPARE(m_tela.eventos, esperados);
    // The first job prints nothing when its layout is missing, leaving the second job's 3 labels;
    // otherwise the total is 3 + 3 = 6.
    QCOMPARE(m_lp->etiquetas().size(), comMensagem ? 3 : 6);
    QCOMPARE(m_lp->etiquetas().constLast(), QByteArray("^XA^FD0417^FS^FDBanda 2^FS^XZ"));
}

// Creates the QApplication before the test object, which the widget members need in order to be
// constructed.
QTEST_MAIN(TestGerador)
#include "test_gerador.moc"
