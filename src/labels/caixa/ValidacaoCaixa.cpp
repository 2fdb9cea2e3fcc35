// The box-label checks; see ValidacaoCaixa.h.
#include "ValidacaoCaixa.h"

#include "ConsultasValidacao.h"
#include "TRastreioOrigem.h"

#include "db/Database.h"
#include "db/Query.h"
#include "labels/ErroEtiqueta.h"
#include "labels/ParametroFlutuante.h"
#include "labels/TEtiqueta.h"
#include "shell/FormatoData.h"
#include "shell/FormatoNumero.h"
#include "shell/U_Global_Library.h"

namespace labels {

namespace {

QString numero(double v)
{
    return shell::FloatToStr(v);
}

QString numero(const QVariant &v)
{
    // A null id becomes empty text, so a message built from it shows a gap instead of a misleading
    // 0.
    return v.isNull() ? QString() : shell::FloatToStr(v.toDouble());
}

QString data(const QDateTime &v)
{
    return v.date().toString(shell::kFormatoDataCurta);
}

// A lookup whose failure counts as "not found".
QVariant consultaOuNulo(const QString &tabela, const QString &campo, const QString &chave, const QVariant &valor)
{
    // Callers test the result with isNull(), so a missing row and a failed query end in the same
    // refusal.
    try {
        return RetornaValorCampo(tabela, campo, chave, QString(), valor);
    } catch (const std::exception &) {
        return QVariant();
    }
}

// The production order's state as the production control keeps it.
QString situacaoOrdem(const QString &alias, const QVariant &idTabelaPcp)
{
    db::Query q(alias);
    // The dialect builds the routine call, which keeps the statement independent of the database
    // in use; the state is cut to its first 30 characters.
    q.setSql(QStringLiteral("SELECT /*PRG #8214*/ substr(%1,1,30) situacao FROM dual")
                 .arg(q.database().dialect().routine(QStringLiteral("velko_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp"),
                                                     QStringLiteral(":id_tabela_pcp"))));
    flutuante(q.paramByName(QStringLiteral("id_tabela_pcp")), idTabelaPcp);
    q.open();
    return q.fieldByName(QStringLiteral("situacao")).asString();
}

} // namespace

// The label is held by const reference: valida() reads its values at the time of the call, and the
// label must outlive this object.
ValidacaoCaixa::ValidacaoCaixa(const TEtiqueta &etiqueta, const QString &alias, AvisoEtiqueta aviso)
    : m_etiqueta(etiqueta), m_alias(alias), m_aviso(std::move(aviso))
{
}

// Records the refusal and shows its message, but does not stop the caller. A check that must end
// here returns right after it, which is why callers write "return falha(...)" in void methods.
void ValidacaoCaixa::falha(const QString &texto, int tamanhoFonte)
{
    m_valida = false;
    m_aviso(texto, tamanhoFonte);
}

// Runs the checks in a fixed order and returns the combined verdict. Nearly all of them are
// guarded by m_valida, so the first refusal silences the later ones and the user normally sees one
// message. The flag is reset at the start, so the object can be used again after a refusal.
bool ValidacaoCaixa::valida()
{
    const TEtiqueta &e = m_etiqueta;
    // The server's clock is read once, so the production date and the expiry date are judged
    // against the same moment, whatever the station's own clock says.
    const QDateTime agora = RetornaDataHoraServidor();
    m_valida = true;

    if (e.validaPcPrdRastreabilidade)
        validaRastreabilidade();

    // A line of origin "T" is checked for its factory code instead of order, lot and product. On
    // other lines the order checks are skipped for operations "RE" and "RP".
    if (e.origemProcessoLinha == QLatin1String("T")) {
        if (m_valida && e.imprimeCodigoFabricaCodBar && e.codigoFabricaCodBar.isEmpty())
            falha(QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! "
                                 "Linha código => ") +
                      numero(e.idLinhaProducao),
                  20);
    } else if (e.operacaoProcessoTela != QLatin1String("RE") && e.operacaoProcessoTela != QLatin1String("RP")) {
        validaOrdemLoteProduto();
    }

    if (m_valida && e.validarDataValidade)
        validaDataProducao(agora);

    // The comparison includes the time of day, not just the calendar date.
    if (m_valida && e.dataValidade < agora)
        falha(QStringLiteral("Data de Validade(") + data(e.dataValidade) + QStringLiteral(") inválida!!"), 20);

    // The boning checks need both the yield option and a line of origin "D". With them, operation
    // "RE" is spared the started-order check, and the yield check applies when producao is 1.
    const bool desossa = e.utilizaRendimento && e.origemProcessoLinha == QLatin1String("D");
    if (m_valida && desossa && e.operacaoProcessoTela != QLatin1String("RE"))
        validaOrdemIniciada();
    if (m_valida && desossa && e.producao == 1)
        validaRendimento();
    if (m_valida && !e.idRastreioOrigem.isNull())
        validaSaldoRastreio();
    if (m_valida && e.etiquetaRetornoMateriaPrima)
        validaOrdemIniciada();
    // A return needs boning weight not yet returned, whatever failed before.
    if (e.etiquetaRetornoMateriaPrima)
        validaSaldoRetorno();
    return m_valida;
}

// Traced raw material: no more pieces than the raw material allows.
void ValidacaoCaixa::validaRastreabilidade()
{
    const TEtiqueta &e = m_etiqueta;
    try {
        // Without a result the remainder counts as 0, so a label with a positive quantity is
        // refused.
        const double restante = quantidadePcRestante(m_alias, e.codigoProduto, e.idItemTabelaPcp).value_or(0);
        auto excedeu = [&](double informada) {
            falha(QStringLiteral("Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada (") + numero(informada) +
                      QStringLiteral(") ultrapassou a quantidade restante possível(") + numero(restante) +
                      QStringLiteral(") em Relação a Matéria Prima que Entrou na Produção!"),
                  18);
        };
        // A return label is measured first by its number of labels, then, if that fits, by its
        // pieces like other labels. With 10 remaining, 10 pieces pass and 11 are refused.
        if (e.etiquetaRetornoMateriaPrima && restante < e.qtdEtiquetas)
            excedeu(e.qtdEtiquetas);
        else if (restante < e.qtdPC)
            excedeu(e.qtdPC);
    } catch (const std::exception &) {
        // When the remainder cannot be read the label is refused, here without a message. The
        // production-date, started-order and yield checks do the opposite and leave the verdict as
        // it was.
        m_valida = false;
    }
}

// Production date: no later than the stores' days ahead allow.
void ValidacaoCaixa::validaDataProducao(const QDateTime &agora)
{
    const TEtiqueta &e = m_etiqueta;
    try {
        db::Query q(m_alias);
        // The limit is found through the product's store and that store's company. A null
        // parameter counts as 0 days, so nothing later than today is accepted; when the joins find
        // no row, no limit applies.
        q.setSql(QStringLiteral("SELECT /*PRG #8214*/ COALESCE(dias_futuros_estoque,0) dias_futuros_estoque   FROM "
                                "velko_ven.produto pr,        velko_mat.almoxarifado a,        velko_mat.parametro_materiais p  "
                                "WHERE p.codigo_empresa      = a.codigo_empresa    AND a.codigo_almoxarifado = "
                                "pr.codigo_almoxarifado    AND pr.codigo_produto     = :codigo_produto"));
        q.paramByName(QStringLiteral("codigo_produto")).setString(e.codigoProduto);
        q.open();
        if (!q.isEmpty()) {
            // Only dates are compared, without the time. If today is 10 March and the parameter is
            // 2, the latest accepted date is 12 March and 13 March is refused.
            const QDate maior = agora.date().addDays(q.fieldByName(QStringLiteral("dias_futuros_estoque")).asInteger());
            if (e.dataProducao.date() > maior)
                falha(QStringLiteral("Data de Produção(") + data(e.dataProducao) + QStringLiteral(") inválida!!") +
                          QStringLiteral("\rA maior data possível setada nos parâmetros de Materiais (parâmetro "
                                         "\"Dias Futuro Estoque\") é ") +
                          maior.toString(shell::kFormatoDataCurta) + QStringLiteral(".") +
                          QStringLiteral("\rAltere o parâmetro ou modifique a data de produção na Ordem de Produção."),
                      20);
        }
    } catch (const std::exception &) {
    }
}

// Used for boning lines and for raw-material returns. The state must match the text "Iniciada"
// exactly, so a change of wording in the database routine would refuse these labels. If the query
// fails, the verdict stays as it was.
void ValidacaoCaixa::validaOrdemIniciada()
{
    try {
        if (situacaoOrdem(m_alias, m_etiqueta.idTabelaPcp) != QLatin1String("Iniciada"))
            falha(QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!"), 25);
    } catch (const std::exception &) {
    }
}

// Yield: the product needs its raw material parametrised.
void ValidacaoCaixa::validaRendimento()
{
    const TEtiqueta &e = m_etiqueta;
    try {
        db::Query q(m_alias);
        // Follows the product to its group, family, the family's raw materials, their material and
        // the product of that material. One complete chain is enough; a missing link anywhere
        // gives no row and refuses the label.
        q.setSql(QStringLiteral("SELECT /*PRG #8214*/ 1   FROM velko_ven.produto p,        velko_pcp.grupo g,        "
                                "velko_pcp.familia f,        velko_pcp.familia_materia_prima mp,        velko_mat.material m,  "
                                "      velko_ven.produto pmp  WHERE p.sequencial_produto = :sequencial_produto    AND "
                                "p.id_grupo           = g.id_grupo    AND g.id_familia         = f.id_familia    AND "
                                "f.id_familia         = mp.id_familia    AND mp.codigo_material   = m.codigo_material    AND "
                                "m.codigo_material    = pmp.codigo_material"));
        q.paramByName(QStringLiteral("sequencial_produto")).setFloat(e.sequencialProduto);
        q.open();
        if (q.isEmpty())
            falha(QStringLiteral("Rendimento ativado!!!\rProduto ") + e.codigoProduto.trimmed() +
                      QStringLiteral(" não possui \"parâmetro de rendimento\" cadastrado.") +
                      QStringLiteral("\rProcesso abortado!"),
                  25);
    } catch (const std::exception &) {
    }
}

// Traced reception: its balance must cover the label's weight.
void ValidacaoCaixa::validaSaldoRastreio()
{
    const TEtiqueta &e = m_etiqueta;
    // There is no catch here, so an error of the data layer leaves valida() and reaches its caller
    // instead of becoming a refusal.
    const TRastreioOrigem r = BuscaRastreioOrigem(e.idRastreioOrigem.toDouble(), m_alias);
    // Only units of kilograms are compared, and an unknown item passes because its unit comes back
    // empty. With 1000 received and 980 produced the balance is 20: a label of 20 kg passes and
    // one of 25 kg is refused.
    if (r.unidadeMedida.toUpper() == QLatin1String("KG") && r.saldoProduzir < pesoDaEtiqueta())
        falha(QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: ") +
                  shell::FormatFloat(QStringLiteral("#####0.00"), r.pesoRecepcionado) +
                  QStringLiteral(" Kg, Quantidade Produzida ") +
                  shell::FormatFloat(QStringLiteral("#####0.00"), r.pesoProduzido) +
                  QStringLiteral(" Kg. Ordem de Recebimento ") + numero(r.idOrdemRecebimento) + QStringLiteral(" de ") +
                  data(r.dataRecebimento) + QStringLiteral(" ID. Rastreio: ") + numero(e.idRastreioOrigem),
              18);
}

void ValidacaoCaixa::validaSaldoRetorno()
{
    const TEtiqueta &e = m_etiqueta;
    try {
        // An absent balance, like a failed query, does not block the return. With a balance of 10
        // and a return of 12.5 the difference is -2.5, so the label is refused and the message
        // names the missing 2.5 kg.
        const std::optional<double> saldo = saldoRetorno(m_alias, e.idTabelaPcp, e.sequencialProduto);
        if (saldo && *saldo - e.pesoRetornoMateriaPrima < 0)
            falha(QStringLiteral("Atenção! Não há saldo para realizar o Retorno de Estoque. Para esta operação é "
                                 "necessário que exista ao menos ") +
                      shell::FormatFloat(QStringLiteral("#,##0.000"), e.pesoRetornoMateriaPrima - *saldo) +
                      QStringLiteral("Kg lançados na Entrada da Produção !"),
                  25);
    } catch (const std::exception &) {
    }
}

// Checks go from cheap to dependent: required fields first, then tare, weight and piece limits,
// then the item's state in the database, the generic order, the language and the weight range.
// Each refusal returns at once, so at most one message comes from here.
void ValidacaoCaixa::validaOrdemLoteProduto()
{
    const TEtiqueta &e = m_etiqueta;
    // The traceability check may already have refused the label; going on would show a second
    // message and could close an order item for a label that will not be printed.
    if (!m_valida)
        return;
    // The lookup asks for the key itself, so a non-null result simply proves that the order
    // exists. The lot below is tested in the same way.
    const QVariant ordem = consultaOuNulo(QStringLiteral("VELKO_PCP.TABELA_PCP"), QStringLiteral("ID_TABELA_PCP"),
                                          QStringLiteral("ID_TABELA_PCP"), e.idTabelaPcp);
    const QVariant lote = consultaOuNulo(QStringLiteral("VELKO_PCP.PARAMETRO_LOTE"), QStringLiteral("Numero_Lote"),
                                         QStringLiteral("Numero_Lote"), QVariant(e.numeroLote));
    if (ordem.isNull())
        return falha(QStringLiteral("Ordem de Produção não informada!\rÉ necessário Informar!"), 24);
    if (lote.isNull())
        return falha(QStringLiteral("Informe o Lote!"), 35);
    if (e.codigoProduto.trimmed().isEmpty())
        return falha(QStringLiteral("Informe o Produto!"), 35);
    if (e.qtdPC == 0)
        return falha(QStringLiteral("Informe a Quantidade de Peças!"), 35);
    if (e.validaTara && e.tara < 0)
        return falha(QStringLiteral("Tara inválida, não pode ser negativa!"), 30);
    if (e.validaPeso && e.pesoLiquido == 0)
        return falha(QStringLiteral("Peso inválido!\rPeso 0(zerado)!"), 30);
    // The limits themselves are allowed: with a minimum of 5 and a maximum of 10, boxes of 5 and
    // 10 pieces pass, while 4 and 11 are refused.
    if (e.validaQtdMinima && e.qtdPC < e.qtdPcMinima)
        return falha(QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!\r( Mínimo: ") +
                         numero(e.qtdPcMinima) + QStringLiteral(" )"),
                     20);
    if (e.validaQtdMaxima && e.qtdPC > e.qtdPcMaxima)
        return falha(QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: ") +
                         numero(e.qtdPcMaxima) + QStringLiteral(" )"),
                     20);

    validaSituacaoItem();
    if (!m_valida)
        return;
    // This step can write to the database, since it may close the item, so it comes after the
    // field and item-state checks have passed.
    if (e.OrdemProducaoGenerica) {
        concluiOrdemGenerica();
        if (!m_valida)
            return;
    }
    if (e.validaIdiomaProduto) {
        validaIdioma();
        if (!m_valida)
            return;
    }

    // Both ends of the range are accepted: between 10 and 12 kg, a weight of 12.000 passes and
    // 12.001 does not.
    if (e.validaPesoMinimoMaximo && (e.pesoLiquido > e.pesoMaximo || e.pesoLiquido < e.pesoMinimo))
        return falha(QStringLiteral("Peso inválido!\rDeve estar entre ") +
                         shell::FormatFloat(QStringLiteral("0.000 Kg"), e.pesoMinimo) + QStringLiteral(" e ") +
                         shell::FormatFloat(QStringLiteral("0.000 Kg"), e.pesoMaximo),
                     23);
}

// The order item must be open and without manual production.
void ValidacaoCaixa::validaSituacaoItem()
{
    const TEtiqueta &e = m_etiqueta;
    try {
        db::Query q(m_alias);
        q.setSql(QStringList{QStringLiteral(" SELECT /*PRG #8214*/ i.situacao ,                               "),
                             QStringLiteral("        i.quantidade_produzida                                   "),
                             QStringLiteral("   FROM velko_pcp.item_tabela_pcp i,                             "),
                             QStringLiteral("        velko_ven.produto p                                      "),
                             QStringLiteral("  WHERE i.sequencial_produto = p.sequencial_produto              "),
                             QStringLiteral("    AND i.id_item_tabela_pcp = :id_item_tabela_pcp               "),
                             QStringLiteral("    AND p.codigo_produto     = :codigo_produto                   ")});
        flutuante(q.paramByName(QStringLiteral("id_item_tabela_pcp")), e.idItemTabelaPcp);
        q.paramByName(QStringLiteral("codigo_produto")).setString(e.codigoProduto);
        q.open();
        // No matching row reads as an empty state with nothing produced, so an item that is not
        // found passes this check.
        const QString situacao = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("situacao")).asString();
        const double produzida = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("quantidade_produzida")).asFloat();
        if (situacao == QLatin1String("P"))
            return falha(QStringLiteral("Item em Pausa!"), 35);
        if (situacao == QLatin1String("C"))
            return falha(QStringLiteral("Item já concluído!"), 35);
        // A quantity recorded on the item itself counts as manual production, and it excludes
        // producing the same item by labels.
        if (produzida > 0)
            return falha(QStringLiteral("Operação não permitida! Já existe lançamento de produção manual para este produto ") +
                             e.codigoProduto + QStringLiteral(" e OP ") + numero(e.idTabelaPcp) + QStringLiteral(" !"),
                         18);
    } catch (const std::exception &erro) {
        // Unlike the language check, which gives its own fixed message, a failure here refuses the
        // label with the database error's text.
        return falha(textoDoErro(erro), 12);
    }
}

// A generic order closes its item once the planned quantity (with its
// tolerance) is reached; only a return label may not go beyond it.
void ValidacaoCaixa::concluiOrdemGenerica()
{
    const TEtiqueta &e = m_etiqueta;
    try {
        db::Query q(m_alias);
        // Sums the weight and counts the input lots already recorded for this item. The target
        // includes the tolerance as a percentage: 1000 planned with a tolerance of 5 gives 1050.
        // An item without input lots yields no row because of the joins, so nothing is compared or
        // closed.
        q.setSql(QStringList{
            QStringLiteral(" SELECT /*PRG #8214*/ COUNT(1) quantidade, "), QStringLiteral("        SUM(l.peso) peso, "),
            QStringLiteral("        i.situacao, "),
            QStringLiteral("        i.quantidade_produzir + ((i.quantidade_produzir * COALESCE(i.tolerancia,0))/100) quantidade_produzir "),
            QStringLiteral("   FROM velko_ven.produto p, "), QStringLiteral("        velko_pcp.lote_entrada l, "),
            QStringLiteral("        velko_pcp.item_tabela_pcp i "),
            QStringLiteral("  WHERE l.id_tabela_pcp      = i.id_tabela_pcp "),
            QStringLiteral("    AND p.sequencial_produto = l.sequencial_produto "),
            QStringLiteral("    AND p.sequencial_produto = i.sequencial_produto "),
            QStringLiteral("    AND l.id_tabela_pcp      = :id_tabela_pcp "),
            QStringLiteral("    AND p.codigo_produto     = :codigo_produto "),
            QStringLiteral("    AND l.id_item_tabela_pcp = :id_item_tabela_pcp "),
            QStringLiteral("    AND i.id_item_tabela_pcp = :id_item_tabela_pcp "), QStringLiteral(" GROUP BY i.situacao, "),
            QStringLiteral("          i.quantidade_produzir, "), QStringLiteral("          i.tolerancia ")});
        flutuante(q.paramByName(QStringLiteral("id_tabela_pcp")), e.idTabelaPcp);
        q.paramByName(QStringLiteral("codigo_produto")).setString(e.codigoProduto);
        flutuante(q.paramByName(QStringLiteral("id_item_tabela_pcp")), e.idItemTabelaPcp);
        q.open();
        if (!q.isEmpty() && q.fieldByName(QStringLiteral("situacao")).asString() == QLatin1String("A")) {
            // The current label is not recorded yet, so its share is added here. Products of unit
            // "U" count lots, adding 1 or, for a return, the number of labels; other units add up
            // weight.
            const double total =
                e.unidadeMedidaProduto != QLatin1String("U")
                    ? q.fieldByName(QStringLiteral("peso")).asFloat() + pesoDaEtiqueta()
                    : q.fieldByName(QStringLiteral("quantidade")).asFloat() + (e.etiquetaRetornoMateriaPrima ? e.qtdEtiquetas : 1);
            // The total has to exceed the target. With a target of 1050 and 1040 recorded, a label
            // of 10 kg leaves the item open, while one of 15 kg gives 1055 and closes it.
            if (total > q.fieldByName(QStringLiteral("quantidade_produzir")).asFloat()) {
                db::Query conclui(m_alias);
                conclui.setSql(QStringList{QStringLiteral(" update /*PRG #8214*/ velko_pcp.item_tabela_pcp "),
                                           QStringLiteral("    set situacao = 'C' "),
                                           QStringLiteral("  where id_item_tabela_pcp = :id_item_tabela_pcp "),
                                           QStringLiteral("    and sequencial_produto = :sequencial_produto ")});
                flutuante(conclui.paramByName(QStringLiteral("id_item_tabela_pcp")), e.idItemTabelaPcp);
                conclui.paramByName(QStringLiteral("sequencial_produto")).setFloat(e.sequencialProduto);
                // The state "C" written here is what validaSituacaoItem refuses for later labels.
                // The label that crosses the target still passes unless it is a return.
                conclui.execSql();
                if (e.etiquetaRetornoMateriaPrima)
                    return falha(QStringLiteral("Peso do retorno Matéria-Prima, ultrapassou o item programado na OP!"), 35);
            }
        }
    } catch (const std::exception &) {
    }
}

void ValidacaoCaixa::validaIdioma()
{
    const TEtiqueta &e = m_etiqueta;
    // The language is bound like the product, never written into the statement.
    QVariant descricao;
    // Three cases leave descricao null and so refuse the label: no row for this product and
    // language, a row with a null description, and a failed query.
    try {
        db::Query q(m_alias);
        q.setSql(QStringList{QStringLiteral("SELECT DESCRICAO FROM VELKO_VEN.PRODUTO_PCP WHERE SEQUENCIAL_PRODUTO = :1"),
                             QStringLiteral("AND (ID_IDIOMA = :idioma)")});
        q.paramByName(QStringLiteral("1")).setFloat(e.sequencialProduto);
        flutuante(q.paramByName(QStringLiteral("idioma")), e.idIdioma);
        q.open();
        if (!q.isEmpty())
            descricao = q.field(0).value();
    } catch (const std::exception &) {
    }
    if (descricao.isNull())
        return falha(QStringLiteral("Idioma não cadastrado para o produto selecionado!"), 20);
}

// Gives the weight that counts against a balance: the returned weight for a raw-material return,
// the net weight otherwise. The traced balance and the generic order both use it, so they judge
// the label by the same figure.
double ValidacaoCaixa::pesoDaEtiqueta() const
{
    return m_etiqueta.etiquetaRetornoMateriaPrima ? m_etiqueta.pesoRetornoMateriaPrima : m_etiqueta.pesoLiquido;
}

} // namespace labels
