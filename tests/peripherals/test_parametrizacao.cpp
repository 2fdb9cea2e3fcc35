/*
 * Checks how the peripheral settings of a terminal are loaded from the database. The helpers
 * insert company, terminal, item and scale-model rows; CarregaParametrizacaoPeriferico then looks
 * them up by company code and station name, optionally with an item id, and the returned structure
 * is compared field by field. Values come from the item first, then from the terminal or the
 * model. Each test runs once for every database engine in its data table, and needs its
 * TestSuiteDb created before any row is inserted or loaded. The last test feeds the loaded
 * settings to a TBalanca and parses simulated scale texts.
 */
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "ScaleFormat.h"
#include "peripherals/CarregaParametrizacaoPeriferico.h"
#include "peripherals/ConfiguraBalanca.h"
#include "suite/DemoData.h"
#include "suite/TerminalName.h"

#include <QTest>

using namespace peripherals;

// Both enums are used as test data columns, which Qt stores through its metatype system. The macro
// must stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(peripherals::TParidadePeriferico)
Q_DECLARE_METATYPE(peripherals::TControleFluxo)

namespace {

// The company code and the station name below are the lookup key that most tests insert and then
// load by, so the rows and the calls have to use the same constants.
const int kEmpresa = 7;
const QString kEstacao = QStringLiteral("PESAGEM-DIF-01");

void executa(const QString &sql, const QVariantMap &valores = {})
{
    db::Query q;
    q.setSql(sql);
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        db::Param &p = q.paramByName(it.key());
        const QVariant &v = it.value();
        // Tested first because an empty QVariant has no type to choose by. Null is bound as a
        // string parameter whatever the type of the column.
        if (v.isNull())
            p.setNull(db::ParamType::String);
        else if (v.typeId() == QMetaType::Double)
            p.setFloat(v.toDouble());
        else if (v.typeId() == QMetaType::Int)
            p.setInteger(v.toInt());
        else
            p.setString(v.toString());
    }
    q.execSql();
}

// The terminal rows carry this company code, so the tests that build their own rows call this
// before adding them.
void empresa()
{
    executa(QStringLiteral("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:C, 'Frigorifico Teste')"),
            {{QStringLiteral("C"), kEmpresa}});
}

// One row of `tabela` with the given columns (the others null).
void insere(const QString &tabela, QVariantMap colunas)
{
    // keys() returns a QVariantMap's keys in sorted order each time, so the column list and the
    // parameter list match position by position. IP and IP_PORTA give "(IP,IP_PORTA) VALUES
    // (:IP,:IP_PORTA)".
    QStringList params;
    for (const QString &n : colunas.keys())
        params << u':' + n;
    // Table and column names go into the SQL text itself; only the values are bound as parameters.
    executa(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas.keys().join(u','), params.join(u',')),
            colunas);
}

// One terminal row with the given column values (the others null).
void terminal(int id, QVariantMap colunas, const QString &estacao = kEstacao)
{
    // colunas is the function's own copy, so adding the key columns does not change the caller's
    // map. An entry with the same name would be replaced.
    colunas.insert(QStringLiteral("ID_PARAMETRO_BALANCA"), id);
    colunas.insert(QStringLiteral("CODIGO_EMPRESA"), kEmpresa);
    colunas.insert(QStringLiteral("ESTACAO"), estacao);
    insere(QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA"), colunas);
}

// Adds an item linked to its terminal through ID_PARAMETRO_BALANCA. The item has no company or
// station of its own, so it can be found only by way of that terminal.
void item(int id, int terminalId, QVariantMap colunas)
{
    colunas.insert(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), id);
    colunas.insert(QStringLiteral("ID_PARAMETRO_BALANCA"), terminalId);
    insere(QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA_ITEM"), colunas);
}

// Adds a scale model, which an item refers to through ID_BALANCA. The last three arguments are
// QVariant so that a caller may pass a null column.
void modelo(int id, const QString &nome, const QString &rotina, const QVariant &formaEnvio, const QVariant &posicaoSeq,
            const QVariant &tamanhoSeq)
{
    executa(QStringLiteral("INSERT INTO VELKO_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA, FORMA_ENVIO_PESO, "
                           "POSICAO_INICIO_SEQ_PESAGEM, TAMANHO_SEQ_PESAGEM) VALUES (:I, :N, :R, :F, :P, :T)"),
            {{QStringLiteral("I"), id}, {QStringLiteral("N"), nome}, {QStringLiteral("R"), rotina},
             {QStringLiteral("F"), formaEnvio}, {QStringLiteral("P"), posicaoSeq}, {QStringLiteral("T"), tamanhoSeq}});
}

// Fills the data table with the database engines, so a test using it is repeated for each one.
// VELKO_FETCH_ENGINE then provides the dbEngine of the current row.
void motores()
{
    testing_support::engineTable();
}

} // namespace

// Most _data slots only list the engines. The one for regras builds its own table, because it
// combines every engine with every conversion case.
class TestParametrizacao : public QObject {
    Q_OBJECT
private slots:
    void semLinha_data() { motores(); }
    void semLinha();
    void terminalSemItem_data() { motores(); }
    void terminalSemItem();
    void itemSobrepoeTerminal_data() { motores(); }
    void itemSobrepoeTerminal();
    void escolhaDoItem_data() { motores(); }
    void escolhaDoItem();
    void regras_data();
    void regras();
    void terminalDemo_data() { motores(); }
    void terminalDemo();
};

// A terminal without a row keeps the initial values, with no message.
void TestParametrizacao::semLinha()
{
    VELKO_FETCH_ENGINE();
    // The helpers and the loader receive no connection, so this object has to exist before them
    // and stay in scope for the whole test. With false the test supplies its own rows;
    // terminalDemo passes true and relies on the demo data.
    testing_support::TestSuiteDb db(dbEngine, false);
    empresa();
    // The company does have a terminal, but under another station name, so the lookup below has to
    // match on the name as well.
    terminal(1, {}, QStringLiteral("OUTRO-TERMINAL"));

    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(kEmpresa, kEstacao);
    QVERIFY(!p.Parametrizado);
    QCOMPARE(p.TipoRotinaBalanca, QString());
    // The initial value of these two flags is 1, whereas a loaded row with a null column gives 0,
    // as terminalSemItem shows. The two results therefore tell "no row" from "row without a
    // value".
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
    QCOMPARE(p.UtilizaEstabilizacaoBalancao, 1);
    QCOMPARE(p.BitsParada, 0.0);
    QCOMPARE(p.Paridade, ppNenhum);
    QCOMPARE(p.ControleFluxo, cfNenhum);
    // Without a row the id is a numeric zero, not a null QVariant.
    QCOMPARE(p.id_parametro_balanca, QVariant(0.0));
    // Another company's terminal of the same name is not this one.
    QVERIFY(!CarregaParametrizacaoPeriferico(kEmpresa + 1, QStringLiteral("OUTRO-TERMINAL")).Parametrizado);
}

// The terminal row alone yields a row: the item columns fall back to the
// terminal's, the routine to "G", the model name to P.BALANCA.
void TestParametrizacao::terminalSemItem()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb db(dbEngine, false);
    empresa();
    // There is no item and no model here. Several values differ from what is expected back, such
    // as mixed case and texts longer than one character, so that the conversions made on loading
    // are visible.
    terminal(11, {{QStringLiteral("BALANCA"), QStringLiteral("Toledo 9091")},
                  {QStringLiteral("ARMAZENA_BUFFER"), 1},
                  {QStringLiteral("BITS_SEGUNDOS"), 9600},
                  {QStringLiteral("BITS_DADOS"), 7},
                  {QStringLiteral("BITS_PARADA"), 2.0},
                  {QStringLiteral("CARACTER_ESTAB"), QStringLiteral("EST")},
                  {QStringLiteral("CARACTER_ZERADA"), QStringLiteral("Zero")},
                  {QStringLiteral("INICIO_STRING"), 2},
                  {QStringLiteral("FIM_STRING"), 13},
                  {QStringLiteral("PORTA"), QStringLiteral("/dev/ttyUSB0")},
                  {QStringLiteral("POSICOES_ESTAB"), 2},
                  {QStringLiteral("POSICOES_PESO"), 3},
                  {QStringLiteral("TAMANHO_STRING"), 6},
                  {QStringLiteral("NUMERO_DECIMAIS"), 1},
                  {QStringLiteral("SLEEP"), 50},
                  {QStringLiteral("UTILIZA_ESTABILIZACAO_BALANCA"), 0},
                  {QStringLiteral("QUANTIDADE_VERIFICACAO_PESO"), 3},
                  {QStringLiteral("VARIACAO_VERIFICACAO_PESO"), 2.0},
                  {QStringLiteral("PORTA_LEITOR"), QStringLiteral("/dev/ttyS1")},
                  {QStringLiteral("TIPO_LEITOR"), QStringLiteral("S")},
                  {QStringLiteral("STRING_INICIO_LEITOR"), QStringLiteral("#")},
                  {QStringLiteral("STRING_FIM_LEITOR"), QStringLiteral("$")},
                  {QStringLiteral("BITS_SEGUNDOS_LEITOR"), 19200},
                  {QStringLiteral("PARIDADE_LEITOR"), QStringLiteral("Par")},
                  {QStringLiteral("CONTROLE_FLUXO_LEITOR"), QStringLiteral("Hardware")},
                  {QStringLiteral("TERMINAL_DIF"), 1},
                  {QStringLiteral("USA_SPOOL_IMPRESSAO_ETIQUETA"), 1},
                  {QStringLiteral("EQUIP_CLAS_BITS_PARADA"), 1.0},
                  {QStringLiteral("EQUIP_CLAS_INICIO_LOMBO"), 12},
                  {QStringLiteral("PORTA_IMPRESSORA_1"), QStringLiteral("zebra1")},
                  {QStringLiteral("ATIVA_LEITOR_2"), 1},
                  {QStringLiteral("STRING_INICIO_LEITOR_2"), QStringLiteral("<")}});

    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(kEmpresa, kEstacao);
    QVERIFY(p.Parametrizado);
    QVERIFY(p.ArmazenaBuffer);
    // The name has no model row to come from, so it is the terminal's own text, turned to upper
    // case.
    QCOMPARE(p.Balanca, QStringLiteral("TOLEDO 9091"));
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.PortaComunicacao, QStringLiteral("/dev/ttyUSB0"));  // device paths keep their case
    QCOMPARE(p.TempoEspera, 50);
    // Only the first character is kept: "EST" becomes "E" and, on the next line, "Zero" becomes
    // "Z". CaracterOsc is filled from the column CARACTER_ZERADA.
    QCOMPARE(p.CaracterEstab, QStringLiteral("E"));
    QCOMPARE(p.CaracterOsc, QStringLiteral("Z"));
    QCOMPARE(p.BitsSegundos, 9600);
    QCOMPARE(p.BitsDados, 7);
    QCOMPARE(p.BitsParada, 2.0);
    // The scale's delimiters are stored as character codes, 2 and 13, while the badge reader's are
    // stored as texts such as "#" and "$".
    QCOMPARE(p.CaracterInicio, 2);
    QCOMPARE(p.CaracterFim, 13);
    QCOMPARE(p.PosicoesInicioEstab, 2);
    QCOMPARE(p.PosicoesInicioPeso, 3);
    QCOMPARE(p.TamanhoString, 6);
    QCOMPARE(p.NumeroDecimais, 1);
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 0);
    QCOMPARE(p.UtilizaEstabilizacaoBalancao, 0);  // a null column reads as 0
    QCOMPARE(p.QuantidadeVerificacaoPeso, 3);
    QCOMPARE(p.VariacaoVerificacaoPeso, 2.0);
    QCOMPARE(p.PortaComunicacaoLeitor, QStringLiteral("/dev/ttyS1"));
    QCOMPARE(p.TipoLeitor, QStringLiteral("S"));
    QCOMPARE(p.StringInicioLeitor, QStringLiteral("#"));
    QCOMPARE(p.StringFimLeitor, QStringLiteral("$"));
    QCOMPARE(p.BitsSegundosLeitor, 19200);
    QCOMPARE(p.ParidadeLeitor, ppPar);
    QCOMPARE(p.ControleFluxoLeitor, cfHardware);
    QCOMPARE(p.terminalDIF, qint16(1));
    QVERIFY(p.UsaSpoolImpressaoEtiqueta);
    QCOMPARE(p.EquipClasBitsParada, 1.0);
    // Comes from EQUIP_CLAS_INICIO_LOMBO; the field and the column have different names.
    QCOMPARE(p.PosicaoInicialLombo, qint16(12));
    QCOMPARE(p.portaImpressora1, QStringLiteral("zebra1"));
    QCOMPARE(p.AtivaLeitor2, 1);
    QCOMPARE(p.StringInicioLeitor2, QStringLiteral("<"));
    // Compared as a number because the field is a QVariant, whose stored type would otherwise
    // matter.
    QCOMPARE(p.id_parametro_balanca.toDouble(), 11.0);
    // Item and model columns are null.
    QCOMPARE(p.FormaEnvioPeso, 0);
    // Null numeric columns load as 0 and null texts as an empty QString, so these fields alone do
    // not tell a null column from a stored zero.
    QCOMPARE(p.PosicaoInicioIndicadorPesagem, 0);
    QCOMPARE(p.TamanhoIndicadorPesagem, 0);
    QCOMPARE(p.TamanhoBuffer, 0);
    QCOMPARE(p.balancaComunicacao, QString());
    QCOMPARE(p.balancaIpPorta, qint16(0));
    QCOMPARE(p.protocoloCapturaPeso, qint16(0));
    // A zero item id shows that the row came from the terminal alone.
    QCOMPARE(p.id_parametro_balanca_item.toDouble(), 0.0);
}

// Three rows compete here. The item's values replace the terminal's, columns the item leaves null
// fall back to the terminal or the model, and the name and routine come from the model.
void TestParametrizacao::itemSobrepoeTerminal()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb db(dbEngine, false);
    empresa();
    // The lower-case "g" has to come back as "G". The 1, 2 and 4 are the send mode, sequence
    // position and sequence size, of which the item below overrides only the size.
    modelo(3, QStringLiteral("Indicador sequencial"), QStringLiteral("g"), 1, 2, 4);
    terminal(21, {{QStringLiteral("BALANCA"), QStringLiteral("nome do terminal")},
                  {QStringLiteral("PORTA"), QStringLiteral("COM1")},
                  {QStringLiteral("BITS_SEGUNDOS"), 2400},
                  {QStringLiteral("PARIDADE"), QStringLiteral("Nenhum")},
                  {QStringLiteral("TAMANHO_STRING"), 6}});
    // PORTA and TAMANHO_STRING are left out on purpose, so the terminal's "COM1" and 6 must
    // survive. BITS_SEGUNDOS and PARIDADE are set in both rows with different values, so the
    // source of the result is clear.
    item(31, 21, {{QStringLiteral("ID_BALANCA"), 3},
                  {QStringLiteral("PADRAO"), 1},
                  {QStringLiteral("BITS_SEGUNDOS"), 9600},
                  {QStringLiteral("PARIDADE"), QStringLiteral("ímpar")},
                  {QStringLiteral("COMUNICACAO"), QStringLiteral("i")},
                  {QStringLiteral("IP"), QStringLiteral("127.0.0.1")},
                  {QStringLiteral("IP_PORTA"), 4001},
                  {QStringLiteral("PROTOCOLO_CAPTURA_PESO"), 2},
                  {QStringLiteral("COMANDO_LEITURA_BALANCA"), 5},
                  {QStringLiteral("TAMANHO_BUFFER"), 12},
                  {QStringLiteral("DETECTAR_PORTA_SERIAL"), 1},
                  {QStringLiteral("TAMANHO_SEQ_PESAGEM"), 5}});

    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(kEmpresa, kEstacao);
    QVERIFY(p.Parametrizado);
    // The model's name wins over the "nome do terminal" stored in the terminal row.
    QCOMPARE(p.Balanca, QStringLiteral("INDICADOR SEQUENCIAL"));
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.PortaComunicacao, QStringLiteral("COM1"));
    QCOMPARE(p.BitsSegundos, 9600);
    // The accented lower-case "ímpar" is recognised, so the case conversion has to cover letters
    // outside ASCII.
    QCOMPARE(p.Paridade, ppImpar);
    QCOMPARE(p.TamanhoString, 6);
    QCOMPARE(p.balancaComunicacao, QStringLiteral("i"));  // not upper-cased
    QCOMPARE(p.balancaIP, QStringLiteral("127.0.0.1"));
    QCOMPARE(p.balancaIpPorta, qint16(4001));
    QCOMPARE(p.protocoloCapturaPeso, qint16(2));
    // PROTOCOLO_CAPTURA_PESO fills both this field and protocoloCapturaPeso.
    QCOMPARE(p.protocoloBalancaPrix, qint16(2));
    QCOMPARE(p.ComandoLeituraPrix, qint16(5));
    QCOMPARE(p.TamanhoBuffer, 12);
    QCOMPARE(p.detectar_porta_serial, qint16(1));
    QCOMPARE(p.FormaEnvioPeso, 1);                 // from the model
    QCOMPARE(p.PosicaoInicioIndicadorPesagem, 2);  // from the model
    QCOMPARE(p.TamanhoIndicadorPesagem, 5);        // the item's own
    QCOMPARE(p.id_parametro_balanca_item.toDouble(), 31.0);
    QCOMPARE(p.id_parametro_balanca.toDouble(), 21.0);
}

// The default item is the one marked PADRAO (or unmarked); an item asked for
// by its id is that one; an item of another terminal gives no row.
void TestParametrizacao::escolhaDoItem()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb db(dbEngine, false);
    empresa();
    terminal(41, {{QStringLiteral("BITS_SEGUNDOS"), 2400}});
    terminal(42, {{QStringLiteral("BITS_SEGUNDOS"), 4800}}, QStringLiteral("OUTRO"));
    // Every row has its own speed, so BitsSegundos alone tells which one was used: 2400 or 4800
    // would mean the terminal, the higher speeds an item.
    item(51, 41, {{QStringLiteral("PADRAO"), 0}, {QStringLiteral("BITS_SEGUNDOS"), 19200}});
    item(52, 41, {{QStringLiteral("PADRAO"), 1}, {QStringLiteral("BITS_SEGUNDOS"), 38400}});
    // PADRAO is left null, which counts as a default item when terminal "OUTRO" is loaded below.
    item(53, 42, {{QStringLiteral("BITS_SEGUNDOS"), 57600}});

    QCOMPARE(CarregaParametrizacaoPeriferico(kEmpresa, kEstacao).BitsSegundos, 38400);
    // An id of 0 means the same as no id: the default item, here 52.
    QCOMPARE(CarregaParametrizacaoPeriferico(kEmpresa, kEstacao, 0).BitsSegundos, 38400);
    QCOMPARE(CarregaParametrizacaoPeriferico(kEmpresa, kEstacao, 51).BitsSegundos, 19200);
    QCOMPARE(CarregaParametrizacaoPeriferico(kEmpresa, QStringLiteral("OUTRO")).BitsSegundos, 57600);
    // Item 53 exists but belongs to terminal 42. The result is no row at all, not a fall back to
    // terminal 41 with its 2400.
    QVERIFY(!CarregaParametrizacaoPeriferico(kEmpresa, kEstacao, 53).Parametrizado);
}

// Parity, flow, stop-bit and speed columns as loaded, from the terminal row
// or overridden by its item.
void TestParametrizacao::regras_data()
{
    // The engine is stored as an int, since the value streamed into a row must have the type
    // declared for its column.
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("noItem");
    QTest::addColumn<QString>("paridade");
    QTest::addColumn<QString>("fluxo");
    // QVariant columns let a case pass a database null, which a plain double or int could not
    // express.
    QTest::addColumn<QVariant>("bitsParada");
    QTest::addColumn<QVariant>("bitsSegundos");
    QTest::addColumn<TParidadePeriferico>("paridadeEsperada");
    QTest::addColumn<TControleFluxo>("fluxoEsperado");
    QTest::addColumn<double>("paradaEsperada");
    QTest::addColumn<int>("velocidadeEsperada");

    // One case: its name, whether the values go into an item row, the four stored values, and the
    // four expected results in the same order.
    struct Caso { const char *nome; bool noItem; QString par; QString flu; QVariant parada; QVariant vel;
                  TParidadePeriferico p; TControleFluxo f; double pe; int ve; };
    const QVariant nulo;
    // Points to keep in mind: "IMPAR" without the accent and a null parity both load as ppEspaco,
    // not ppNenhum, and the unrecognised flow "XON" loads as cfNenhum. Null stop bits and speed
    // become 0. Speeds are passed on as stored, 1800 included.
    const Caso casos[] = {
        {"nenhum", false, "NENHUM", "NENHUM", 1.0, 9600, ppNenhum, cfNenhum, 1.0, 9600},
        {"par hardware", false, "Par", "hardware", 2.0, 19200, ppPar, cfHardware, 2.0, 19200},
        {"ímpar com acento", false, QStringLiteral("ÍMPAR"), "Software", 1.5, 4800, ppImpar, cfSoftware, 1.5, 4800},
        {"ímpar minusculo", true, QStringLiteral("ímpar"), "SOFTWARE", 1.5, 1800, ppImpar, cfSoftware, 1.5, 1800},
        {"impar sem acento e espaco", false, "IMPAR", "XON", 1.0, 2400, ppEspaco, cfNenhum, 1.0, 2400},
        {"marca", true, "marca", "", 0.0, 115200, ppMarca, cfNenhum, 0.0, 115200},
        {"parada nula", false, "Nenhum", "Nenhum", nulo, nulo, ppNenhum, cfNenhum, 0.0, 0},
        {"paridade nula da espaco", false, QString(), QString(), 1.0, 9600, ppEspaco, cfNenhum, 1.0, 9600},
    };
    // Every case is repeated for every engine. The engine name is part of the row name, so a
    // failure shows which database it came from.
    for (db::Engine e : testing_support::engines()) {
        for (const Caso &c : casos) {
            QTest::addRow("%s %s%s", qPrintable(testing_support::engineName(e)), c.nome, c.noItem ? " (item)" : "")
                << int(e) << c.noItem << c.par << c.flu << c.parada << c.vel << c.p << c.f << c.pe << c.ve;
        }
    }
}

// Stores the four values in one place, item or terminal, loads the settings and compares the
// converted results. In the terminal case the same values are also written to the columns of the
// other devices, to check that they follow the same rules.
void TestParametrizacao::regras()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, noItem);
    QFETCH(QString, paridade);
    QFETCH(QString, fluxo);
    QFETCH(QVariant, bitsParada);
    QFETCH(QVariant, bitsSegundos);
    QFETCH(TParidadePeriferico, paridadeEsperada);
    QFETCH(TControleFluxo, fluxoEsperado);
    QFETCH(double, paradaEsperada);
    QFETCH(int, velocidadeEsperada);

    testing_support::TestSuiteDb db(dbEngine, false);
    empresa();
    // A null QString must become a null QVariant. In Qt 6 a QVariant built from a null QString is
    // not null itself, so executa would bind it as text instead of a database null.
    auto valor = [](const QString &t) { return t.isNull() ? QVariant() : QVariant(t); };
    const QVariantMap colunas{{QStringLiteral("PARIDADE"), valor(paridade)},
                              {QStringLiteral("CONTROLE_FLUXO"), valor(fluxo)},
                              {QStringLiteral("BITS_PARADA"), bitsParada},
                              {QStringLiteral("BITS_SEGUNDOS"), bitsSegundos}};
    if (noItem) {
        // The terminal's values are overridden by the item's.
        terminal(61, {{QStringLiteral("PARIDADE"), QStringLiteral("Par")},
                      {QStringLiteral("CONTROLE_FLUXO"), QStringLiteral("Hardware")},
                      {QStringLiteral("BITS_PARADA"), 2.0},
                      {QStringLiteral("BITS_SEGUNDOS"), 300}});
        // The item's values differ from the terminal's 2.0 and 300 in every such case. In "marca"
        // the stored stop bits are 0.0 and must still win over 2.0, so a zero is not taken for a
        // missing value.
        item(62, 61, colunas);
    } else {
        // Begins as a copy of the scale's columns, so a single terminal row carries the settings
        // of the scale and of the other devices.
        QVariantMap leitor = colunas;
        leitor.insert(QStringLiteral("PARIDADE_LEITOR"), valor(paridade));
        leitor.insert(QStringLiteral("CONTROLE_FLUXO_LEITOR"), valor(fluxo));
        leitor.insert(QStringLiteral("BITS_PARADA_LEITOR"), bitsParada);
        leitor.insert(QStringLiteral("BITS_SEGUNDOS_LEITOR"), bitsSegundos);
        // The remaining devices repeat only the parity or the flow control, which are the columns
        // converted from text to an enum.
        leitor.insert(QStringLiteral("EQUIP_CLAS_PARIDADE"), valor(paridade));
        leitor.insert(QStringLiteral("PARIDADE_LEITOR_PH"), valor(paridade));
        leitor.insert(QStringLiteral("CONTROLE_FLUXO_LEITOR_2"), valor(fluxo));
        leitor.insert(QStringLiteral("CONTROLE_FLUXO_LEITOR_PH"), valor(fluxo));
        leitor.insert(QStringLiteral("EQUIP_CLAS_CONTROLE_FLUXO"), valor(fluxo));
        terminal(61, leitor);
    }

    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(kEmpresa, kEstacao);
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.Paridade, paridadeEsperada);
    QCOMPARE(p.ControleFluxo, fluxoEsperado);
    QCOMPARE(p.BitsParada, paradaEsperada);
    QCOMPARE(p.BitsSegundos, velocidadeEsperada);
    // The item case writes only the scale's columns, so there is nothing to compare for the other
    // devices.
    if (!noItem) {
        QCOMPARE(p.ParidadeLeitor, paridadeEsperada);
        QCOMPARE(p.ControleFluxoLeitor, fluxoEsperado);
        QCOMPARE(p.BitsParadaLeitor, paradaEsperada);
        QCOMPARE(p.BitsSegundosLeitor, velocidadeEsperada);
        QCOMPARE(p.EquipClasParidade, paridadeEsperada);
        QCOMPARE(p.ParidadeLeitorPH, paridadeEsperada);
        QCOMPARE(p.ControleFluxoLeitor2, fluxoEsperado);
        QCOMPARE(p.ControleFluxoLeitorPH, fluxoEsperado);
        QCOMPARE(p.EquipClasControleFluxo, fluxoEsperado);
    }
}

// The demo terminal reads the scale simulator's default texts.
void TestParametrizacao::terminalDemo()
{
    // Uses the demo data as it is, with no rows of its own, and follows the settings through to a
    // parsed weight. A change in the demo terminal or in the simulator's default text that breaks
    // their match shows up here.
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb db(dbEngine, true);
    // The demo terminal is looked up by the local terminal name, the same function the test has to
    // use to find it.
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(suite::demo::kCodigoEmpresa, suite::nomeTerminalLocal());
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.balancaComunicacao, QStringLiteral("I"));
    QCOMPARE(p.balancaIP, QStringLiteral("127.0.0.1"));
    // The port is held in a signed 16-bit field. Going through quint16 restores a number above
    // 32767, which would otherwise compare as negative.
    QCOMPARE(int(quint16(p.balancaIpPorta)), suite::demo::kPortaBalanca);

    // A second demo terminal, set up for a serial scale. Only its settings are checked; the
    // parsing below uses the first one.
    const TParametrizacaoPeriferico serial = CarregaParametrizacaoPeriferico(suite::demo::kCodigoEmpresa, QString::fromLatin1(suite::demo::kOutroTerminal));
    QVERIFY(serial.Parametrizado);
    QCOMPARE(serial.balancaComunicacao, QStringLiteral("S"));
    QCOMPARE(serial.CaracterInicio, 2);
    QCOMPARE(serial.CaracterFim, 13);

    TBalanca b;
    QVERIFY(ConfiguraBalanca(b, p));
    // A default ScaleFormat writes the text that the loaded positions, sizes and stability
    // character must be able to read.
    const ScaleFormat formato;
    // The second argument of text asks for a stable or unstable reading. fromLatin1 turns each
    // byte into one character, so positions in the string equal positions in the bytes sent.
    b.processarString(QString::fromLatin1(formato.text(245.5, false)));
    QVERIFY(b.StringProcessada());
    QCOMPARE(b.Peso(), 245.5);
    QVERIFY(!b.PesoEstavel());
    // The same object parses the next text, and only the stability differs. The result of the
    // previous text must be replaced, not kept.
    b.processarString(QString::fromLatin1(formato.text(245.5, true)));
    QCOMPARE(b.Peso(), 245.5);
    QVERIFY(b.PesoEstavel());
    // Zero is a valid reading: it has to overwrite the 245.5 from before and can be stable like
    // any other weight.
    b.processarString(QString::fromLatin1(formato.text(0, true)));
    QCOMPARE(b.Peso(), 0.0);
    QVERIFY(b.PesoEstavel());
}

// Creates a QCoreApplication without a GUI and runs the test slots. The include after it is needed
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestParametrizacao)
#include "test_parametrizacao.moc"
