// Box-label stock records on both engines: box numbers, the input lot with
// every column, reprocessing, internal labels, automatic production,
// slaughter-lot links, shelves and the reversal.
#include "CaixaDb.h"
#include "TelaGravada.h"

#include "db/Database.h"
#include "db/Query.h"
#include "labels/caixa/EstoqueCaixa.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TLoteAbate.h"
#include "shell/U_Global_Library.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace labels;
using testing_support::CaixaDb;
using testing_support::TelaGravada;
using testing_support::executa;

namespace {

// Connection name handed to the stock functions that the tests call directly. The tests that start
// a label job do not pass it.
const QString kAlias = QStringLiteral("Data_Base");

// A null that still carries the string type, unlike a plain QVariant(), which has no type at all.
// The box-number rows use it for "no mask configured".
QVariant nulo()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// The slaughter-lot list of a label holds shared pointers, so each entry gets its own object here,
// even when two entries name the same lot.
std::shared_ptr<TLoteAbate> loteAbate(double id, double pecas)
{
    return std::make_shared<TLoteAbate>(TLoteAbate{id, pecas});
}

// Numbers compare by value whatever type the engine returns them in.
bool mesmoValor(const QVariant &lido, const QVariant &esperado)
{
    // Nulls are settled before any conversion, because a null converts to 0 or to an empty text.
    // Without this step a NULL column would pass for an expected 0, and a stored 0 for an expected
    // NULL.
    if (esperado.isNull() || lido.isNull())
        return esperado.isNull() == lido.isNull();
    // The type of the expected value picks the comparison, so the engine may return 18.375 as a
    // number or as text. Adding 1 to both sides keeps qFuzzyCompare usable around zero: it
    // compares relative to the size of the values, and 0 against a tiny remainder would otherwise
    // differ.
    if (esperado.metaType().id() == QMetaType::Double || esperado.metaType().id() == QMetaType::Int)
        return qFuzzyCompare(lido.toDouble() + 1, esperado.toDouble() + 1);
    // The time part is dropped, so a column read back as date and time at midnight equals the
    // plain date expected.
    if (esperado.metaType().id() == QMetaType::QDate)
        return lido.toDate() == esperado.toDate();
    return lido.toString() == esperado.toString();
}

// Makes every INSERT into `tabela` (schema-qualified) fail with `mensagem`.
void bloqueiaInclusao(db::Engine engine, const QString &tabela, const QString &mensagem)
{
    // The table name must come with its schema: "velko_pcp.conta_corrente_lote" gives the schema
    // "velko_pcp" and the trigger name "bloqueia_conta_corrente_lote". Without the dot the first
    // section would be empty.
    const QString nome = QStringLiteral("bloqueia_") + tabela.section(u'.', 1).toLower();
    const QString esquema = tabela.section(u'.', 0, 0).toLower();
    if (engine == db::Engine::SQLite) {
        // In SQLite the trigger holds its own body. RAISE(ABORT) undoes the failing statement and
        // hands the text back as the error. The message is pasted between single quotes, so it
        // must not contain one.
        executa(QStringLiteral("CREATE TRIGGER %1.%2 BEFORE INSERT ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                    .arg(esquema, nome, tabela, mensagem));
    } else {
        // PostgreSQL triggers can only call a function, so the function is created first. It needs
        // no RETURN because it raises on each call.
        executa(QStringLiteral("CREATE FUNCTION %1.%2() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '%3'; END $$")
                    .arg(esquema, nome, mensagem));
        // A PostgreSQL trigger takes the schema of its table and its own name may not be
        // qualified, so the schema appears here just on the table and on the function.
        executa(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %3.%1()")
                    .arg(nome, tabela, esquema));
    }
}

} // namespace

// Qt Test runs each private slot once per row of the matching _data slot, and cleanup() after each
// row. Each test builds a new database for the engine of its row, seeds what it needs, calls the
// stock functions directly or through a label job, and then reads the tables back. A label's flags
// and generated lot id travel in the TEtiqueta, so the order of calls on one label matters: write
// the lot, then link or shelve it, then reverse it.
class TestEstoque : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void numeroCaixa_data();
    void numeroCaixa();
    void loteEntradaComCadaColuna_data();
    void loteEntradaComCadaColuna();
    void reprocessamentoEEstorno_data() { testing_support::engineTable(); }
    void reprocessamentoEEstorno();
    void etiquetasInternasEProducaoAutomatica_data() { testing_support::engineTable(); }
    void etiquetasInternasEProducaoAutomatica();
    void lotesAbateSomamNumaLinha_data() { testing_support::engineTable(); }
    void lotesAbateSomamNumaLinha();
    void prateleira_data();
    void prateleira();
    void estornoSemNadaNaoConfirma_data() { testing_support::engineTable(); }
    void estornoSemNadaNaoConfirma();
    void estornoRepoeVariaveisQuandoAExclusaoFalha_data() { testing_support::engineTable(); }
    void estornoRepoeVariaveisQuandoAExclusaoFalha();
    void estornoSoDesfazOQueOReprocessamentoGravou_data();
    void estornoSoDesfazOQueOReprocessamentoGravou();
    void loteSemNumeroNaoEstornaOAnterior_data() { testing_support::engineTable(); }
    void loteSemNumeroNaoEstornaOAnterior();
    void segundaEtiquetaNaoAchaLista_data() { testing_support::engineTable(); }
    void segundaEtiquetaNaoAchaLista();
    void falhaNoLoteAbateEncerraATarefa_data();
    void falhaNoLoteAbateEncerraATarefa();
    void falhaNoLoteDeEntradaEncerraATarefa_data();
    void falhaNoLoteDeEntradaEncerraATarefa();
    void falhaNaPrateleiraSoEstorna_data() { testing_support::engineTable(); }
    void falhaNaPrateleiraSoEstorna();

private:
    // Waits until no label job is running. Tests that start a job call it before they read tables
    // or screen events.
    void espera();
    // Replaced by each test and released in cleanup(), after the jobs have ended.
    std::unique_ptr<CaixaDb> m_db;
    // Records what a job reports to the screen. Jobs get its address, so it has to stay valid and
    // unreplaced while one is running.
    TelaGravada m_tela;
};

void TestEstoque::initTestCase()
{
    // Fixes number and date formatting that follows the default locale, so the expected texts do
    // not depend on the machine's settings.
    QLocale::setDefault(QLocale::c());
}

void TestEstoque::cleanup()
{
    // A failed check leaves its test early, possibly with a job still running, and cleanup() runs
    // all the same. Waiting first keeps the database and the screen recorder alive for that job.
    // Only then are they replaced, so that no event carries over into the next row.
    espera();
    m_db.reset();
    m_tela = TelaGravada();
}

void TestEstoque::espera()
{
    // The macro keeps processing events while it polls, so calls queued to this thread are still
    // delivered. It gives up after 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
}

// ---------------------------------------------------------------- box numbers

void TestEstoque::numeroCaixa_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QVariant>("mascara");
    QTest::addColumn<int>("imprimeEmpresa");
    QTest::addColumn<QString>("codigoFabrica");
    QTest::addColumn<bool>("comParametros");
    // Expected result; an empty text means that no box number can be made.
    QTest::addColumn<QString>("numero");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // The test leaves the sequence at 122, so the number drawn is 123. Without a mask it is
        // padded to eight digits: 00000123.
        QTest::addRow("%s eight digits", nome.constData()) << int(e) << nulo() << 0 << "7" << true << "00000123";
        // With IMPRIME_EMPRESA at 1 the factory code follows the number, padded to three digits:
        // 00000123 and 7 give 00000123007.
        QTest::addRow("%s with factory code", nome.constData()) << int(e) << nulo() << 1 << "7" << true << "00000123007";
        // The mask sets the width: six zeros turn 123 into 000123.
        QTest::addRow("%s own mask", nome.constData()) << int(e) << QVariant(QStringLiteral("000000")) << 0 << "7" << true << "000123";
        // "F7" cannot be padded as a number. The whole box number is then empty, rather than
        // 00000123 without its suffix.
        QTest::addRow("%s factory code not a number", nome.constData()) << int(e) << nulo() << 1 << "F7" << true << "";
        // With the parameter row deleted there is no format to apply, and the result is empty too.
        QTest::addRow("%s no parameters", nome.constData()) << int(e) << nulo() << 0 << "7" << false << "";
    }
}

void TestEstoque::numeroCaixa()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QVariant, mascara);
    QFETCH(int, imprimeEmpresa);
    QFETCH(QString, codigoFabrica);
    QFETCH(bool, comParametros);
    QFETCH(QString, numero);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // Values are given in the order in which the placeholders appear in the statement. There is no
    // WHERE, so the setting holds for whichever row is read.
    executa(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_NUMERO_ETIQUETA SET FORMATO_NUMERO_CAIXA = :F, IMPRIME_EMPRESA = :I"),
            {mascara, imprimeEmpresa});
    if (!comParametros)
        executa(QStringLiteral("DELETE FROM VELKO_PCP.PARAMETRO_NUMERO_ETIQUETA"));
    // The factory code is a text column of the production line, which is how "F7" can get in.
    executa(QStringLiteral("UPDATE VELKO_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = :F"), {codigoFabrica});
    m_db->defineSequencia(QStringLiteral("VELKO_PCP.SQ_NUMERO_CAIXA"), 122);

    TEtiqueta e = m_db->etiquetaValida();
    QCOMPARE(geraNumeroCaixa(kAlias, e), numero);
    // After the call the label holds the factory code as stored, "7" and not "007", and it does so
    // also in the rows where no box number comes out.
    QCOMPARE(e.codigoFabricaCodBar, codigoFabrica);
}

// ---------------------------------------------------------------- input lot

void TestEstoque::loteEntradaComCadaColuna_data()
{
    QTest::addColumn<int>("engine");
    // False fills the optional fields. True empties them, some with a null and some with 0, to
    // show which of them must end up as NULL.
    QTest::addColumn<bool>("zeros");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s values", nome.constData()) << int(e) << false;
        QTest::addRow("%s zeros and nulls", nome.constData()) << int(e) << true;
    }
}

void TestEstoque::loteEntradaComCadaColuna()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, zeros);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // The label below names sales order 330, reception 40 and tracked item 41, so these rows have
    // to exist before the lot that refers to them. The tracked item names the reception and
    // therefore comes after it.
    executa(QStringLiteral("INSERT INTO VELKO_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA) VALUES (:O, :E)"), {330, 1});
    executa(QStringLiteral("INSERT INTO VELKO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA) VALUES (:R, :E)"), {40, 1});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
                           "SEQUENCIAL_PRODUTO) VALUES (:I, :R, :S)"),
            {41, 40, 100});
    // The next value is 500, the key that the checks and the SELECT below use.
    m_db->defineSequencia(QStringLiteral("VELKO_PCP.SQ_LOTE_ENTRADA"), 499);

    TEtiqueta e = m_db->etiquetaValida();
    // Two seconds before midnight: if the time were rounded up instead of cut off, DATA_PRODUCAO
    // would read as the 15th and not the 14th.
    const QDateTime producao(QDate(2026, 12, 14), QTime(23, 59, 58));
    e.numeroCaixa = QStringLiteral("00000123007");
    e.dataProducao = producao;
    e.pesoLiquido = 18.375;
    e.tipoMovimento = 12;
    e.especieMovimento = QStringLiteral("ENT");
    e.dataValidade = QDateTime(QDate(2027, 3, 14), QTime(10, 30));
    e.qtdPC = 11;
    e.tipoEmbalagem = 2;
    // The total tare is the sum of the two parts set below: 0.25 for the packaging and 1.0 for the
    // box. Each goes to a column of its own.
    e.tara = 1.25;
    e.reimpressao = 1;
    e.producao = 1;
    e.taraEmbalagem = 0.25;
    e.taraCaixa = 1.0;
    e.idIdioma = 2;
    e.dataImpressa = QDateTime(QDate(2026, 12, 15), QTime(8, 1));
    e.dataAbate = QDate(2026, 12, 13);
    e.idLoteAnteriorRep = 498.0;
    e.dataCongelamento = QDate(2026, 12, 16);
    e.sexo = QStringLiteral("M");
    e.codigoSif = QStringLiteral("1234");
    e.idLocalProducao = 3;
    e.idOrdemVenda = 330;
    e.sequencialPedido = 2;
    e.idPallet = 9001;
    e.pesoPadraoReal = 18.0;
    e.idProcesso = 4;
    e.agruparProcesso = QStringLiteral("GRP");
    e.utilizaProcessoProducao = true;
    e.qtdeVara = 6;
    e.idRecipienteIndustrial = 15;
    e.taraTotalVara = 2.5;
    e.pesoRecipiente = 0.75;
    e.idRecepcaoOrigem = 40;
    e.idRastreioOrigem = 41;
    // Overwrites the optional fields and leaves the mandatory ones as they are, so both rows can
    // share one list of expected values.
    if (zeros) {
        e.tipoEmbalagem = QVariant();
        e.idIdioma = QVariant();
        e.idLoteAnteriorRep = QVariant();
        e.dataAbate = QVariant();
        e.dataCongelamento = QVariant();
        e.sexo = QVariant();
        e.idLocalProducao = QVariant();
        e.idOrdemVenda = QVariant();
        e.sequencialPedido = QVariant();
        e.idPallet = QVariant();
        // Here "none" is a zero and not a null. The standard weight, the process, the industrial
        // container and the source reception must still be stored as NULL, as the expected list
        // says.
        e.pesoPadraoReal = 0;
        e.idProcesso = 0;
        // Unlike the zeros around it, a false flag is a value in its own right and is stored as 0,
        // not as NULL.
        e.utilizaProcessoProducao = false;
        e.idRecipienteIndustrial = 0;
        e.idRecepcaoOrigem = 0;
        e.idRastreioOrigem = QVariant();
    }
    // Writes the row and puts its new key, 499 + 1, into the label. The later steps on a label
    // find their lot through that field.
    gravaLoteEntrada(kAlias, e);
    QCOMPARE(e.idLoteEntradaGerado.toDouble(), 500.0);

    const QList<std::pair<const char *, QVariant>> esperados{
        {"id_lote_entrada", 500},
        {"numero_caixa", QStringLiteral("00000123007")},
        {"data_producao", QDate(2026, 12, 14)},
        {"sequencial_produto", 100},
        {"peso", 18.375},
        {"tipo_movimento", 12},
        {"especie_movimento", QStringLiteral("ENT")},
        {"id_parametro_lote", 3},
        {"data_validade", QDate(2027, 3, 14)},
        {"quantidade", 11},
        {"tipo_embalagem", zeros ? QVariant() : QVariant(2)},
        {"tara_total", 1.25},
        {"reimpressao", 1},
        {"producao", 1},
        {"reprocessamento", 0},
        {"tara_embalagem", 0.25},
        {"tara_caixa", 1.0},
        {"id_tabela_pcp", 60},
        {"id_idioma", zeros ? QVariant() : QVariant(2)},
        {"id_item_tabela_pcp", 61},
        {"data_impressa", QDate(2026, 12, 15)},
        {"data_abate", zeros ? QVariant() : QVariant(QDate(2026, 12, 13))},
        {"id_lote_anterior", zeros ? QVariant() : QVariant(498)},
        {"data_congelamento", zeros ? QVariant() : QVariant(QDate(2026, 12, 16))},
        {"sexo", zeros ? QVariant() : QVariant(QStringLiteral("M"))},
        {"codigo_sif", QStringLiteral("1234")},
        {"id_local_producao", zeros ? QVariant() : QVariant(3)},
        {"id_linha_producao", 5},
        {"id_ordem_venda", zeros ? QVariant() : QVariant(330)},
        {"sequencial_pedido", zeros ? QVariant() : QVariant(2)},
        {"id_pallet", zeros ? QVariant() : QVariant(9001)},
        {"nome_terminal", QStringLiteral("DESOSSA-01")},
        {"peso_padrao_real", zeros ? QVariant() : QVariant(18.0)},
        {"ID_PROCESSO", zeros ? QVariant() : QVariant(4)},
        {"AGRUPARPROCESSO", QStringLiteral("GRP")},
        {"UTILIZA_PROCESSO_PRODUCAO", zeros ? 0 : 1},
        {"QTDE_VARA", 6},
        {"ID_RECIPIENTE_INDUSTRIAL", zeros ? QVariant() : QVariant(15)},
        {"TARA_TOTAL_VARA", 2.5},
        {"PESO_RECIPIENTE", 0.75},
        {"ID_RECEPCAO_ORIGEM", zeros ? QVariant() : QVariant(40)},
        {"ID_RASTREIO_ORIGEM", zeros ? QVariant() : QVariant(41)},
    };
    db::Query q;
    q.setSql(QStringLiteral("SELECT * FROM VELKO_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 500"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    for (const auto &[coluna, esperado] : esperados) {
        const QVariant lido = q.fieldByName(QLatin1String(coluna)).value();
        // The message names the column, since a bare failure inside the loop would not tell which
        // one differed. The first mismatch ends the test.
        QVERIFY2(mesmoValor(lido, esperado),
                 qPrintable(QStringLiteral("%1: read %2, expected %3").arg(QLatin1String(coluna), lido.toString(), esperado.toString())));
    }
    // Without reprocessing the earlier lot is not touched, and nothing else is written.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.CONTA_CORRENTE_LOTE")), 0);
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.PRODUCAO_AUTOMATICA")), 0);
}

void TestEstoque::reprocessamentoEEstorno()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // The earlier lot has no store of its own: the product's material gives it.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, "
                           "PESO, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE) VALUES (:I, :C, :D, :S, :P, :T, :E, :L)"),
            {77, QStringLiteral("00000077"), QDate(2026, 12, 10), 100, 20.5, 12, QStringLiteral("ENT"), 3});
    // Label 78 is made from the earlier lot 77. The flag and the earlier lot's key together make
    // gravaLoteEntrada() also close lot 77 and write its exit to the lot ledger.
    TEtiqueta e = m_db->etiquetaValida();
    e.numeroCaixa = QStringLiteral("00000078");
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = 77.0;
    gravaLoteEntrada(kAlias, e);

    // Packs two flags into one number: 1 is reprocessed, 10 is cancelled, 11 is both and 0 is
    // neither.
    QCOMPARE(m_db->valor(QStringLiteral("SELECT REPROCESSAMENTO + 10 * CANCELADO FROM VELKO_PCP.LOTE_ENTRADA WHERE "
                                        "ID_LOTE_ENTRADA = 77")).toInt(), 11);
    db::Query conta;
    conta.setSql(QStringLiteral("SELECT * FROM VELKO_PCP.CONTA_CORRENTE_LOTE"));
    conta.open();
    QCOMPARE(conta.recordCount(), 1);
    // The ledger entry describes the earlier lot and not the new one: its key, also as origin, its
    // box, date and weight of 20.5.
    QCOMPARE(conta.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).asInteger(), 77);
    QCOMPARE(conta.fieldByName(QStringLiteral("ID_LOTE_ORIGEM")).asInteger(), 77);
    QVERIFY(conta.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).isNull());
    QCOMPARE(conta.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asInteger(), 100);
    // Store 10 does not come from the inserted lot, which names none.
    QCOMPARE(conta.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asInteger(), 10);
    QCOMPARE(conta.fieldByName(QStringLiteral("NUMERO_CAIXA")).asString(), QStringLiteral("00000077"));
    QCOMPARE(conta.fieldByName(QStringLiteral("DATA_MOVIMENTO")).asDate(), QDate(2026, 12, 10));
    QCOMPARE(conta.fieldByName(QStringLiteral("PESO")).asFloat(), 20.5);
    QCOMPARE(conta.fieldByName(QStringLiteral("TIPO_MOVIMENTO")).asInteger(), 12);
    QCOMPARE(conta.fieldByName(QStringLiteral("ESPECIE_MOVIMENTO")).asString(), QStringLiteral("ENT"));
    // "S" marks an exit: the earlier box leaves stock because its content goes into the new one.
    QCOMPARE(conta.fieldByName(QStringLiteral("ENTRADA_SAIDA")).asString(), QStringLiteral("S"));
    // The earlier lot was inserted without a quantity, and the exit shows 0 for it.
    QCOMPARE(conta.fieldByName(QStringLiteral("QUANTIDADE")).asFloat(), 0.0);

    // The box goes on a shelf, then its label fails: everything is undone.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PRATELEIRA (ID_PRATELEIRA, NUMERO_PRATELEIRA, CORREDOR, SEQUENCIAL_PRODUTO) "
                           "VALUES (1, 1, 1, 100)"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ITEM_PRATELEIRA (ID_ITEM_PRATELEIRA, ID_PRATELEIRA, ORDEM) VALUES (11, 1, 1)"));
    // Type "P" looks on the shelves of the label's product. Position 11 is the single free one, so
    // the new lot must land there.
    e.tipoPrateleira = QStringLiteral("P");
    ocupaPrateleira(kAlias, e);
    QCOMPARE(m_db->valor(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM VELKO_PCP.ITEM_PRATELEIRA")).toDouble(),
             e.idLoteEntradaGerado.toDouble());

    // These flags tell the reversal what this label has done. With both off it does nothing and
    // returns false, as estornoSemNadaNaoConfirma() shows.
    e.geraLoteEntrada = true;
    e.atualizaPrateleira = true;
    // One call frees the shelf position, removes the new lot, records the reason under its key and
    // gives the earlier lot back. The checks below take these effects one by one.
    QVERIFY(cancelaLoteEntrada(kAlias, e, QStringLiteral("04-Falha na impressão")));
    QVERIFY(m_db->valor(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM VELKO_PCP.ITEM_PRATELEIRA")).isNull());
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA"), QStringLiteral("ID_LOTE_ENTRADA = :I"), {e.idLoteEntradaGerado}), 0);
    QCOMPARE(m_db->valor(QStringLiteral("SELECT MOTIVO FROM VELKO_PCP.LOTE_ENTRADA_CANCELADO WHERE ID_LOTE_ENTRADA = :I"),
                         {e.idLoteEntradaGerado}).toString(),
             QStringLiteral("04-Falha na impressão"));
    // Both flags of the earlier lot are cleared again, so it counts as neither reprocessed nor
    // cancelled.
    QCOMPARE(m_db->valor(QStringLiteral("SELECT REPROCESSAMENTO + 10 * CANCELADO FROM VELKO_PCP.LOTE_ENTRADA WHERE "
                                        "ID_LOTE_ENTRADA = 77")).toInt(), 0);
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.CONTA_CORRENTE_LOTE")), 0);
}

void TestEstoque::etiquetasInternasEProducaoAutomatica()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    for (int id : {1, 2})
        executa(QStringLiteral("INSERT INTO VELKO_PCP.ETIQUETA_INTERNA (ID_ETIQUETA_INTERNA, CODIGO_BARRA) VALUES (:I, :C)"),
                {id, QStringLiteral("I%1").arg(id)});
    // A third internal label that the query below does not select. It must stay without a lot,
    // which shows that the linking follows the query and not the whole table.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ETIQUETA_INTERNA (ID_ETIQUETA_INTERNA, CODIGO_BARRA) VALUES (3, 'outra')"));
    db::Query internas;
    // Filtering on a missing lot makes the link visible in the query itself: once the two labels
    // have a lot, running it again returns no rows.
    internas.setSql(QStringLiteral("SELECT ID_ETIQUETA_INTERNA AS ID FROM VELKO_PCP.ETIQUETA_INTERNA "
                                   "WHERE ID_LOTE_ENTRADA IS NULL AND CODIGO_BARRA LIKE 'I%'"));
    internas.open();
    QCOMPARE(internas.recordCount(), 2);

    TEtiqueta e = m_db->etiquetaValida();
    // The label keeps a plain pointer to this open query, so the query must live at least as long
    // as the label uses it.
    e.Q_EtiquetaInterna = &internas;
    // Asks gravaLoteEntrada() to write a PRODUCAO_AUTOMATICA row as well; the fields set below
    // feed it.
    e.geraProducaoAutomatica = true;
    e.PreEtiquetaID = 55;
    e.PreEtiquetasLeitura = QStringLiteral("PLC-7");
    e.PreEtiquetaQtdePecas = 3;
    e.pesoLiquido = 12.5;
    gravaLoteEntrada(kAlias, e);

    // Both linked labels and the production row must carry this same key.
    const QVariant lote = e.idLoteEntradaGerado;
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.ETIQUETA_INTERNA"), QStringLiteral("ID_LOTE_ENTRADA = :L"), {lote}), 2);
    QVERIFY(m_db->valor(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM VELKO_PCP.ETIQUETA_INTERNA WHERE ID_ETIQUETA_INTERNA = 3")).isNull());
    QCOMPARE(internas.recordCount(), 0);  // reopened

    db::Query automatica;
    automatica.setSql(QStringLiteral("SELECT * FROM VELKO_PCP.PRODUCAO_AUTOMATICA"));
    automatica.open();
    QCOMPARE(automatica.recordCount(), 1);
    QCOMPARE(automatica.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger(), 5);
    QCOMPARE(automatica.fieldByName(QStringLiteral("ID_PRE_ETIQUETA")).asInteger(), 55);
    QCOMPARE(automatica.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).asFloat(), lote.toDouble());
    QCOMPARE(automatica.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDate(), e.dataProducao.date());
    QVERIFY(!automatica.fieldByName(QStringLiteral("DATA_CRIACAO")).isNull());
    QCOMPARE(automatica.fieldByName(QStringLiteral("USUARIO_CRIACAO")).asString(), RetornaUsuario());
    // The reading, the pieces in two digits and the net weight in grams, joined by percent signs:
    // "PLC-7", 3 and 12.5 kg give PLC-7%03%12500g.
    QCOMPARE(automatica.fieldByName(QStringLiteral("STRING_PLC")).asString(), QStringLiteral("PLC-7%03%12500g"));
    QCOMPARE(automatica.fieldByName(QStringLiteral("MENSAGEM_ERRO")).asString(), QStringLiteral("Gerado Lote Entrada (Saída de Produção)"));
    QCOMPARE(automatica.fieldByName(QStringLiteral("ID_TABELA_PCP")).asInteger(), 60);
    QCOMPARE(automatica.fieldByName(QStringLiteral("ORIGEM_AUTOMATICA")).asInteger(), 0);
    // The call also changes the label's own reading text, which now mentions the table. That is
    // why the stored text above is compared with a literal and not with this field.
    QVERIFY2(e.PreEtiquetasLeitura.contains(QLatin1String("velko_pcp.producao_automatica")), qPrintable(e.PreEtiquetasLeitura));
}

// ---------------------------------------------------------------- slaughter lots

void TestEstoque::lotesAbateSomamNumaLinha()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    TEtiqueta e = m_db->etiquetaValida();
    // The links refer to the lot's generated key, so the lot has to be written first.
    gravaLoteEntrada(kAlias, e);
    // Lot 801 appears twice on purpose. Its pieces must add up in one row, 4 + 6 = 10, while 802
    // keeps its single piece: three items, two rows.
    e.listaLoteAbate = {{QStringLiteral("801"), loteAbate(801, 4)},
                        {QStringLiteral("802"), loteAbate(802, 1)},
                        {QStringLiteral("801"), loteAbate(801, 6)}};
    gravaLotesAbate(kAlias, e);

    // The call empties the list it has written, so the next label of the same job cannot link the
    // same pieces again.
    QVERIFY(e.listaLoteAbate.isEmpty());
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_LOTE_ABATE")), 2);
    QCOMPARE(m_db->valor(QStringLiteral("SELECT QUANTIDADE_PECA FROM VELKO_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ABATE = 801 "
                                        "AND ID_LOTE_ENTRADA = :L"),
                         {e.idLoteEntradaGerado}).toDouble(),
             10.0);
    QCOMPARE(m_db->valor(QStringLiteral("SELECT QUANTIDADE_PECA FROM VELKO_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ABATE = 802")).toDouble(),
             1.0);
    // A key was taken for every item, also the one that added into a row.
    QCOMPARE(ProximoSequencial(QStringLiteral("VELKO_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE")), 4.0);
}

// ---------------------------------------------------------------- shelves

void TestEstoque::prateleira_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QList<int>>("ocupadas");  // positions taken before
    QTest::addColumn<int>("esperada");         // position that takes the box; 0: none
    // Product shelves: 1 (corridor 2, number 1) positions 11-13; 2 (corridor
    // 1, number 2) positions 21-22; 3 (corridor 1, number 1) positions 31-33.
    // Loose shelf 4 (corridor 1, number 9) positions 41-42.
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // Puts the engine name in front of each case, so that a failure shows the engine as well
        // as the case.
        auto linha = [&](const char *caso, const char *tipo, QList<int> ocupadas, int esperada) {
            QTest::addRow("%s %s", nome.constData(), caso) << int(e) << QString::fromLatin1(tipo) << ocupadas << esperada;
        };
        // Row 1 of each shelf is free: 11, 21 and 31. Shelf 3 wins because it is in corridor 1
        // with number 1, ahead of shelf 2 with number 2 and of shelf 1 in corridor 2.
        linha("empty shelves: first row, first by corridor and number", "P", {}, 31);
        // The highest row taken is 1, so row 2 is next: 12, 22 and 32 are free, and shelf 3 again
        // comes first.
        linha("next row after the highest taken", "P", {31, 21, 11}, 32);
        // Shelf 2 has both its positions taken. The first shelf in corridor and number order is
        // shelf 3, where 33 is the one position left.
        linha("a full shelf: lowest free position of the first shelf", "P", {21, 22, 31, 32}, 33);
        // Shelves 3 and 2 are full, so the search moves on to shelf 1, where 12 and 13 are free
        // and the lower one is taken. Counting on from the highest row would ask for row 4, which
        // no shelf has.
        linha("a full shelf, first shelf full too", "P", {21, 22, 31, 32, 33, 11}, 12);
        // All eight positions of the product's shelves are taken. The loose shelf still has room,
        // but type "P" does not fall back on it.
        linha("no free position", "P", {11, 12, 13, 21, 22, 31, 32, 33}, 0);
        // Type "A" uses the shelf that has no product: 41 is taken, so the box goes to 42.
        linha("loose shelf", "A", {41}, 42);
        // A type other than "P" or "A" places nothing, although each position is free.
        linha("other type", "X", {}, 0);
    }
}

void TestEstoque::prateleira()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, tipo);
    QFETCH(QList<int>, ocupadas);
    QFETCH(int, esperada);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // The order is key, shelf number, corridor, product. The null product is what makes shelf 4 a
    // loose one.
    const QList<QVariantList> prateleiras{{1, 1, 2, 100}, {2, 2, 1, 100}, {3, 1, 1, 100}, {4, 9, 1, QVariant(QMetaType(QMetaType::Int))}};
    for (const QVariantList &p : prateleiras)
        executa(QStringLiteral("INSERT INTO VELKO_PCP.PRATELEIRA (ID_PRATELEIRA, NUMERO_PRATELEIRA, CORREDOR, SEQUENCIAL_PRODUTO) "
                               "VALUES (:I, :N, :C, :S)"),
                p);
    // A lot that stands for whatever already occupies the taken positions. It is inserted before
    // the positions that refer to it.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (9999, 'OUTRA')"));
    // The position number encodes shelf and row: 32 / 10 is shelf 3 and 32 % 10 is row 2. That
    // lets the data rows name positions by a single number.
    for (int item : {11, 12, 13, 21, 22, 31, 32, 33, 41, 42})
        executa(QStringLiteral("INSERT INTO VELKO_PCP.ITEM_PRATELEIRA (ID_ITEM_PRATELEIRA, ID_PRATELEIRA, ORDEM, ID_LOTE_ENTRADA) "
                               "VALUES (:I, :P, :O, :L)"),
                {item, item / 10, item % 10, ocupadas.contains(item) ? QVariant(9999) : QVariant(QMetaType(QMetaType::Int))});

    TEtiqueta e = m_db->etiquetaValida();
    e.numeroCaixa = QStringLiteral("00000900");
    gravaLoteEntrada(kAlias, e);
    e.tipoPrateleira = tipo;
    ocupaPrateleira(kAlias, e);
    const QVariant posicao = m_db->valor(QStringLiteral("SELECT ID_ITEM_PRATELEIRA FROM VELKO_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA = :L"),
                                         {e.idLoteEntradaGerado});
    // No position found reads as null and is turned into 0, the value the data rows use for
    // "none".
    QCOMPARE(posicao.isNull() ? 0 : posicao.toInt(), esperada);
    // Counts the occupied positions in total, so a box that went to the right place but also
    // pushed out or doubled another would still fail.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.ITEM_PRATELEIRA"), QStringLiteral("ID_LOTE_ENTRADA IS NOT NULL")),
             int(ocupadas.size()) + (esperada ? 1 : 0));
}

// ---------------------------------------------------------------- reversal

void TestEstoque::estornoSemNadaNaoConfirma()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    TEtiqueta e = m_db->etiquetaValida();
    gravaLoteEntrada(kAlias, e);

    db::Database &base = m_db->database();
    // Leaves a change pending in an open transaction, which reveals whether the reversal commits.
    base.startTransaction();
    executa(QStringLiteral("UPDATE VELKO_PCP.LOTE_ENTRADA SET SEGUNDA_VIA = 1"));
    // The label has neither geraLoteEntrada nor atualizaPrateleira on, so there is nothing to
    // reverse. The call returns false and leaves the caller's transaction alone.
    QVERIFY(!cancelaLoteEntrada(kAlias, e, QStringLiteral("04-Falha na impressão")));
    QVERIFY(base.inTransaction());  // nothing ran, nothing was committed
    base.rollback();
    // The rollback still took the pending change back, so the call had not committed it.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA"), QStringLiteral("SEGUNDA_VIA = 0")), 1);

    // With a flag on the same call commits what the session had open.
    base.startTransaction();
    executa(QStringLiteral("UPDATE VELKO_PCP.LOTE_ENTRADA SET SEGUNDA_VIA = 1"));
    // The label was never put on a shelf, yet the flag alone is enough for the reversal to run,
    // return true and commit.
    e.atualizaPrateleira = true;
    QVERIFY(cancelaLoteEntrada(kAlias, e, QStringLiteral("01-sem prateleira")));
    QVERIFY(!base.inTransaction());
    // The pending change is now permanent. The lot itself is still there, because geraLoteEntrada
    // is off and the reversal removed no lot.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA"), QStringLiteral("SEGUNDA_VIA = 1")), 1);
}

void TestEstoque::estornoRepoeVariaveisQuandoAExclusaoFalha()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    TEtiqueta e = m_db->etiquetaValida();
    gravaLoteEntrada(kAlias, e);
    // Makes the DELETE inside the reversal fail, each engine in its own trigger form.
    if (dbEngine == db::Engine::SQLite) {
        executa(QStringLiteral("CREATE TRIGGER velko_pcp.impede_exclusao BEFORE DELETE ON velko_pcp.lote_entrada "
                               "BEGIN SELECT RAISE(ABORT, 'lote bloqueado'); END"));
    } else {
        executa(QStringLiteral("CREATE FUNCTION velko_pcp.impede_exclusao() RETURNS trigger LANGUAGE plpgsql AS $$ "
                               "BEGIN RAISE EXCEPTION 'lote bloqueado'; END $$"));
        executa(QStringLiteral("CREATE TRIGGER impede_exclusao BEFORE DELETE ON velko_pcp.lote_entrada "
                               "FOR EACH ROW EXECUTE FUNCTION velko_pcp.impede_exclusao()"));
    }
    // Without this flag the reversal would not try to delete the lot, and the trigger would not
    // fire.
    e.geraLoteEntrada = true;
    bool falhou = false;
    try {
        cancelaLoteEntrada(kAlias, e, QStringLiteral("03-layout inativo"));
    } catch (const std::exception &erro) {
        // Counts only the trigger's own error as the expected failure; an exception for another
        // reason leaves the flag false and fails the test.
        falhou = QString::fromUtf8(erro.what()).contains(QLatin1String("lote bloqueado"));
    }
    QVERIFY(falhou);
    const db::Dialect &d = m_db->database().dialect();
    // The package's cancelling indicator must read 0 although the deletion threw. The dialect
    // supplies the engine's way of calling the routine.
    QCOMPARE(m_db->valor(QStringLiteral("SELECT %1 FROM DUAL")
                             .arg(d.routine(QStringLiteral("velko_pcp.pkg_lote_entrada.get_cancelando_impressao"))))
                 .toInt(),
             0);
    // The failed deletion must leave the lot in place.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA")), 1);
}

void TestEstoque::estornoSoDesfazOQueOReprocessamentoGravou_data()
{
    QTest::addColumn<int>("engine");
    // True: the ledger insert fails, so there is no entry of ours to undo. False: our entry
    // exists, but a later one of another operation follows it.
    QTest::addColumn<bool>("reprocessamentoFalha");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s reprocessing rolled back", nome.constData()) << int(e) << true;
        QTest::addRow("%s another operation's entry after ours", nome.constData()) << int(e) << false;
    }
}

void TestEstoque::estornoSoDesfazOQueOReprocessamentoGravou()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, reprocessamentoFalha);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, "
                           "PESO, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE) VALUES (:I, :C, :D, :S, :P, :T, :E, :L)"),
            {77, QStringLiteral("00000077"), QDate(2026, 12, 10), 100, 20.5, 12, QStringLiteral("ENT"), 3});
    // Another operation's exit of the same lot, written today.
    auto outraOperacao = [] {
        // Looks like the exit a reprocessing writes: same lot, origin, direction, weight and
        // quantity, dated now. Only its own key, 5000, tells it apart in these columns, so a
        // reversal that deletes by lot or takes the newest entry would hit the wrong row.
        executa(QStringLiteral("INSERT INTO VELKO_PCP.CONTA_CORRENTE_LOTE (ID_CONTA_CORRENTE_LOTE, ID_LOTE_ENTRADA, ID_LOTE_ORIGEM, "
                               "ENTRADA_SAIDA, PESO, QUANTIDADE, DATA_CRIACAO) VALUES (5000, 77, 77, 'S', 20.5, 0, :D)"),
                {RetornaDataHoraServidor()});
    };
    TEtiqueta e = m_db->etiquetaValida();
    e.numeroCaixa = QStringLiteral("00000078");
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = 77.0;
    e.geraLoteEntrada = true;
    QString motivo = QStringLiteral("04-Falha na impressão");
    if (reprocessamentoFalha) {
        // Has to come before the block below, which would otherwise stop this insert as well.
        outraOperacao();
        bloqueiaInclusao(dbEngine, QStringLiteral("velko_pcp.conta_corrente_lote"), QStringLiteral("conta bloqueada"));
        // The exit cannot be written, so the call throws.
        QVERIFY_THROWS_EXCEPTION(std::exception, gravaLoteEntrada(kAlias, e));
        // The flags of the earlier lot were undone together with the failed ledger entry, so it is
        // not left closed without an exit.
        QCOMPARE(m_db->valor(QStringLiteral("SELECT REPROCESSAMENTO + 10 * CANCELADO FROM VELKO_PCP.LOTE_ENTRADA WHERE "
                                            "ID_LOTE_ENTRADA = 77")).toInt(), 0);
        motivo = QStringLiteral("05-conta bloqueada");
    } else {
        // Our entry goes in first and the other one after it, so the newest entry for lot 77 is
        // not ours.
        gravaLoteEntrada(kAlias, e);
        outraOperacao();
    }
    // The label still has something to reverse in both cases, so the call returns true.
    QVERIFY(cancelaLoteEntrada(kAlias, e, motivo));

    // This label's lot is gone, the earlier lot is as before, and the other
    // operation's entry stays.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA"), QStringLiteral("ID_LOTE_ENTRADA = :I"), {e.idLoteEntradaGerado}), 0);
    QCOMPARE(m_db->valor(QStringLiteral("SELECT REPROCESSAMENTO + 10 * CANCELADO FROM VELKO_PCP.LOTE_ENTRADA WHERE "
                                        "ID_LOTE_ENTRADA = 77")).toInt(), 0);
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.CONTA_CORRENTE_LOTE")), 1);
    // The count alone could be met by the wrong row surviving; the key shows that it is the other
    // operation's.
    QCOMPARE(m_db->valor(QStringLiteral("SELECT ID_CONTA_CORRENTE_LOTE FROM VELKO_PCP.CONTA_CORRENTE_LOTE")).toInt(), 5000);
}

void TestEstoque::loteSemNumeroNaoEstornaOAnterior()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    TEtiqueta e = m_db->etiquetaValida();
    e.geraLoteEntrada = true;
    gravaLoteEntrada(kAlias, e);  // the job's first label, printed
    // Kept apart because the second call works on the same label and its generated key.
    const QVariant primeiro = e.idLoteEntradaGerado;

    // The next label cannot number its lot: the sequence is gone.
    if (dbEngine == db::Engine::PostgreSQL) {
        executa(QStringLiteral("DROP SEQUENCE velko_pcp.sq_lote_entrada"));
    } else {
        // The SQLite sequences are rows in a separate file, sequences.seq, next to the main
        // database. It is opened here through a connection of its own to remove one sequence.
        const QString conexao = QStringLiteral("test_estoque_sequencias");
        {
            // The inner block ends the life of the connection and query objects before
            // removeDatabase() is called; Qt warns and the connection becomes unusable if they
            // still exist then.
            QSqlDatabase sequencias = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
            sequencias.setDatabaseName(
                QFileInfo(m_db->database().session().databaseName()).dir().filePath(QStringLiteral("sequences.seq")));
            QVERIFY(sequencias.open());
            QSqlQuery apaga(sequencias);
            QVERIFY(apaga.exec(QStringLiteral("DELETE FROM suite_sequence WHERE upper(name) = 'VELKO_PCP.SQ_LOTE_ENTRADA'")));
            // Exactly one row must go; otherwise the sequence would still work and the failure
            // below would not be the one intended.
            QCOMPARE(apaga.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(conexao);
    }
    QVERIFY_THROWS_EXCEPTION(std::exception, gravaLoteEntrada(kAlias, e));
    // geraLoteEntrada is still on, and the label has already carried the first lot's key. If the
    // failed call left that key in place, this reversal would delete the lot of a box that is
    // already printed.
    cancelaLoteEntrada(kAlias, e, QStringLiteral("05-Sequence velko_pcp.sq_lote_entrada não existe!"));
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA"), QStringLiteral("ID_LOTE_ENTRADA = :I"), {primeiro}), 1);
    // Nothing was reversed, so no cancellation may be recorded either.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_CANCELADO")), 0);
}

// ---------------------------------------------------------------- in a label job

void TestEstoque::segundaEtiquetaNaoAchaLista()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    m_db->defineSequencia(QStringLiteral("VELKO_PCP.SQ_NUMERO_CAIXA"), 122);
    TEtiqueta e = m_db->etiquetaValida();
    // One job makes two labels from the same data, which is what shows whether something is
    // carried from one to the next.
    e.qtdEtiquetas = 2;
    // With no number given, the job draws one per label: 123 and then 124.
    e.numeroCaixa.clear();
    e.validaTesteira = false;
    e.geraLoteEntrada = true;
    e.atualizaLoteAbate = 1;
    // Two entries of the same slaughter lot, 4 + 2 = 6 pieces, all of them for the first label.
    e.listaLoteAbate = {{QStringLiteral("801"), loteAbate(801, 4)}, {QStringLiteral("801"), loteAbate(801, 2)}};
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    // The job may still be writing after CriarEtq() returns, so nothing is read until it has
    // ended.
    espera();

    QCOMPARE(m_tela.eventos, QStringList());
    db::Query lotes;
    // SUM over no rows is NULL, so a lot without slaughter links can be told apart from one with 0
    // pieces.
    lotes.setSql(QStringLiteral("SELECT L.NUMERO_CAIXA, L.PRODUCAO, (SELECT SUM(A.QUANTIDADE_PECA) FROM VELKO_PCP.LOTE_ENTRADA_LOTE_ABATE A "
                                "WHERE A.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA) PECAS FROM VELKO_PCP.LOTE_ENTRADA L ORDER BY L.ID_LOTE_ENTRADA"));
    lotes.open();
    QCOMPARE(lotes.recordCount(), 2);
    QCOMPARE(lotes.fieldByName(QStringLiteral("NUMERO_CAIXA")).asString(), QStringLiteral("00000123"));
    QCOMPARE(lotes.fieldByName(QStringLiteral("PRODUCAO")).asInteger(), 1);
    QCOMPARE(lotes.fieldByName(QStringLiteral("PECAS")).asFloat(), 6.0);
    lotes.next();
    QCOMPARE(lotes.fieldByName(QStringLiteral("NUMERO_CAIXA")).asString(), QStringLiteral("00000124"));
    // The first label used up the list; its pieces must not be counted for the second box.
    QVERIFY(lotes.fieldByName(QStringLiteral("PECAS")).isNull());
}

void TestEstoque::falhaNoLoteAbateEncerraATarefa_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("comLote");  // the label's input lot was written first
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s", nome.constData()) << int(e) << false;
        QTest::addRow("%s after the input lot", nome.constData()) << int(e) << true;
    }
}

void TestEstoque::falhaNoLoteAbateEncerraATarefa()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, comLote);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    TEtiqueta e = m_db->etiquetaValida();
    // Asks for two labels, so that a job that went on after the first failure would show as a
    // second message.
    e.qtdEtiquetas = 2;
    e.validaTesteira = false;
    e.atualizaLoteAbate = 1;
    if (comLote) {
        e.geraLoteEntrada = true;
        e.listaLoteAbate = {{QStringLiteral("801"), loteAbate(801, 4)}};
        // The lot itself can be written, but its link to slaughter lot 801 fails afterwards.
        bloqueiaInclusao(dbEngine, QStringLiteral("velko_pcp.lote_entrada_lote_abate"), QStringLiteral("ligacao bloqueada"));
    } else {
        e.listaLoteAbate = {{QStringLiteral("999"), loteAbate(999, 4)}};  // no input lot, no such slaughter lot
    }
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();

    QCOMPARE(m_tela.eventos.size(), 1);  // the second label is not made
    // Compares just the start, because the rest is the engine's error text and differs between the
    // two.
    QVERIFY2(m_tela.eventos.constFirst().startsWith(QStringLiteral("mensagem 12 1: Problemas ao gerar Etiqueta Testeira! \r")),
             qPrintable(m_tela.eventos.constFirst()));
    // No link may remain from either label.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_LOTE_ABATE")), 0);
    // The lot written for the label is reversed with the reason; without one there is nothing to reverse.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA")), 0);
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_CANCELADO")), comLote ? 1 : 0);
    // The reason starts with a code for the step that failed: 06 here for the slaughter-lot link,
    // 05 for the input lot and 01 for the shelf. The wildcards allow for whatever each engine puts
    // around the trigger's text.
    if (comLote)
        QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_CANCELADO"), QStringLiteral("MOTIVO LIKE :M"),
                             {QStringLiteral("06-%ligacao bloqueada%")}),
                 1);
}

void TestEstoque::falhaNoLoteDeEntradaEncerraATarefa_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("depoisDoLote");  // the failure comes after the lot's row was written
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s", nome.constData()) << int(e) << false;
        QTest::addRow("%s after the row", nome.constData()) << int(e) << true;
    }
}

void TestEstoque::falhaNoLoteDeEntradaEncerraATarefa()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, depoisDoLote);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    TEtiqueta e = m_db->etiquetaValida();
    e.qtdEtiquetas = 2;
    e.validaTesteira = false;
    e.geraLoteEntrada = true;
    if (depoisDoLote) {
        // The production row is written after the lot, so blocking it makes the call fail with the
        // lot already in the table.
        e.geraProducaoAutomatica = true;
        bloqueiaInclusao(dbEngine, QStringLiteral("velko_pcp.producao_automatica"), QStringLiteral("producao bloqueada"));
    } else {
        e.idParametroLote = 999;  // no such lot parameter: the insert fails
    }
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();

    QCOMPARE(m_tela.eventos.size(), 1);  // the second label is not made
    QVERIFY2(m_tela.eventos.constFirst().startsWith(QStringLiteral("mensagem 12 1: Problemas ao gerar Etiqueta Testeira! \r")),
             qPrintable(m_tela.eventos.constFirst()));
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA")), 0);
    // A lot that was written has to be reversed and recorded; when its own insert failed there is
    // nothing to cancel, and no cancellation appears.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_CANCELADO")), depoisDoLote ? 1 : 0);
    if (depoisDoLote)
        QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_CANCELADO"), QStringLiteral("MOTIVO LIKE :M"),
                             {QStringLiteral("05-%producao bloqueada%")}),
                 1);
}

void TestEstoque::falhaNaPrateleiraSoEstorna()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // One shelf with one free position for the product, so that the search succeeds and the
    // failure comes from taking the position.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PRATELEIRA (ID_PRATELEIRA, NUMERO_PRATELEIRA, CORREDOR, SEQUENCIAL_PRODUTO) "
                           "VALUES (1, 1, 1, 100)"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ITEM_PRATELEIRA (ID_ITEM_PRATELEIRA, ID_PRATELEIRA, ORDEM) VALUES (11, 1, 1)"));
    if (dbEngine == db::Engine::SQLite) {
        // Blocks taking a position but lets it be cleared. The reversal sets the lot back to NULL,
        // and a trigger without this condition could stop that as well.
        executa(QStringLiteral("CREATE TRIGGER velko_pcp.impede_prateleira BEFORE UPDATE ON velko_pcp.item_prateleira "
                               "WHEN NEW.id_lote_entrada IS NOT NULL BEGIN SELECT RAISE(ABORT, 'prateleira bloqueada'); END"));
    } else {
        // The check is inside the function here. RETURN NEW is required for the updates let
        // through: a BEFORE row trigger that returned NULL would silently skip them.
        executa(QStringLiteral("CREATE FUNCTION velko_pcp.impede_prateleira() RETURNS trigger LANGUAGE plpgsql AS $$ "
                               "BEGIN IF NEW.id_lote_entrada IS NOT NULL THEN RAISE EXCEPTION 'prateleira bloqueada'; END IF; "
                               "RETURN NEW; END $$"));
        executa(QStringLiteral("CREATE TRIGGER impede_prateleira BEFORE UPDATE ON velko_pcp.item_prateleira "
                               "FOR EACH ROW EXECUTE FUNCTION velko_pcp.impede_prateleira()"));
    }
    TEtiqueta e = m_db->etiquetaValida();
    e.qtdEtiquetas = 2;
    e.validaTesteira = false;
    e.geraLoteEntrada = true;
    // With both flags on, the job writes the lot, tries the shelf and, when that fails, has a lot
    // to reverse.
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    e.numeroCaixa = QStringLiteral("00000500");
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    espera();

    // Silent, and the job goes on: both labels' lots are written and reversed.
    QCOMPARE(m_tela.eventos, QStringList());
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA")), 0);
    // Two cancellations with the shelf code 01 show that the second label was tried too. In the
    // lot and slaughter-lot failures above the job stops after the first.
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA_CANCELADO"), QStringLiteral("MOTIVO LIKE :M"),
                         {QStringLiteral("01-%prateleira bloqueada%")}),
             2);
}

// Supplies main() with the application object, whose event processing the waiting in espera()
// relies on.
QTEST_MAIN(TestEstoque)
#include "test_estoque.moc"
