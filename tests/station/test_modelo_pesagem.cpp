// The station's statements against the demo slaughter day, on both engines.
#include "EstacaoDb.h"
#include "TestSuiteDb.h"
#include "station/ModeloPesagemDIF.h"
#include "shell/U_Global_Library.h"
#include "suite/TerminalName.h"

#include <QTest>

using station::ModeloPesagemDIF;

using testing_support::executa;
using testing_support::TestSuiteDb;
using testing_support::valor;

// Checks the weighing model by opening its datasets on the demo data and comparing them with known
// rows, once per row of a data table. A test fetches the engine, builds a TestSuiteDb for it, then
// a ModeloPesagemDIF, calls an abre method and reads the matching public dataset. Write tests go
// on through append or edit, post and applyUpdates, then check by reopening the dataset or by
// separate SQL. The tests share no objects except the day, but steps within a test build on
// earlier updates, so their order matters. Expected ids and counts come from the demo rows and
// change with them.
class TestModeloPesagem : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the function of the same name ending in _data, and runs the slot
    // once for each row that function adds.
    void listas_data() { testing_support::engineTable(); }
    void listas();
    void parametros_data() { testing_support::engineTable(); }
    void parametros();
    void classePeso_data();
    void classePeso();
    void registroAbate_data() { testing_support::engineTable(); }
    void registroAbate();
    void gravacaoDasLinhas_data() { testing_support::engineTable(); }
    void gravacaoDasLinhas();
    void listasDoTerminal_data() { testing_support::engineTable(); }
    void listasDoTerminal();
};

namespace {
// Read once at start-up, so the demo data and the date filters agree on the day even if the run
// passes midnight.
const QDate kDia = QDate::currentDate();

// Collects one field over the whole dataset as integers, giving an empty list when there are no
// rows. It moves the caller's cursor to the end, so a caller must use first or locate before
// reading a field again.
QList<qlonglong> coluna(db::Query &q, const QString &campo)
{
    QList<qlonglong> out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(campo).asInteger();
    return out;
}
} // namespace

void TestModeloPesagem::listas()
{
    VELKO_FETCH_ENGINE();
    // Declared before the model because locals are destroyed in reverse order: the model and its
    // datasets go first, while the database object still exists.
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    ModeloPesagemDIF m;
    m.abreSiglaTipificacao();
    // Condemnation destinations that are active, the default first.
    QCOMPARE(coluna(m.Q_SiglaTipificacao, "ID_TIPIFICACAO_GADO").size(), 5);
    // The coluna call above left the cursor past the last row.
    m.Q_SiglaTipificacao.first();
    QCOMPARE(m.Q_SiglaTipificacao.fieldByName("ID_TIPIFICACAO_GADO").asInteger(), 1);
    QVERIFY(!coluna(m.Q_SiglaTipificacao, "ID_TIPIFICACAO_GADO").contains(6));
    QVERIFY(!coluna(m.Q_SiglaTipificacao, "ID_TIPIFICACAO_GADO").contains(7));
    QVERIFY(m.Q_SiglaTipificacao.locate({"ID_TIPIFICACAO_GADO"}, {4}));
    QCOMPARE(m.Q_SiglaTipificacao.fieldByName("PESAGEM_CARCACA_DIF").asInteger(), 1);

    m.abreTipificacaoCarcaca();
    QCOMPARE(m.Q_TipificacaoCarcaca.recordCount(), 5);
    QVERIFY(!coluna(m.Q_TipificacaoCarcaca, "ID_TIPIFICACAO_CARCACA").contains(6));
    m.abreQualidadeCarcaca();
    m.Q_QualidadeCarcaca.first();
    // The first row is expected to be id 3, so this checks the order of the statement and not just
    // its content.
    QCOMPARE(m.Q_QualidadeCarcaca.fieldByName("ID_QUALIDADE_CARCACA").asInteger(), 3);
    QCOMPARE(m.Q_QualidadeCarcaca.fieldByName("ID_CLASSIFICACAO").asInteger(), 3);
    m.abreMotivoDIF();
    QCOMPARE(m.Q_MotivoDIF.recordCount(), 5);
    m.abreOcorrencia();
    m.Q_Ocorrencia.first();
    QCOMPARE(m.Q_Ocorrencia.fieldByName("codigo").asString(), QStringLiteral("CI-PAG"));

    // Addresses of the production warehouses' chambers of kind C or S with capacity.
    m.abreEndereco(1);
    const QList<qlonglong> enderecos = coluna(m.Q_Endereco, "ID_ENDERECO_ALMOXARIFADO");
    QCOMPARE(enderecos.size(), 10);
    QVERIFY(!enderecos.contains(301));   // chamber without capacity
    QVERIFY(!enderecos.contains(401));   // tunnel
    m.Q_Endereco.first();
    QCOMPARE(m.Q_Endereco.fieldByName("DESCRICAO").asString(), QStringLiteral("Carcaças 01 - Trilho 1"));
    // The address is switched off by a separate statement, so the list has to be opened again
    // before the check.
    executa("UPDATE VELKO_MAT.ENDERECO_ALMOXARIFADO SET ATIVO = 0 WHERE ID_ENDERECO_ALMOXARIFADO = :I", {201});
    m.abreEndereco(1);
    QVERIFY(!coluna(m.Q_Endereco, "ID_ENDERECO_ALMOXARIFADO").contains(201));
    // An argument that matches nothing gives an open, empty dataset rather than an error.
    m.abreEndereco(99);
    QVERIFY(m.Q_Endereco.isEmpty());
}

void TestModeloPesagem::parametros()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    ModeloPesagemDIF m;
    m.abreParametroCompraGado(1);
    QCOMPARE(m.Q_ParametroCompraGado.fieldByName("DESC_API_CLASS_AUTO_CARCACA").asString(),
             QStringLiteral("CLASSIFICACAO AUTOMATICA"));
    QCOMPARE(m.Q_ParametroCompraGado.fieldByName("QUANDO_IMP_ETQ_CARCACA_ABATE").asString(), QStringLiteral("C"));
    // One update serves two checks. API id 0 yields a null description just below, and the null
    // UTILIZA_CLASS_AUTO_CARCACA is what abreParametro must later return as 0, so this has to run
    // before that call.
    executa("UPDATE VELKO_PEC.PARAMETROS SET ID_API_CLASS_AUTO_CARCACA = 0, UTILIZA_CLASS_AUTO_CARCACA = NULL");
    m.abreParametroCompraGado(1);
    QVERIFY(m.Q_ParametroCompraGado.fieldByName("DESC_API_CLASS_AUTO_CARCACA").isNull());

    m.abreParametro(1);
    // Pins the size of the column list: adding or removing a column in the statement means
    // changing this number.
    QCOMPARE(m.Q_Parametro.fieldCount(), 33);
    QCOMPARE(m.Q_Parametro.fieldByName("tara_pesagem_carcaca").asFloat(), 1.0);
    QCOMPARE(m.Q_Parametro.fieldByName("layout_ativo").asInteger(), 1);
    QCOMPARE(m.Q_Parametro.fieldByName("UTILIZA_CLASS_AUTO_CARCACA").asInteger(), 0);   // null read as 0
    QCOMPARE(m.Q_Parametro.fieldByName("perc_desconto_acerto_preco").asFloat(), 2.5);

    m.abreTaraGrupoEspecie(1, 1);
    QCOMPARE(m.qryTaraGrupoEspecie.fieldByName("tara").asFloat(), 1.5);
    m.abreTaraGrupoEspecie(2, 7);
    QVERIFY(m.qryTaraGrupoEspecie.isEmpty());

    // textoFatores is static and returns just the SQL text, so the test runs it in a query of its
    // own. Right after open the query stands on its first row.
    db::Query f;
    f.setSql(ModeloPesagemDIF::textoFatores());
    f.open();
    QCOMPARE(f.fieldByName("Tipo_Fator").asString(), QStringLiteral("K"));

    // Halves of a lot already weighed: lot 1 has carcasses 1..40 of the day.
    // Their count and their highest ordinal, which the next half goes past.
    m.abreTotalCarcaca(1);
    // The sum counts halves, not carcasses: 20 + 5 + 1 + 4 = 30. While the numbering has no gaps,
    // count and highest ordinal are both 30; the updates below pull them apart.
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("qtde").asInteger(), 10 * 2 + 5 + 1 + 2 * 2);
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("ordinal").asInteger(), 10 * 2 + 5 + 1 + 2 * 2);
    // No call here opens Q_TravaLote by itself: abreTotalCarcaca fills it along with the totals.
    QCOMPARE(m.Q_TravaLote.recordCount(), 1);
    m.abreTotalCarcaca(2);
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("qtde").asInteger(), 0);
    // With no weighed halves the count is 0 but the highest ordinal is null, so code that goes
    // past it has to allow for null on the first half of a lot.
    QVERIFY(m.Q_TotalCarcaca.fieldByName("ordinal").isNull());
    // A half reversed out of turn leaves a gap: the ordinal is not given twice.
    executa("UPDATE VELKO_PEC.CARCACA_PESAGEM SET CARCACA1 = 40 WHERE ID_CARCACA_PESAGEM = "
            "(SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1)");
    m.abreTotalCarcaca(1);
    // The ordinal follows the highest stored number, not the count. With 40 stored, the next half
    // takes 41, where counting 30 halves would have given 31.
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("ordinal").asInteger(), 40);
    // The higher of a carcass's two weighed halves, whichever it is; a half
    // not weighed counts for nothing, whatever ordinal its row holds.
    QCOMPARE(executa("UPDATE VELKO_PEC.CARCACA_PESAGEM SET CARCACA2 = 50 WHERE ID_CARCACA_PESAGEM = "
                     "(SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1 "
                     "AND DATA_PESAGEM_BANDA_B IS NOT NULL)"),
             1);
    m.abreTotalCarcaca(1);
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("ordinal").asInteger(), 50);
    // Here the row count is essential: the ordinal is expected to stay at 50, and an update that
    // touched no row would leave 50 as well and prove nothing. The 70 sits in a row whose half B
    // has no weighing date, so it is passed over.
    QCOMPARE(executa("UPDATE VELKO_PEC.CARCACA_PESAGEM SET CARCACA2 = 70 WHERE ID_CARCACA_PESAGEM = "
                     "(SELECT MIN(ID_CARCACA_PESAGEM) FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 1 "
                     "AND DATA_PESAGEM_BANDA_A IS NOT NULL AND DATA_PESAGEM_BANDA_B IS NULL)"),
             1);
    m.abreTotalCarcaca(1);
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("ordinal").asInteger(), 50);
    // Changing ordinals does not change how many halves are weighed, so the count is still 30.
    QCOMPARE(m.Q_TotalCarcaca.fieldByName("qtde").asInteger(), 10 * 2 + 5 + 1 + 2 * 2);

    m.abreTransacao();
    QCOMPARE(m.Q_Transacao.recordCount(), 1);
    m.abreTestaMetodo();
    QCOMPARE(m.Q_TestaMetodo.recordCount(), 1);
    // After the rename no integration row carries the name the statement looks for, so the
    // reopened dataset must be empty.
    executa("UPDATE VELKO_MAT.INTEGRACAO_API SET NOME = 'OUTRA' WHERE NOME = 'ECOTRACE'");
    m.Q_TestaMetodo.close();
    m.abreTestaMetodo();
    QVERIFY(m.Q_TestaMetodo.isEmpty());
}

// Crosses the engines with the weight cases, so it cannot use the shared engineTable and adds the
// engine column itself. Row names join engine and case, which tells from a failure which side
// broke.
void TestModeloPesagem::classePeso_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("especie");
    QTest::addColumn<int>("classe");   // 0: none
    // The cases sit on the edges of the weight ranges. A total of 100 still belongs to the first
    // class (11), 100.5 falls in the second (22) and 150 is still in the second (32). A total of 0
    // finds class 11 as if it were 0.1, while -5 finds none. In these ids the first digit is the
    // species.
    const struct {
        const char *nome;
        double total;
        int especie;
        int classe;
    } casos[] = {{"zero-as-0.1", 0, 1, 11}, {"upper-end-included", 100, 1, 11}, {"discounted", 97.5, 2, 21},
                 {"next-class", 100.5, 2, 22}, {"end-of-class", 150, 3, 32}, {"top", 400, 4, 46},
                 {"negative", -5, 1, 0}};
    for (db::Engine e : testing_support::engines())
        for (const auto &c : casos)
            QTest::addRow("%s-%s", qPrintable(testing_support::engineName(e)), c.nome)
                << int(e) << c.total << c.especie << c.classe;
}

void TestModeloPesagem::classePeso()
{
    VELKO_FETCH_ENGINE();
    QFETCH(double, total);
    QFETCH(int, especie);
    QFETCH(int, classe);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    ModeloPesagemDIF m;
    m.abreClassifPeso(total, especie, 1);
    // Class 0 stands for an empty result. The return is needed because the checks below read a
    // row.
    if (classe == 0) {
        QVERIFY(m.Q_ClassifPeso.isEmpty());
        return;
    }
    // Exactly one row, also on an edge: a total of 100 must not match both the class that ends
    // there and the one that follows.
    QCOMPARE(m.Q_ClassifPeso.recordCount(), 1);
    QCOMPARE(m.Q_ClassifPeso.fieldByName("ID_CLASSIFICACAO_PESAGEM").asInteger(), classe);
    m.abreClassifPeso(total, especie, 2);   // another company has no classes
    QVERIFY(m.Q_ClassifPeso.isEmpty());
}

void TestModeloPesagem::registroAbate()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    ModeloPesagemDIF m;
    // Opening by badge and opening by key fill this same dataset, so each open replaces the row of
    // the one before.
    db::Query &ra = m.Q_RegistroAbate;
    // Badge stored with a leading blank, and longer than four characters.
    m.abreRegistroAbatePorCracha(1, kDia, "A", "1007");
    QCOMPARE(ra.recordCount(), 1);
    QCOMPARE(ra.fieldByName("ID_REGISTRO_ABATE").asInteger(), 7);
    // The blanks around the badge passed in must not matter either, just as the leading blank in a
    // stored badge does not.
    m.abreRegistroAbatePorCracha(1, kDia, "B", " 1008 ");
    QCOMPARE(ra.fieldByName("ID_REGISTRO_ABATE").asInteger(), 8);
    QCOMPARE(ra.fieldByName("BANDA").asString(), QStringLiteral("B"));
    QCOMPARE(ra.fieldByName("TIPO_MOVIMENTO").asString(), QStringLiteral("S"));
    QCOMPARE(ra.fieldByName("PESO_MINIMO").asFloat() > 0, true);
    QVERIFY(!ra.fieldByName("PECUARISTAS").asString().isEmpty());
    // The columns of both halves must be present whichever half was asked for; here the row was
    // opened for B.
    QVERIFY(ra.fieldIndex("ID_CLASSIFICACAO_AUTO") >= 0 && ra.fieldIndex("ID_CLASSIFICACAO_AUTO_B") >= 0);
    // The same badge the day before is another carcass.
    m.abreRegistroAbatePorCracha(1, kDia.addDays(-1), "A", "1001");
    QCOMPARE(ra.fieldByName("ID_REGISTRO_ABATE").asInteger(), 201);
    // By key: the badge is ignored; by badge: the key is ignored.
    m.abreRegistroAbatePorId(1, kDia, "A", 24);
    QCOMPARE(ra.recordCount(), 1);
    QCOMPARE(ra.fieldByName("TIPO_MOVIMENTO").asString(), QStringLiteral("N"));
    m.abreRegistroAbatePorId(1, kDia, "A", 201);   // another day
    QVERIFY(ra.isEmpty());
    m.abreRegistroAbatePorId(2, kDia, "A", 24);    // another company
    QVERIFY(ra.isEmpty());
    m.abreRegistroAbatePorCracha(1, kDia, "A", "1021");
    QCOMPARE(ra.fieldByName("TIPO_MOVIMENTO").asString(), QStringLiteral("E"));   // exit weight 0

    // The carcass's current classification, for the registration's re-read.
    m.abreSituacaoRegistroAbate(11);
    QCOMPARE(m.Q_SituacaoRegistroAbate.fieldByName("CLASSIFICADO_DIF").asInteger(), 1);
    // Half B of this carcass is not classified yet, and that shows as null, not as 0.
    QVERIFY(m.Q_SituacaoRegistroAbate.fieldByName("CLASSIFICADO_DIF_BANDA_B").isNull());
    // ... with the server's time and the session's user for its stamps.
    QVERIFY(m.Q_SituacaoRegistroAbate.fieldByName("DATA_SERVIDOR").asDateTime().isValid());
    QCOMPARE(m.Q_SituacaoRegistroAbate.fieldByName("USUARIO_SESSAO").asString(), RetornaUsuario());

    // The carcass row's modify statement writes the columns of one half only.
    m.abreRegistroAbatePorId(1, kDia, "B", 11);
    ra.edit();
    ra.fieldByName("CLASSIFICADO").setValue(0);   // a half-A column: must not be written for B
    ra.fieldByName("CLASSIFICADO_BANDA_B").setValue(1);
    ra.fieldByName("CLASSIFICADO_DIF_BANDA_B").setValue(1);
    ra.fieldByName("ULTIMA_BANDA_CLASSIFICADA").setValue("B");
    ra.post();
    // Must come before applyUpdates, because it decides which half's columns the modify statement
    // writes.
    m.escolheBandaGravada("B");
    ra.applyUpdates();
    ra.commitUpdates();
    // Read from the table by separate SQL, because the dataset itself still holds the 0 set above.
    // The stored 1 shows that the half-A column was left out of the statement.
    QCOMPARE(valor("SELECT CLASSIFICADO FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11").toInt(), 1);
    QCOMPARE(valor("SELECT CLASSIFICADO_DIF_BANDA_B FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11").toInt(), 1);
    QCOMPARE(valor("SELECT ULTIMA_BANDA_CLASSIFICADA FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11").toString(),
             QStringLiteral("B"));
}

void TestModeloPesagem::gravacaoDasLinhas()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    ModeloPesagemDIF m;
    // DIF rows of the day only (the day before has one too).
    m.abreRegistroAbateDIF(kDia);
    db::Query &dif = m.Q_RegistroAbateDIF;
    // Later steps reuse this dataset and its count of 18, and carcass 30, which has no DIF row
    // yet, gets one below.
    QCOMPARE(dif.recordCount(), 18);
    QVERIFY(!coluna(dif, "ID_REGISTRO_ABATE").contains(201));
    QVERIFY(dif.locate({"ID_REGISTRO_ABATE"}, {1}));
    QCOMPARE(dif.fieldByName("POSSUI_DUAS_BANDAS").asInteger(), 2);
    QVERIFY(dif.fieldByName("PESO_ENTRADA").isNull());
    QVERIFY(dif.locate({"ID_REGISTRO_ABATE"}, {11}));
    // In this list, 2 means both halves and carcass 11 gives 0. Q_UltimoPeso, tested further down,
    // gives 1 for the same carcass under the same field name, so the two values are not
    // interchangeable.
    QCOMPARE(dif.fieldByName("POSSUI_DUAS_BANDAS").asInteger(), 0);

    // Modify keeps the entry weights; insert writes all fourteen columns.
    executa("UPDATE VELKO_PEC.REGISTRO_ABATE_DIF SET PESO_BANDA1_ENTRADA = 120 WHERE ID_REGISTRO_ABATE = 11");
    m.abreRegistroAbateDIFDaCarcaca(11);
    db::Query &daCarcaca = m.Q_RegistroAbateDIFDaCarcaca;
    QCOMPARE(daCarcaca.recordCount(), 1);
    // The day's rows stay held while the carcass's row is read and written.
    QCOMPARE(dif.recordCount(), 18);
    QCOMPARE(daCarcaca.fieldByName("PESO_BANDA1_ENTRADA").asFloat(), 120.0);
    daCarcaca.edit();
    // The field is emptied in the dataset, yet the table must keep 120, since the modify statement
    // does not write entry weights. That is why the check below reads the table.
    daCarcaca.fieldByName("PESO_BANDA1_ENTRADA").clear();
    daCarcaca.fieldByName("PESO_BANDA2_SAIDA").setValue(130.5);
    daCarcaca.post();
    daCarcaca.applyUpdates();
    QCOMPARE(valor("SELECT PESO_BANDA1_ENTRADA FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 11").toDouble(), 120.0);
    QCOMPARE(valor("SELECT PESO_BANDA2_SAIDA FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 11").toDouble(), 130.5);
    // Carcass 30 has no DIF row, so the open dataset is empty and the row is appended with a key
    // chosen by the test.
    m.abreRegistroAbateDIFDaCarcaca(30);
    QVERIFY(daCarcaca.isEmpty());
    daCarcaca.append();
    daCarcaca.fieldByName("ID_REGISTRO_ABATE_DIF").setValue(9001);
    daCarcaca.fieldByName("ID_REGISTRO_ABATE").setValue(30);
    daCarcaca.fieldByName("ID_TIPIFICACAO").setValue(2);
    daCarcaca.fieldByName("ID_MOTIVO_ENTRADA_DIF").setValue(3);
    daCarcaca.fieldByName("MUTILACAO").setValue(0);
    daCarcaca.fieldByName("CONTUSAO").setValue(0);
    daCarcaca.fieldByName("PESO_BANDA1_SAIDA").setValue(111.0);
    daCarcaca.post();
    daCarcaca.applyUpdates();
    m.abreRegistroAbateDIFDaCarcaca(30);
    QCOMPARE(daCarcaca.fieldByName("ID_REGISTRO_ABATE_DIF").asInteger(), 9001);
    QCOMPARE(daCarcaca.fieldByName("PESO_BANDA1_SAIDA").asFloat(), 111.0);
    // The day's rows show it with the list's own columns.
    m.abreRegistroAbateDIF(kDia);
    QVERIFY(dif.locate({"ID_REGISTRO_ABATE"}, {30}));
    QCOMPARE(dif.fieldByName("DESCRICAO_DESTINO").asString(), QStringLiteral("Conserva"));
    QCOMPARE(dif.fieldByName("DESCRICAO_MUTILACAO").asString(), QStringLiteral("Ausenta"));

    // The weighing row: none for a carcass without one; insert, then modify.
    m.abreGravaPesagem(QVariant());
    db::Query &p = m.Q_GravaPesagem;
    QVERIFY(p.isEmpty());
    QVERIFY(p.fieldIndex("Número Carcaça1") >= 0 && p.fieldIndex("Total") >= 0 && p.fieldIndex("Peso") >= 0);
    p.append();
    // Values and field names are two parallel lists of sixteen, matched by position. The loops run
    // to the length of this one, so an entry added here needs its name at the same place below.
    const QVariantList valores{9100, 1, 0, 120.5, 0, 1, 2, 3, 1, 30, 1, 1, 0, "TERMINAL-X", 2.5, "D"};
    const char *const campos[] = {"ID_CARCACA_PESAGEM", "Número Carcaça1", "Número Carcaça2", "Peso", "PESO2",
                                  "ID_QUALIDADE_CARCACA", "ID_TIPIFICACAO_GADO", "ID_TIPIFICACAO_CARCACA",
                                  "ID_LOTE_ABATE", "ID_CLASSIFICACAO_PESAGEM", "ID_ESPECIE_GADO", "ID_IDADE", "IMPRESSO",
                                  "NOME_TERMINAL", "PERCENTUAL_DESCONTO_PESO", "LOCAL_PESAGEM_DIF"};
    // The names go through fromUtf8 because some hold accented letters, which take more than one
    // byte each.
    for (int i = 0; i < valores.size(); ++i)
        p.fieldByName(QString::fromUtf8(campos[i])).setValue(valores[i]);
    // Replaces the 30 that the loop took from the list, so the row is stored with class 12.
    p.fieldByName("ID_CLASSIFICACAO_PESAGEM").setValue(12);
    p.post();
    p.applyUpdates();
    // Ties the new weighing row to carcass 30, so that the reopened row is read with its carcass
    // in place.
    executa("UPDATE VELKO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = 9100 WHERE ID_REGISTRO_ABATE = 30");
    m.abreGravaPesagem(9100);
    QCOMPARE(p.recordCount(), 1);
    // Total is the sum of the two weights: 120.5 + 0 now, and 120.5 + 119.5 = 240 once the second
    // half is stored below.
    QCOMPARE(p.fieldByName("Total").asFloat(), 120.5);
    QCOMPARE(p.fieldByName("BANDA").asString(), QStringLiteral("A"));
    QCOMPARE(p.fieldByName("LOCAL_PESAGEM_DIF").asString(), QStringLiteral("D"));
    p.edit();
    p.fieldByName("PESO2").setValue(119.5);
    p.fieldByName("Número Carcaça2").setValue(2);
    p.post();
    p.applyUpdates();
    m.abreGravaPesagem(9100);
    QCOMPARE(p.fieldByName("Total").asFloat(), 240.0);
    QCOMPARE(p.fieldByName("Número Carcaça2").asInteger(), 2);
    QCOMPARE(p.fieldByName("NOME_TERMINAL").asString(), QStringLiteral("TERMINAL-X"));
    // No weighing row again: the open dataset is only emptied, and a new row goes in as before.
    const int colunas = p.fieldCount();
    m.abreGravaPesagem(QVariant());
    QVERIFY(p.isEmpty());
    QCOMPARE(p.fieldCount(), colunas);
    p.append();
    for (int i = 0; i < valores.size(); ++i)
        p.fieldByName(QString::fromUtf8(campos[i])).setValue(valores[i]);
    // The list carries key 9100, which is already stored, so the second row needs a key of its
    // own.
    p.fieldByName("ID_CARCACA_PESAGEM").setValue(9101);
    p.post();
    p.applyUpdates();
    // The field called Peso in the dataset is stored in column PESO1.
    QCOMPARE(valor("SELECT PESO1 FROM VELKO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 9101")
                 .toDouble(),
             120.5);
    m.abreGravaPesagem(9100);
    QCOMPARE(p.fieldByName("Total").asFloat(), 240.0);   // untouched

    // Occurrences of one half; a new row is inserted, a stored one deleted.
    m.abreOcorrenciaGrid(2, "A");
    db::Query &oc = m.Q_OcorrenciaGrid;
    QCOMPARE(oc.recordCount(), 2);
    QVERIFY(!oc.fieldByName("DESCRICAO_TIPO").asString().isEmpty());
    // Carcass id 0 simply gives an empty grid.
    m.abreOcorrenciaGrid(0, "A");
    QVERIFY(oc.isEmpty());
    m.abreOcorrenciaGrid(30, "B");
    oc.append();
    oc.fieldByName("ID_REGISTRO_ABATE_OCORRENCIA").setValue(9200);
    oc.fieldByName("ID_REGISTRO_ABATE").setValue(30);
    oc.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(3);
    oc.fieldByName("BANDA").setValue("B");
    oc.post();
    oc.applyUpdates();
    oc.commitUpdates();
    m.abreOcorrenciaGrid(30, "B");
    QCOMPARE(oc.recordCount(), 1);
    // The code was not set on the new row: the reopened grid shows it for occurrence 3.
    QCOMPARE(oc.fieldByName("CODIGO").asString(), QStringLiteral("HM-DIA"));
    // Removes the row from the dataset; applyUpdates then carries the deletion to the table, which
    // the count below confirms.
    oc.deleteRow();
    oc.applyUpdates();
    QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 30").toInt(), 0);
}

void TestModeloPesagem::listasDoTerminal()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    ModeloPesagemDIF m;
    // The demo rows are stored under the name of the machine running the test, so the name is
    // asked for and not written as a constant.
    const QString terminal = suite::nomeTerminalLocal();
    m.abreGridPrincipal(kDia, terminal);
    db::Query &g = m.Q_GridPrincipal;
    const int linhas = g.recordCount();
    QVERIFY(linhas >= 16);   // carcasses 1..15 and 21 have half A at this terminal
    QVERIFY(!coluna(g, "Rastreabilidade").contains(22));   // another terminal's
    // Starts null so that the first row passes. After that, no row may be later than the one
    // before it: newest first, with equal times allowed.
    QDateTime anterior;
    for (g.first(); !g.eof(); g.next()) {
        const QDateTime d = g.fieldByName("DATA_PESAGEM").asDateTime();
        QVERIFY(anterior.isNull() || d <= anterior);
        anterior = d;
    }
    QVERIFY(g.locate({"Rastreabilidade", "BANDA"}, {2, "A"}));
    // Occurrences are counted per half: carcass 2 has two on A and none on B.
    QCOMPARE(g.fieldByName("QUANTIDADE_OCORRENCIA").asInteger(), 2);
    QVERIFY(g.locate({"Rastreabilidade", "BANDA"}, {2, "B"}));
    QCOMPARE(g.fieldByName("QUANTIDADE_OCORRENCIA").asInteger(), 0);
    // The rows of one weighing row: both halves of carcass 2, as the whole list has them.
    const QVariant pesagem = g.fieldByName("ID_CARCACA_PESAGEM").value();
    m.abreGridPrincipalCarcaca(kDia, terminal.toLower(), pesagem);
    db::Query &gc = m.Q_GridPrincipalCarcaca;
    QCOMPARE(gc.recordCount(), 2);
    QCOMPARE(gc.fieldCount(), g.fieldCount());
    for (gc.first(); !gc.eof(); gc.next()) {
        QCOMPARE(gc.fieldByName("ID_CARCACA_PESAGEM").asInteger(), pesagem.toLongLong());
        // Brings the full list to the same half, so that the loop below compares matching rows.
        // Fields are compared by position, so both statements must give the same columns in the
        // same order.
        QVERIFY(g.locate({"ID_CARCACA_PESAGEM", "BANDA"}, {pesagem, gc.fieldByName("BANDA").value()}));
        for (int c = 0; c < g.fieldCount(); ++c)
            QCOMPARE(gc.field(c).value(), g.field(c).value());
    }
    // The row of one half only, in turn for each half, with the same columns.
    db::Query &gm = m.Q_GridPrincipalMetade;
    // Coming back to B after A shows that each open replaces the half read before it.
    for (const char *metade : {"B", "A", "B"}) {
        // With a half as fourth argument the result goes to Q_GridPrincipalMetade; without it, to
        // Q_GridPrincipalCarcaca.
        m.abreGridPrincipalCarcaca(kDia, terminal, pesagem, QString::fromLatin1(metade));
        QCOMPARE(gm.recordCount(), 1);
        QCOMPARE(gm.fieldByName("BANDA").asString(), QString::fromLatin1(metade));
        QVERIFY(g.locate({"ID_CARCACA_PESAGEM", "BANDA"}, {pesagem, QString::fromLatin1(metade)}));
        QCOMPARE(gm.fieldCount(), g.fieldCount());
        for (int c = 0; c < g.fieldCount(); ++c) {
            QCOMPARE(gm.field(c).name(), g.field(c).name());
            QCOMPARE(gm.field(c).value(), g.field(c).value());
        }
    }
    m.abreGridPrincipalCarcaca(kDia.addDays(-1), terminal, pesagem);
    QVERIFY(gc.isEmpty());
    m.abreGridPrincipalCarcaca(kDia.addDays(-1), terminal, pesagem, QStringLiteral("A"));
    QVERIFY(gm.isEmpty());
    // This reopens g itself, so the comparisons that needed the full list had to come first.
    m.abreGridPrincipal(kDia, terminal.toLower());   // any letter case
    QCOMPARE(g.recordCount(), linhas);
    m.abreGridPrincipal(kDia.addDays(-1), terminal);
    QVERIFY(g.isEmpty());

    m.abreUltimoPeso(kDia, terminal);
    db::Query &u = m.Q_UltimoPeso;
    QVERIFY(u.recordCount() >= linhas);
    // The rows are per half, so carcass and half together pick one.
    QVERIFY(u.locate({"ID_REGISTRO_ABATE", "BANDA"}, {1, "B"}));
    QCOMPARE(u.fieldByName("POSSUI_DUAS_BANDAS").asInteger(), 2);
    QVERIFY(u.locate({"ID_REGISTRO_ABATE"}, {11}));
    QCOMPARE(u.fieldByName("POSSUI_DUAS_BANDAS").asInteger(), 1);
    m.abreUltimoPeso(kDia, terminal.toLower() + QStringLiteral("x"));
    QVERIFY(u.isEmpty());
    // Unlike the grid, this statement compares the terminal name exactly. A name with no capitals
    // equals its lower-case form and would find its rows, so the check is skipped then.
    if (terminal != terminal.toLower()) {
        m.abreUltimoPeso(kDia, terminal.toLower());   // exact case only
        QVERIFY(u.isEmpty());
    }
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestModeloPesagem)
#include "test_modelo_pesagem.moc"
