/*
 * Composes the SQL of two traceability reports as text; nothing is run here, and the caller binds
 * the named parameters. Both texts have the same shape: an inner query crosses the lot's carcasses
 * with a two-row table of halves, and an outer one narrows the result to one carcass. The
 * classification report also narrows it to one half, while the weight report returns both in
 * order. The numbered place markers are filled with the shared fragments before the text is
 * returned.
 */
#include "RelatoriosRastreabilidade.h"

namespace station {

namespace relatorios {

namespace {

// Keys and sequence numbers as whole-number text, whatever the column's numeric type.
const char *const kInteiro = "CAST(CAST(%1 AS BIGINT) AS VARCHAR(20))";

// Going through BIGINT drops the decimals: a key held as 45.00 becomes '45'. Text made straight
// from the column could carry the point and zeros into the lot codes and upset the length that the
// label code's padding counts.
QString inteiro(const char *coluna) { return QString::fromLatin1(kInteiro).arg(QLatin1String(coluna)); }

// Weights and the market destination are decimals on every engine (the
// literals and "+ 0.0"), so the service receives them as decimal text.

// Both halves of a carcass: every carcass row is reported once per half.
const char *const kBandas = "(SELECT 1 AS banda FROM DUAL UNION ALL SELECT 2 FROM DUAL) banda";

} // namespace

// Parameters to bind: :banda (1 or 2), :dif (1 for the DIF terminal), :id_registro_abate, and the
// lot under two names, :id_lote_abate_1 and :id_lote_abate_2, which must hold the same key. No row
// comes back for a carcass not yet classified, or for a lot without pen rows, since the lot is
// joined to its pens. With :dif = 1 the weight goes as -1.0 whatever was weighed; otherwise it is
// null when the carcass has no weighing row.
QString textoEnviaClassificacaoAbate()
{
    // Used twice in the label code, for the digits and for their length. Key 12345 has length 5,
    // so 13 characters are taken from position 6 of the zeros and digits joined, giving
    // 'R0000000012345'.
    const QString id = inteiro("r.id_registro_abate");
    // The pens are summed inside the lot subquery so that a lot with several pens does not repeat
    // its carcasses. The final sequence is the lot's lowest classified sequence plus its heads
    // less one: from 41 with 20 heads, 60. Half 2 takes the first half's market destination when
    // it has none of its own. In the gender, 'F' is tested before the species text, so a female is
    // 'F' whatever the description. Order 812 with lot sequence 3 gives the lot code '812-3'.
    return QStringLiteral(
               "select t.* from (\n"
               "  select r.id_qualidade as id_acabamento,\n"
               "         r.id_tipificacao_carcaca as id_conformacao,\n"
               "         case when exists (select 1 from velko_pec.registro_abate_ocorrencia o\n"
               "                            where o.id_registro_abate = r.id_registro_abate\n"
               "                              and case when o.banda in ('A', 'AB') then 1 else 2 end = banda.banda)\n"
               "              then 1 else 0 end as id_contusao,\n"
               "         r.data_abate,\n"
               "         r.id_tipificacao as id_destino_abate,\n"
               "         case when :banda = 1 then r.procedencia_classfinal\n"
               "              else coalesce(r.procedencia_classfinal_b, r.procedencia_classfinal) end + 0.0\n"
               "           as id_destino_mercado,\n"
               "         case when r.sexo = 'F' then 'F'\n"
               "              when upper(e.descricao) like '%INT%' then 'MI'\n"
               "              else 'MC' end as st_genero_animal,\n"
               "         coalesce(pr.cnpj_propriedade, fornecedor.cpf_cnpj) as st_forn_cpf_cnpj,\n"
               "         lote.sequencia as id_escala_abate,\n"
               "         oc.codigo_empresa as id_empresa_abate,\n"
               "         coalesce(pr.inscricao_produtor, fornecedor.rg_inscricao) as st_forn_ie,\n"
               "         0 as id_status_integracao,\n"
               "         banda.banda as nr_banda,\n"
               "         r.id_idade as id_maturidade,\n"
               "         %1 || '-' || %2 as nr_lote_abate,\n"
               "         r.id_raca,\n"
               "         r.sequencia_abate as nr_sequencial,\n"
               "         (select min(p.sequencia_abate) from velko_pec.registro_abate p\n"
               "           where p.id_lote_abate = r.id_lote_abate and p.classificado = 1)\n"
               "           + lote.quantidade_cabecas - 1 as nr_sequencial_final,\n"
               "         r.numero_brinco as st_sisbov,\n"
               "         r.tag_rfid as st_chip,\n"
               "         r.id_registro_abate,\n"
               "         r.id_lote_abate,\n"
               "         case when :dif = 1 then 'S' else 'N' end as in_dif,\n"
               "         case when :dif = 1 then -1.0\n"
               "              when banda.banda = 1 then cp.peso1\n"
               "              when banda.banda = 2 then cp.peso2\n"
               "              else 0.0 end as peso,\n"
               "         'R' || substr('0000000000000' || %3, length(%3) + 1, 13) as cod_barra_ind\n"
               "    from velko_pec.registro_abate r\n"
               "    join velko_pec.especie_gado e on e.id_especie_gado = r.id_especie\n"
               "    join (select ll.id_lote_abate, ll.id_ordem_compra_gado, ll.numero_lote, ll.sequencia,\n"
               "                 ll.id_destino_abate, sum(lc.quantidade) as quantidade_cabecas\n"
               "            from velko_pec.lote_abate ll\n"
               "            join velko_pec.lote_abate_curral lc on lc.id_lote_abate = ll.id_lote_abate\n"
               "           where ll.id_lote_abate = :id_lote_abate_1\n"
               "           group by ll.id_lote_abate, ll.id_ordem_compra_gado, ll.numero_lote, ll.sequencia,\n"
               "                    ll.id_destino_abate) lote on lote.id_lote_abate = r.id_lote_abate\n"
               "    join velko_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = lote.id_ordem_compra_gado\n"
               "    join velko_pec.propriedade_rural pr on pr.id_propriedade_rural = oc.id_propriedade_rural\n"
               "    join velko_ven.entidade fornecedor on fornecedor.id_entidade = oc.id_entidade_proprietario\n"
               "    left join velko_pec.carcaca_pesagem cp on cp.id_carcaca_pesagem = r.id_carcaca_pesagem\n"
               "   cross join %4\n"
               "   where r.id_lote_abate = :id_lote_abate_2\n"
               "     and r.classificado = 1\n"
               ") t\n"
               "where t.id_registro_abate = :id_registro_abate\n"
               "  and t.nr_banda = :banda\n"
               "order by t.nr_banda")
        .arg(inteiro("oc.id_ordem_compra_gado"), inteiro("lote.sequencia"), id, QLatin1String(kBandas));
}

// Takes :id_lote_abate, which appears twice under one name, and :id_registro_abate. Unlike the
// classification report it does not ask for a classified carcass. The weighing row is left-joined,
// so a carcass without one still gives its two halves, with null weights; a lot without pen rows
// gives nothing.
QString textoEnviaPesoResgate()
{
    // Half 1 takes peso1 and half 2 peso2 of the same weighing row. The lot code is built from the
    // same two columns as in the classification report, so both reports name a lot alike; a change
    // to one has to be made in the other.
    return QStringLiteral(
               "select t.* from (\n"
               "  select r.sequencia_abate as sequencia,\n"
               "         lote.numero_lote,\n"
               "         banda.banda as carcaca,\n"
               "         r.data_abate,\n"
               "         case when banda.banda = 1 then cp.peso1 else cp.peso2 end as peso,\n"
               "         r.id_registro_abate,\n"
               "         %1 || '-' || %2 as ID_LOTE_ECOTRACE\n"
               "    from velko_pec.registro_abate r\n"
               "    join velko_pec.especie_gado e on e.id_especie_gado = r.id_especie\n"
               "    join (select ll.id_lote_abate, ll.id_ordem_compra_gado, ll.numero_lote, ll.sequencia,\n"
               "                 sum(lc.quantidade) as quantidade_cabecas\n"
               "            from velko_pec.lote_abate ll\n"
               "            join velko_pec.lote_abate_curral lc on lc.id_lote_abate = ll.id_lote_abate\n"
               "           where ll.id_lote_abate = :id_lote_abate\n"
               "           group by ll.id_lote_abate, ll.id_ordem_compra_gado, ll.numero_lote, ll.sequencia) lote\n"
               "      on lote.id_lote_abate = r.id_lote_abate\n"
               "    join velko_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = lote.id_ordem_compra_gado\n"
               "    join velko_ven.entidade fornecedor on fornecedor.id_entidade = oc.id_entidade_proprietario\n"
               "    left join velko_pec.carcaca_pesagem cp on cp.id_carcaca_pesagem = r.id_carcaca_pesagem\n"
               "   cross join %3\n"
               "   where r.id_lote_abate = :id_lote_abate\n"
               ") t\n"
               "where t.id_registro_abate = :id_registro_abate\n"
               "order by t.carcaca")
        .arg(inteiro("oc.id_ordem_compra_gado"), inteiro("lote.sequencia"), QLatin1String(kBandas));
}

} // namespace relatorios

} // namespace station
