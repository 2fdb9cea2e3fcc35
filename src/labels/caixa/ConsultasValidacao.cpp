/*
 * Answers two questions about a production table with one read-only statement each: how many
 * pieces of a product are still left to come out, and how much weight can still be returned. Each
 * function opens its own query on the alias it is given, binds its parameters and takes one column
 * of the first row. An empty optional means that no row matched, which callers must keep apart
 * from a balance of 0. Balances may be negative, because neither statement limits them. The piece
 * count is put together from shared fragments that rely on the table aliases of the statement
 * around them.
 */
#include "ConsultasValidacao.h"

#include "labels/ParametroFlutuante.h"

#include "db/Query.h"

namespace labels {

namespace {

// The boning weighings of the item's order on boning lines whose product
// meets `produto` (a condition on PP), as the end of a count's subquery.
QStringList pesagensDesossa(const QString &produto)
{
    return {QStringLiteral("                          FROM VELKO_PEC.PESAGEM_DESOSSA PD, VELKO_PCP.ORDEM_PRODUCAO OP, "),
            QStringLiteral("                               VELKO_PCP.LINHA_PRODUCAO LP, VELKO_VEN.PRODUTO PP "),
            QStringLiteral("                         WHERE OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO "),
            QStringLiteral("                           AND LP.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO "),
            QStringLiteral("                           AND PP.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO "),
            QStringLiteral("                           AND OP.ID_TABELA_PCP = I.ID_TABELA_PCP "),
            QStringLiteral("                           AND LP.TIPO_PROCESSO = 'D' "),
            QStringLiteral("                           AND ") + produto + u')'};
}

// Carcass weighings of the order's slaughter day and company, when the order
// has a production order on a carcass line.
const QString kCarcacasDoDia = QStringLiteral(
    "                           AND OC.DATA_ABATE = T.DATA_PROGRAMADA "
    "                           AND OC.CODIGO_EMPRESA = T.CODIGO_EMPRESA "
    "                           AND EXISTS (SELECT 1 FROM VELKO_PCP.ORDEM_PRODUCAO OM, VELKO_PCP.LINHA_PRODUCAO LM "
    "                                        WHERE LM.ID_LINHA_PRODUCAO = OM.ID_LINHA_PRODUCAO "
    "                                          AND OM.ID_TABELA_PCP = I.ID_TABELA_PCP "
    "                                          AND LM.TIPO_PROCESSO = 'M') ");

} // namespace

// The statement works in three levels: the innermost gathers raw counts and sums for one item, the
// middle one converts the product's and the composition's pieces into whole entry pieces, and the
// outer one subtracts what left from what entered. The four entry counts do not overlap: a
// material either belongs to the product's family or to no family at all, and an item either has a
// sales order or has none. A product without a group still gets its row through the left join, but
// its family and group parts are then 0.
std::optional<double> quantidadePcRestante(const QString &alias, const QString &codigoProduto, const QVariant &idItemTabelaPcp)
{
    // Pieces that entered production: boning weighings of the order's boning
    // lines (raw material of the product's family, and products that are raw
    // material of no family) and carcass weighings of the order's slaughter
    // day when the order has a carcass line, by the sales order's destination
    // or, without one, once per domestic boning destination. Pieces that left:
    // the product's lots, its composition and the other products of its group,
    // each through its item's traceability factor (none: 1; zero: as it is).
    db::Query q(alias);
    // Example with factor 4 and 20 pieces entered: 10 pieces of the product give 10 / 4 = 2.5, and
    // 2.5 + 0.49999 rounds to 3, while 4 composition pieces give 1, and 1.49999 rounds to 1. So a
    // started piece counts as a whole one and an exact result stays as it is. With 2.25 from the
    // group, which is rounded to two decimals and not up, 20 - (3 + 2.25 + 1) leaves 13.75. In the
    // composition family only the largest product counts: sums of 12 and 8 contribute 12, to which
    // the group's composition is added before the division.
    q.setSql(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ ROUND(X.QUANTIDADE_PC_ENTRADA_CONV - (X.QUANTIDADE_PC_SAIDA_PRODUTO + "),
        QStringLiteral("       X.QUANTIDADE_PC_SAIDA_GRUPO + X.QUANTIDADE_PC_COMPOSICAO), 2) QUANTIDADE_PC_RESTANTE, "),
        QStringLiteral("       X.* "),
        QStringLiteral("  FROM (SELECT Y.QUANTIDADE_CABECA_ENTRADA, "),
        QStringLiteral("               Y.QUANTIDADE_CABECA_ENTRADA QUANTIDADE_PC_ENTRADA_CONV, "),
        QStringLiteral("               ROUND(CASE WHEN Y.FATOR = 0 THEN Y.SOMA_PRODUTO ELSE Y.SOMA_PRODUTO / Y.FATOR END "),
        QStringLiteral("                     + 0.49999, 0) QUANTIDADE_PC_SAIDA_PRODUTO, "),
        QStringLiteral("               ROUND(CASE WHEN Y.FATOR = 0 THEN Y.SOMA_COMPOSICAO ELSE Y.SOMA_COMPOSICAO / Y.FATOR END "),
        QStringLiteral("                     + 0.49999, 0) QUANTIDADE_PC_COMPOSICAO, "),
        QStringLiteral("               Y.QUANTIDADE_PC_SAIDA_GRUPO "),
        QStringLiteral("          FROM (SELECT COALESCE(I.FATOR_RASTREABILIDADE_DESOSSA, 1) FATOR, "),
        QStringLiteral("                       (SELECT COUNT(*) ")} +
        pesagensDesossa(QStringLiteral("PP.CODIGO_MATERIAL IN (SELECT FMP.CODIGO_MATERIAL FROM VELKO_PCP.FAMILIA_MATERIA_PRIMA FMP "
                                       "WHERE FMP.ID_FAMILIA = G.ID_FAMILIA)")) +
        QStringList{QStringLiteral("                     + (SELECT COUNT(*) ")} +
        pesagensDesossa(QStringLiteral("NOT EXISTS (SELECT 1 FROM VELKO_PCP.FAMILIA_MATERIA_PRIMA FMP "
                                       "WHERE FMP.CODIGO_MATERIAL = PP.CODIGO_MATERIAL)")) +
        QStringList{
        // -- carcass weighings by the sales order's destination
        QStringLiteral("                     + (SELECT COUNT(*) "),
        QStringLiteral("                          FROM VELKO_PEC.CARCACA_PESAGEM CP, VELKO_PEC.LOTE_ABATE LA, "),
        QStringLiteral("                               VELKO_PEC.ORDEM_COMPRA_GADO OC, VELKO_PEC.REGISTRO_ABATE RA, "),
        QStringLiteral("                               VELKO_VEN.ORDEM_VENDA OV, VELKO_PEC.DESTINO_ABATE D "),
        QStringLiteral("                         WHERE LA.ID_LOTE_ABATE = CP.ID_LOTE_ABATE "),
        QStringLiteral("                           AND OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO "),
        QStringLiteral("                           AND RA.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM "),
        QStringLiteral("                           AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA "),
        QStringLiteral("                           AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE "),
        kCarcacasDoDia,
        QStringLiteral("                           AND ((D.MODELO_RASTREABILIDADE = 'N' AND RA.RESULTADO_CLASSIFICACAO IN ('EX', 'NR')) "),
        QStringLiteral("                             OR (D.MODELO_RASTREABILIDADE IN ('S', 'B') AND RA.RESULTADO_CLASSIFICACAO = 'EX'))) "),
        // -- carcass weighings of an item without a sales order
        QStringLiteral("                     + (SELECT COUNT(*) "),
        QStringLiteral("                          FROM VELKO_PEC.CARCACA_PESAGEM CP, VELKO_PEC.LOTE_ABATE LA, "),
        QStringLiteral("                               VELKO_PEC.ORDEM_COMPRA_GADO OC, VELKO_PEC.DESTINO_ABATE D "),
        QStringLiteral("                         WHERE LA.ID_LOTE_ABATE = CP.ID_LOTE_ABATE "),
        QStringLiteral("                           AND OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO "),
        QStringLiteral("                           AND I.ID_ORDEM_VENDA IS NULL "),
        kCarcacasDoDia,
        QStringLiteral("                           AND D.MERCADO_INTERNO = 1 "),
        QStringLiteral("                           AND D.TIPO_DESTINO = 'D') QUANTIDADE_CABECA_ENTRADA, "),
        // -- the product's lots
        QStringLiteral("                       COALESCE((SELECT SUM(L.QUANTIDADE) "),
        QStringLiteral("                                   FROM VELKO_PCP.LOTE_ENTRADA L "),
        QStringLiteral("                                  WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP "),
        QStringLiteral("                                    AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO), 0) SOMA_PRODUTO, "),
        // -- composition: the largest product of the composition family, plus the group's composition
        QStringLiteral("                       COALESCE((SELECT SUM(L.QUANTIDADE) "),
        QStringLiteral("                                   FROM VELKO_PCP.LOTE_ENTRADA L, VELKO_VEN.PRODUTO PC, "),
        QStringLiteral("                                        VELKO_PCP.GRUPO GC, VELKO_PCP.FAMILIA_COMPOSICAO FC "),
        QStringLiteral("                                  WHERE PC.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                                    AND GC.ID_GRUPO = PC.ID_GRUPO "),
        QStringLiteral("                                    AND FC.ID_FAMILIA = GC.ID_FAMILIA "),
        QStringLiteral("                                    AND FC.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                                    AND L.ID_TABELA_PCP = I.ID_TABELA_PCP "),
        QStringLiteral("                                  GROUP BY L.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                                  ORDER BY 1 DESC "),
        QStringLiteral("                                  LIMIT 1), 0) "),
        QStringLiteral("                     + COALESCE((SELECT SUM(L.QUANTIDADE) "),
        QStringLiteral("                                   FROM VELKO_PCP.LOTE_ENTRADA L, VELKO_PCP.GRUPO_COMPOSICAO GRC "),
        QStringLiteral("                                  WHERE GRC.ID_GRUPO = P.ID_GRUPO "),
        QStringLiteral("                                    AND L.SEQUENCIAL_PRODUTO = GRC.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                                    AND L.ID_TABELA_PCP = I.ID_TABELA_PCP), 0) SOMA_COMPOSICAO, "),
        // -- the other products of the group, each through its own item's factor
        QStringLiteral("                       COALESCE((SELECT ROUND(SUM(CASE WHEN COALESCE(IO.FATOR_RASTREABILIDADE_DESOSSA, 1) = 0 "),
        QStringLiteral("                                                       THEN L.QUANTIDADE "),
        QStringLiteral("                                                       ELSE L.QUANTIDADE / COALESCE(IO.FATOR_RASTREABILIDADE_DESOSSA, 1) "),
        QStringLiteral("                                                   END), 2) "),
        QStringLiteral("                                   FROM VELKO_PCP.LOTE_ENTRADA L "),
        QStringLiteral("                                   JOIN VELKO_VEN.PRODUTO PO ON PO.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                                   LEFT JOIN VELKO_PCP.ITEM_TABELA_PCP IO ON IO.ID_ITEM_TABELA_PCP = L.ID_ITEM_TABELA_PCP "),
        QStringLiteral("                                  WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP "),
        QStringLiteral("                                    AND PO.ID_GRUPO = P.ID_GRUPO "),
        QStringLiteral("                                    AND PO.SEQUENCIAL_PRODUTO <> P.SEQUENCIAL_PRODUTO), 0) QUANTIDADE_PC_SAIDA_GRUPO "),
        QStringLiteral("                  FROM VELKO_PCP.ITEM_TABELA_PCP I "),
        QStringLiteral("                  JOIN VELKO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                  JOIN VELKO_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = I.ID_TABELA_PCP "),
        QStringLiteral("                  LEFT JOIN VELKO_PCP.GRUPO G ON G.ID_GRUPO = P.ID_GRUPO "),
        QStringLiteral("                 WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP "),
        QStringLiteral("                   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO) Y) X ")});
    // The id alone selects the item; the code must also be that of the item's product, so a pair
    // that does not belong together finds no row.
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setString(codigoProduto);
    flutuante(q.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")), idItemTabelaPcp);
    q.open();
    // Reached for an unknown item or a product code that differs from the item's. An item with no
    // movement at all still has a row and returns 0, since its counts and sums fall back to 0.
    if (q.isEmpty())
        return std::nullopt;
    return q.fieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).asFloat();
}

// The balance is worked out for each production order of the table, as the weight of boning
// weighings less the weight already returned, and the largest one is the result. It is not a total
// over the orders: a caller that compares a weight with it learns whether a single order can take
// that weight back.
std::optional<double> saldoRetorno(const QString &alias, const QVariant &idTabelaPcp, double sequencialProduto)
{
    db::Query q(alias);
    // Example: an order with 500 weighed in and 120 returned has a balance of 380, another with
    // 300 and nothing returned has 300; the result is 380, not 680. Weighings count only if their
    // piece type is set as a return type for this product in the parameters of the table's
    // company. The returned weight has no such filter and takes in every return booked on the
    // order. Without a matching return type the entry weight is 0, so the balance is 0 or, after
    // returns, negative.
    q.setSql(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ X.ID_ORDEM_PRODUCAO, "),
        QStringLiteral("       X.PESO_ENTRADA, "),
        QStringLiteral("       X.PESO_ENTRADA - X.PESO_RETORNADO SALDO_RETORNO "),
        QStringLiteral("  FROM (SELECT OP.ID_ORDEM_PRODUCAO, "),
        QStringLiteral("               COALESCE((SELECT SUM(PD.PESO) "),
        QStringLiteral("                           FROM VELKO_PEC.PESAGEM_DESOSSA PD, VELKO_VEN.PRODUTO PP "),
        QStringLiteral("                          WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO "),
        QStringLiteral("                            AND PP.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO "),
        QStringLiteral("                            AND PP.TIPO_PECA IN (SELECT PR.TIPO_PECA_RETORNO "),
        QStringLiteral("                                                   FROM VELKO_PCP.PARAMETROS_PRODUTO_RETORNO PR, "),
        QStringLiteral("                                                        VELKO_PCP.PARAMETROS PA "),
        QStringLiteral("                                                  WHERE PA.ID_PARAMETROS = PR.ID_PARAMETROS "),
        QStringLiteral("                                                    AND PA.CODIGO_EMPRESA = T.CODIGO_EMPRESA "),
        QStringLiteral("                                                    AND PR.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO)), 0) PESO_ENTRADA, "),
        QStringLiteral("               COALESCE((SELECT SUM(R.PESO) "),
        QStringLiteral("                           FROM VELKO_PEC.ENTRADA_DESOSSA_RETORNO R "),
        QStringLiteral("                          WHERE R.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO), 0) PESO_RETORNADO "),
        QStringLiteral("          FROM VELKO_PCP.ORDEM_PRODUCAO OP, VELKO_PCP.TABELA_PCP T "),
        QStringLiteral("         WHERE T.ID_TABELA_PCP = OP.ID_TABELA_PCP "),
        QStringLiteral("           AND OP.ID_TABELA_PCP = :ID_TABELA_PCP) X "),
        QStringLiteral(" ORDER BY SALDO_RETORNO DESC, X.ID_ORDEM_PRODUCAO ")});
    flutuante(q.paramByName(QStringLiteral("ID_TABELA_PCP")), idTabelaPcp);
    q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setFloat(sequencialProduto);
    q.open();
    // Only a table without production orders ends here; an order without weighings or returns
    // still gives a row, with a balance of 0.
    if (q.isEmpty())
        return std::nullopt;
    // The first row is the largest balance because of the descending sort, so this read depends on
    // the statement's ORDER BY.
    return q.fieldByName(QStringLiteral("SALDO_RETORNO")).asFloat();
}

} // namespace labels
