/*
 * Fills a label test database with one small set of linked rows and builds a label that carries
 * the same ids. The base constructor runs first and supplies company 1, which these rows name.
 * Tests can then read results back through valor and conta, whose values are bound by position.
 * The ids are written out in both the constructor and etiquetaValida, so change them together.
 */
#include "CaixaDb.h"

#include "db/Query.h"
#include "shell/U_Global_Library.h"
#include "suite/SchemaScript.h"

namespace testing_support {

CaixaDb::CaixaDb(db::Engine engine) : EtiquetasDb(engine), m_engine(engine)
{
    // Read once, so the order, its start event, the cattle purchase and both slaughter lots share
    // one date even if midnight passes during the inserts.
    const QDate hoje = RetornaDataHoraServidor().date();
    // Rows go in before those that name them: store 10 before material 20, family 1 before group
    // 1, and both branches before product 100.
    executa(QStringLiteral("INSERT INTO VELKO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (:A, :E, :D)"),
            {10, 1, QStringLiteral("Câmara 1")});
    executa(QStringLiteral("INSERT INTO VELKO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_ALMOXARIFADO) VALUES (:M, :D, :A)"),
            {20, QStringLiteral("Dianteiro"), 10});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.FAMILIA (ID_FAMILIA, DESCRICAO) VALUES (:F, :D)"), {1, QStringLiteral("Cortes")});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.GRUPO (ID_GRUPO, DESCRICAO, ID_FAMILIA) VALUES (:G, :D, :F)"),
            {1, QStringLiteral("Traseiro"), 1});
    executa(QStringLiteral("INSERT INTO VELKO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                           "ID_GRUPO, CODIGO_MATERIAL, TIPO_PECA) VALUES (:S, :C, :D, :U, :G, :M, :T)"),
            {100, QStringLiteral("P100"), QStringLiteral("Picanha"), QStringLiteral("KG"), 1, 20, QStringLiteral("PIC")});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, CODIGO_FABRICA, "
                           "TIPO_PROCESSO) VALUES (:L, :E, :D, :F, :T)"),
            {5, 1, QStringLiteral("Desossa"), QStringLiteral("7"), QStringLiteral("D")});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, IMPRIME_EMPRESA) "
                           "VALUES (:E, :F, :I)"),
            {1, QVariant(QMetaType(QMetaType::QString)), 0});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, NUMERO_LOTE, CODIGO_EMPRESA) VALUES (:P, :N, :E)"),
            {3, 44, 1});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_PROGRAMADA, SITUACAO) "
                           "VALUES (:T, :E, :D, :S)"),
            {60, 1, hoje, QStringLiteral("A")});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, SITUACAO, "
                           "QUANTIDADE_PRODUZIR, QUANTIDADE_PRODUZIDA, TOLERANCIA) VALUES (:I, :T, :S, :A, :Q, :P, :O)"),
            {61, 60, 100, QStringLiteral("A"), 100, 0, 0});
    // Stamped at 00:00, so the event is not later than any moment of that day.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, "
                           "DATA_HORA, EVENTO) VALUES (:H, :T, :D, :E)"),
            {1, 60, QDateTime(hoje, QTime(0, 0)), QStringLiteral("I")});
    executa(QStringLiteral("INSERT INTO VELKO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (:E, :N)"), {900, QStringLiteral("Pecuarista")});
    executa(QStringLiteral("INSERT INTO VELKO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_ENTIDADE_PROPRIETARIO, "
                           "DATA_ABATE) VALUES (:O, :E, :P, :D)"),
            {700, 1, 900, hoje});
    for (int lote : {801, 802})
        executa(QStringLiteral("INSERT INTO VELKO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, ID_ORDEM_COMPRA_GADO, DATA) "
                               "VALUES (:L, :E, :O, :D)"),
                {lote, 1, 700, hoje});
}

// The weights agree with each other: 15 net plus 0.5 tare gives 15.5 gross. A test that alters one
// of them breaks that sum unless it alters another too.
labels::TEtiqueta CaixaDb::etiquetaValida() const
{
    const QDateTime agora = RetornaDataHoraServidor();
    labels::TEtiqueta e;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.validaTesteira = true;
    e.origemProcessoLinha = QStringLiteral("D");
    e.idTabelaPcp = 60.0;
    e.idItemTabelaPcp = 61.0;
    e.numeroLote = 44;
    e.idParametroLote = 3;
    e.sequencialProduto = 100;
    e.codigoProduto = QStringLiteral("P100");
    e.unidadeMedidaProduto = QStringLiteral("KG");
    e.qtdPC = 10;
    e.tara = 0.5;
    e.pesoLiquido = 15;
    e.pesoBruto = 15.5;
    e.dataProducao = agora;
    e.dataImpressa = agora;
    e.dataValidade = agora.addDays(30);
    e.idLinhaProducao = 5;
    e.codigoEmpresa = 1;
    e.nomeTerminal = QStringLiteral("DESOSSA-01");
    return e;
}

// No row gives an invalid variant, which the caller can tell apart with isValid.
QVariant CaixaDb::valor(const QString &sql, const QVariantList &valores) const
{
    db::Query q;
    q.setSql(sql);
    ligaEmOrdem(q, valores);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

// tabela and condicao become part of the SQL text, while valores are bound: on a fresh database,
// VELKO_PEC.LOTE_ABATE with the condition ID_LOTE_ABATE = :L and the value 801 gives 1.
int CaixaDb::conta(const QString &tabela, const QString &condicao, const QVariantList &valores) const
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, condicao), valores).toInt();
}

// PostgreSQL is set by one statement. On SQLite, values are drawn and dropped until one reaches
// ultimo: with 3 drawn last and ultimo 7, the loop takes 4, 5, 6 and 7, and the next is 8. The
// sequence must stand below ultimo beforehand, and a wide gap costs one call per step.
void CaixaDb::defineSequencia(const QString &sequencia, qint64 ultimo)
{
    if (m_engine == db::Engine::PostgreSQL) {
        db::Query q;
        q.setSql(suite::setSequenceStatement(m_engine, sequencia, ultimo));
        q.open();
        return;
    }
    // SQLite keeps its sequences in a file of their own that sessions do not
    // attach: the sequence is advanced the way the module reads it.
    while (ProximoSequencial(sequencia) < double(ultimo)) {
    }
}

} // namespace testing_support
