/*
 * Reads one tracked reception item with a single grouped statement and works out how much of its
 * received weight production has not used yet. The statement adds up the item's lots in two
 * separate sums and subtracts one from the other, and the function then copies the ids, the
 * reception date, the weights and the unit into the result. It only reads, and it keeps nothing
 * between calls.
 */
#include "TRastreioOrigem.h"

#include "db/Query.h"

namespace labels {

TRastreioOrigem BuscaRastreioOrigem(double idRastreioOrigem, const QString &alias)
{
    // Lots with a reception item are what was received; lots of a production
    // order that are no return of goods are what production already used.
    db::Query q(alias);
    // Example: lots of 600 and 400 with a reception item and one of 250 with only a production
    // table give Recepcionado 1000, Produzido 250 and Saldo 750. A lot with a reception item
    // counts as received even if it also has a production table, and a lot that meets neither
    // condition counts in neither sum. The left join keeps an item that has no lots yet, whose
    // sums the COALESCE turns into 0.
    q.setSql(QStringList{
        QStringLiteral(" SELECT /*PRG #8214*/ x.*, "),
        QStringLiteral("        x.Recepcionado - x.Produzido Saldo "),
        QStringLiteral("   FROM (SELECT r.id_recepcao_produto id_ordemRecebimento, "),
        QStringLiteral("                ri.id_recepcao_item_rastreado, "),
        QStringLiteral("                r.data_recepcao, "),
        QStringLiteral("                p.codigo_produto, "),
        QStringLiteral("                SUBSTR(p.descricao, 1, 40) descricao_produto, "),
        QStringLiteral("                ri.codigo_sif sif, "),
        QStringLiteral("                COALESCE(ri.tipo_documento, r.tipo_documento) tipo_documento, "),
        QStringLiteral("                COALESCE(ri.numero_documento, r.numero_documento, r.numero_certificado) numero_documento, "),
        QStringLiteral("                ri.data_producao, "),
        QStringLiteral("                ri.data_validade, "),
        QStringLiteral("                ri.lote, "),
        QStringLiteral("                p.codigo_unidade_medida, "),
        QStringLiteral("                COALESCE(SUM(CASE WHEN l.id_item_recepcao_produto IS NOT NULL THEN l.peso END), 0) Recepcionado, "),
        QStringLiteral("                COALESCE(SUM(CASE WHEN l.id_item_recepcao_produto IS NULL "),
        QStringLiteral("                                   AND l.id_tabela_pcp IS NOT NULL "),
        QStringLiteral("                                   AND l.id_item_lote_devolucao IS NULL THEN l.peso END), 0) Produzido "),
        QStringLiteral("           FROM velko_pcp.recepcao_item_rastreado ri "),
        QStringLiteral("           JOIN velko_ven.recepcao_produto r ON r.id_recepcao_produto = ri.id_recepcao_produto "),
        QStringLiteral("           JOIN velko_ven.produto p ON p.sequencial_produto = ri.sequencial_produto "),
        QStringLiteral("           LEFT JOIN velko_pcp.lote_entrada l ON l.id_rastreio_origem = ri.id_recepcao_item_rastreado "),
        QStringLiteral("          WHERE ri.id_recepcao_item_rastreado = :id_recepcao_item_rastreado "),
        QStringLiteral("            AND COALESCE(ri.ignorar_recepcao, 0) = 0 "),
        QStringLiteral("          GROUP BY r.id_recepcao_produto, ri.id_recepcao_item_rastreado, r.data_recepcao, "),
        QStringLiteral("                   p.codigo_produto, p.descricao, ri.codigo_sif, ri.tipo_documento, r.tipo_documento, "),
        QStringLiteral("                   ri.numero_documento, r.numero_documento, r.numero_certificado, ri.data_producao, "),
        QStringLiteral("                   ri.data_validade, ri.lote, p.codigo_unidade_medida) x ")});
    q.paramByName(QStringLiteral("id_recepcao_item_rastreado")).setFloat(idRastreioOrigem);
    q.open();
    TRastreioOrigem r;
    // No row means that the id is unknown or that the item is flagged with ignorar_recepcao. The
    // caller then gets the result as default-constructed, with no error raised.
    if (q.isEmpty())
        return r;
    r.idOrdemRecebimento = q.fieldByName(QStringLiteral("id_ordemRecebimento")).asFloat();
    r.idRastreioOrigem = q.fieldByName(QStringLiteral("id_recepcao_item_rastreado")).asFloat();
    r.dataRecebimento = q.fieldByName(QStringLiteral("data_recepcao")).asDateTime();
    r.pesoRecepcionado = q.fieldByName(QStringLiteral("Recepcionado")).asFloat();
    r.pesoProduzido = q.fieldByName(QStringLiteral("Produzido")).asFloat();
    // The balance is not held at zero: if 1100 were produced out of 1000 received, it would be
    // -100.
    r.saldoProduzir = q.fieldByName(QStringLiteral("Saldo")).asFloat();
    r.unidadeMedida = q.fieldByName(QStringLiteral("codigo_unidade_medida")).asString();
    return r;
}

} // namespace labels
