// A box label becomes stock: box number, input lot, slaughter-lot links and a
// shelf position, and their reversal when the label is not made after all.
#include "EstoqueCaixa.h"

#include "labels/ParametroFlutuante.h"
#include "labels/TLoteAbate.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "shell/FormatoNumero.h"
#include "shell/U_Global_Library.h"

namespace labels {

namespace {

// A value where 0 means "none".
void flutuanteOuNulo(db::Param &p, double v)
{
    // Typed NULL instead of 0, so "no process" and the like end up as an empty column and not as a
    // reference to an id 0. A value of 17 goes through unchanged.
    if (v == 0)
        p.setNull(db::ParamType::Float);
    else
        p.setFloat(v);
}

// Same rule for values that may be missing altogether. Text that is not a number also converts to
// 0 and therefore becomes NULL.
void flutuanteOuNulo(db::Param &p, const QVariant &v)
{
    if (v.isNull() || v.toDouble() == 0)
        p.setNull(db::ParamType::Float);
    else
        p.setFloat(v.toDouble());
}

// The day of a date-time, the time dropped.
void dia(db::Param &p, const QDateTime &v)
{
    // An invalid date-time becomes a NULL that still carries the date type. 06:00 and 23:40 of one
    // day are stored as the same value.
    if (v.isValid())
        p.setDate(v.date());
    else
        p.setNull(db::ParamType::Date);
}

void dia(db::Param &p, const QVariant &v)
{
    // A value that cannot be read as a date gives an invalid QDate, which is stored as NULL just
    // like a missing value.
    if (v.isNull() || !v.toDate().isValid())
        p.setNull(db::ParamType::Date);
    else
        p.setDate(v.toDate());
}

// Only a missing value becomes NULL here. Unlike the number helpers above, no particular content
// is treated as "none".
void texto(db::Param &p, const QVariant &v)
{
    if (v.isNull())
        p.setNull(db::ParamType::String);
    else
        p.setString(v.toString());
}

// Statements that belong together run as one unit: in the session's open
// transaction, or in one of their own that is rolled back when one fails.
template <class F>
void emBloco(const QString &alias, F &&passos)
{
    db::Database &base = db::Database::byAlias(alias);
    // Inside a transaction that is already open the steps simply join it: no commit and no
    // rollback happens here, and an error travels to whoever opened the transaction, who has to
    // decide about all of its work.
    if (base.inTransaction()) {
        passos();
        return;
    }
    base.startTransaction();
    try {
        // The steps are a lambda, so a `return` inside them only ends the steps. The commit below
        // still runs, which the early exits in the callers rely on.
        passos();
    } catch (...) {
        // Catches every exception type so that no half-done unit stays open on the connection,
        // then passes the same exception on.
        base.rollback();
        throw;
    }
    base.commit();
}

// The session's open transaction is committed; without one every statement
// already committed by itself.
void confirma(const QString &alias)
{
    // The commit covers everything pending on the connection, including what earlier calls wrote
    // in the same transaction, not just the caller's own statements.
    db::Database &base = db::Database::byAlias(alias);
    if (base.inTransaction())
        base.commit();
}

// Supplies the parts of the SQL that depend on the database: sequence values, server clock,
// session user and procedure calls.
const db::Dialect &dialeto(const QString &alias)
{
    return db::Database::byAlias(alias).dialect();
}

// Marks the earlier lot as reprocessed and cancelled and books its exit in the lot account. What
// it changed is noted in e.reprocessado, the only source cancelaLoteEntrada has for undoing it:
// the two flags as they were and the id of the account entry.
void reprocessa(const QString &alias, TEtiqueta &e)
{
    TEtiqueta::Reprocessado &feito = e.reprocessado;
    // Must be asked before emBloco, which opens a transaction itself when there is none. The catch
    // below needs to know who owned the transaction at the start.
    const bool transacaoPropria = !db::Database::byAlias(alias).inTransaction();
    try {
        emBloco(alias, [&] {
            db::Query anterior(alias);
            anterior.setSql(QStringList{
                QStringLiteral(" SELECT /*PRG #8214*/ l.id_lote_entrada, "),
                QStringLiteral("        l.sequencial_produto, "),
                QStringLiteral("        COALESCE(l.codigo_almoxarifado, m.codigo_almoxarifado) codigo_almoxarifado, "),
                QStringLiteral("        l.numero_caixa, "),
                QStringLiteral("        l.data_producao, "),
                QStringLiteral("        l.peso, "),
                QStringLiteral("        l.tipo_movimento, "),
                QStringLiteral("        l.especie_movimento, "),
                QStringLiteral("        l.reprocessamento, "),
                QStringLiteral("        l.cancelado "),
                QStringLiteral("   FROM velko_pcp.lote_entrada l "),
                QStringLiteral("   LEFT JOIN velko_ven.produto p ON p.sequencial_produto = l.sequencial_produto "),
                QStringLiteral("   LEFT JOIN velko_mat.material m ON m.codigo_material = p.codigo_material "),
                QStringLiteral("  WHERE l.id_lote_entrada = :id_lote_entrada ")});
            flutuante(anterior.paramByName(QStringLiteral("id_lote_entrada")), e.idLoteAnteriorRep);
            anterior.open();
            // No earlier lot found: the note stays empty, and a later reversal leaves lots and lot
            // account alone.
            if (anterior.isEmpty())
                return;
            auto campo = [&anterior](const char *nome) { return anterior.fieldByName(QLatin1String(nome)).value(); };

            // Locks the earlier lot's row: no other reprocessing of it books
            // an entry until this one has committed.
            db::Query cancela(alias);
            cancela.setSql(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ VELKO_PCP.LOTE_ENTRADA "),
                                       QStringLiteral("    SET REPROCESSAMENTO = 1, "),
                                       QStringLiteral("        CANCELADO = 1 "),
                                       QStringLiteral("  WHERE ID_LOTE_ENTRADA = :id_lote_entrada ")});
            cancela.paramByName(QStringLiteral("id_lote_entrada")).setValue(campo("id_lote_entrada"));
            cancela.execSql();
            // Set only after the UPDATE went through, so a failing UPDATE is not noted as done.
            feito.loteAnteriorMarcado = true;
            // The row was fetched before the UPDATE, so these are the lot's former flags and not
            // the 1 and 1 just written.
            feito.reprocessamentoAntes = campo("reprocessamento");
            feito.canceladoAntes = campo("cancelado");

            // The lot account books the earlier lot's exit.
            auto ultimaSaida = [&] {
                // MAX over no rows still returns one row, holding NULL, so a lot without such an
                // exit gives a null value and not an empty result.
                db::Query q(alias);
                q.setSql(QStringList{QStringLiteral(" SELECT /*PRG #8214*/ MAX(c.id_conta_corrente_lote) id "),
                                     QStringLiteral("   FROM velko_pcp.conta_corrente_lote c "),
                                     QStringLiteral("  WHERE c.id_lote_entrada = :lote "),
                                     QStringLiteral("    AND c.id_lote_origem = :lote "),
                                     QStringLiteral("    AND c.entrada_saida = 'S' ")});
                flutuante(q.paramByName(QStringLiteral("lote")), campo("id_lote_entrada"));
                q.open();
                return q.fieldByName(QStringLiteral("id")).value();
            };
            // Taken before the routine is called, because only the comparison of the two readings
            // shows whether a new entry appeared. The row lock from the UPDATE above is already
            // held at this point.
            const QVariant antes = ultimaSaida();
            db::Query conta(alias);
            // :lote is passed twice, as the lot and as its origin, and 'S' marks an exit.
            // ultimaSaida filters on exactly these three, so a change to the arguments here has to
            // be matched there.
            conta.setSql(dialeto(alias).callStatement(
                QStringLiteral("velko_pcp.pkg_conta_corrente_lote.incluir"),
                QStringLiteral(":lote, NULL, NULL, NULL, NULL, NULL, :produto, :almoxarifado, :caixa, :data_producao, "
                               ":peso, :lote, :tipo_movimento, :especie_movimento, NULL, 'S', 0")));
            flutuante(conta.paramByName(QStringLiteral("lote")), campo("id_lote_entrada"));
            flutuante(conta.paramByName(QStringLiteral("produto")), campo("sequencial_produto"));
            flutuante(conta.paramByName(QStringLiteral("almoxarifado")), campo("codigo_almoxarifado"));
            texto(conta.paramByName(QStringLiteral("caixa")), campo("numero_caixa"));
            dia(conta.paramByName(QStringLiteral("data_producao")), campo("data_producao"));
            flutuante(conta.paramByName(QStringLiteral("peso")), campo("peso"));
            flutuante(conta.paramByName(QStringLiteral("tipo_movimento")), campo("tipo_movimento"));
            texto(conta.paramByName(QStringLiteral("especie_movimento")), campo("especie_movimento"));
            conta.open();
            // The routine does not say which entry it wrote: it is the lot's
            // newest exit from itself, newer than the newest one before.
            const QVariant depois = ultimaSaida();
            // With 500 before and 512 after, 512 is noted. With nothing before and 512 after, 512
            // is noted too. With 500 both times no entry is attributed to this label, the id stays
            // null and the reversal deletes nothing from the account.
            if (!depois.isNull() && (antes.isNull() || depois.toDouble() > antes.toDouble()))
                feito.idContaCorrenteLote = depois;
        });
    } catch (...) {
        // In a transaction opened by the caller nothing has been rolled back yet, so the note is
        // kept: it still describes changes that are pending there.
        if (transacaoPropria)
            feito = {};  // rolled back: nothing of it is left to undo
        throw;
    }
}

// Points every inner label listed in the label's open query at the new lot.
void ligaEtiquetasInternas(const QString &alias, TEtiqueta &e, double idLote)
{
    db::Query *internas = e.Q_EtiquetaInterna;
    // Without a query, or with one that is not open, there are no inner labels to link, and that
    // is not an error.
    if (!internas || !internas->isActive())
        return;
    db::Query liga(alias);
    liga.setSql(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ VELKO_PCP.ETIQUETA_INTERNA "),
                            QStringLiteral("    SET ID_LOTE_ENTRADA = :id_lote_entrada "),
                            QStringLiteral("  WHERE ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA ")});
    // One prepared statement serves all rows. Both parameters are set again on each pass, the lot
    // staying the same and the inner label's id changing.
    for (internas->first(); !internas->eof(); internas->next()) {
        liga.paramByName(QStringLiteral("id_lote_entrada")).setFloat(idLote);
        flutuante(liga.paramByName(QStringLiteral("ID_ETIQUETA_INTERNA")), internas->fieldByName(QStringLiteral("ID")).value());
        liga.execSql();
    }
    // Runs the query again so that its rows show the state after the links were written. This also
    // moves its cursor away from the end, where the loop left it.
    internas->close();
    internas->open();
}

// Logs the lot as automatic production of its line. The id is drawn first in a query of its own
// and then bound like the other values.
void gravaProducaoAutomatica(const QString &alias, TEtiqueta &e, double idLote)
{
    const db::Dialect &d = dialeto(alias);
    db::Query sequencia(alias);
    // The %1 is filled with the dialect's own expression for the sequence's next value, since that
    // syntax differs between databases.
    sequencia.setSql(QStringLiteral(" select %1 id_producao_automatica from dual")
                         .arg(d.nextValue(QStringLiteral("velko_pcp.sq_producao_automatica"))));
    sequencia.open();
    const double id = sequencia.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();

    db::Query insere(alias);
    // Creation time and user are placed in the statement as database expressions, so they come
    // from the server and the session and not from this terminal. The trailing 0 is the fixed
    // origem_automatica.
    insere.setSql(QStringList{
        QStringLiteral(" insert into /*PRG #8214*/ velko_pcp.producao_automatica "),
        QStringLiteral("   (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao, "),
        QStringLiteral("    data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp, origem_automatica) "),
        QStringLiteral(" values "),
        QStringLiteral("   (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada, :data_producao, "),
        QStringLiteral("    %1, %2, :string_plc, :mensagem_erro, :id_tabela_pcp, 0) ").arg(d.serverClock(), d.sessionUser())});
    insere.paramByName(QStringLiteral("id_producao_automatica")).setFloat(id);
    insere.paramByName(QStringLiteral("id_linha_producao")).setFloat(e.idLinhaProducao);
    insere.paramByName(QStringLiteral("id_pre_etiqueta")).setFloat(e.PreEtiquetaID);
    insere.paramByName(QStringLiteral("id_lote_entrada")).setFloat(idLote);
    dia(insere.paramByName(QStringLiteral("data_producao")), e.dataProducao);
    // Joins the reading, the piece count and the weight with percent signs. The weight is
    // multiplied by 1000 and gets a g: with 3 pieces and a weight of 12.5, the 3 stands between
    // the signs and 12500g follows.
    insere.paramByName(QStringLiteral("string_plc"))
        .setString(e.PreEtiquetasLeitura + u'%' + shell::FormatFloat(QStringLiteral("00"), e.PreEtiquetaQtdePecas) + u'%' +
                   shell::FloatToStr(e.pesoLiquido * 1000) + u'g');
    insere.paramByName(QStringLiteral("mensagem_erro")).setString(QStringLiteral("Gerado Lote Entrada (Saída de Produção)"));
    flutuante(insere.paramByName(QStringLiteral("id_tabela_pcp")), e.idTabelaPcp);
    // Must stay below the string_plc line, which still needs the reading. From here on the field
    // holds this statement's text instead.
    e.PreEtiquetasLeitura = insere.text();
    insere.execSql();
}

} // namespace

// Makes the box number in two stages: the line's factory code goes into the label, then a sequence
// value is formatted with the company's parameters. Any failure of the second stage gives an empty
// string and no exception, so the caller has to test the result before using it as a number.
QString geraNumeroCaixa(const QString &alias, TEtiqueta &e)
{
    try {
        db::Query fabrica(alias);
        fabrica.setSql(QStringLiteral(" select /*PRG #8214*/         lp.codigo_fabrica    from velko_pcp.linha_producao lp "
                                      "  where lp.id_linha_producao = :id_linha_producao "));
        fabrica.paramByName(QStringLiteral("id_linha_producao")).setFloat(e.idLinhaProducao);
        fabrica.open();
        // A line that is not found leaves an empty code. That matters for the number only when the
        // company's parameters ask for the code to be appended.
        e.codigoFabricaCodBar = fabrica.isEmpty() ? QString() : fabrica.fieldByName(QStringLiteral("codigo_fabrica")).asString();
    } catch (const std::exception &) {
        // The number can still be made without the factory code.
    }
    try {
        // The numbering parameters belong to a company, and the label knows only its production
        // line, so the company is looked up through the line.
        const QVariant empresa = RetornaValorCampo(QStringLiteral("VELKO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                                   QStringLiteral("ID_LINHA_PRODUCAO"), QString(), QVariant(e.idLinhaProducao));
        db::Query parametros(alias);
        parametros.setSql(QStringLiteral(" select /*PRG #8214*/ p.*,         e.sif,         p.imprime_empresa    from "
                                         "velko_pcp.parametro_numero_etiqueta p,         velko_fis.empresa e   where "
                                         "p.codigo_empresa = e.codigo_empresa      and e.codigo_empresa = :codigo_empresa "));
        flutuante(parametros.paramByName(QStringLiteral("codigo_empresa")), empresa);
        parametros.open();
        // Thrown for the catch at the end of this block: missing parameters reach the caller as an
        // empty number.
        if (parametros.isEmpty())
            throw db::DatabaseError(QStringLiteral("no box numbering parameters for the line's company"));
        // The value is drawn before the factory code is checked. If that check fails, the value is
        // used up and the series has a gap.
        const double n = ProximoSequencial(QStringLiteral("VELKO_PCP.SQ_NUMERO_CAIXA"));
        QString mascara = parametros.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
        if (mascara.isEmpty())
            mascara = QStringLiteral("00000000");
        QString numero = shell::FormatFloat(mascara, n);
        // Only the value 1 appends the factory code, as a three-digit suffix behind the number.
        if (parametros.fieldByName(QStringLiteral("imprime_empresa")).asInteger() == 1) {
            bool ok = false;
            // Spaces around the code are tolerated, but an empty or non-numeric code is not. It
            // ends in the catch below, so the box gets no number at all instead of one without its
            // suffix.
            const double codigo = e.codigoFabricaCodBar.trimmed().toDouble(&ok);
            if (!ok)
                throw db::DatabaseError(QStringLiteral("'%1' is not a valid factory code").arg(e.codigoFabricaCodBar));
            numero += shell::FormatFloat(QStringLiteral("000"), codigo);
        }
        return numero;
    } catch (const std::exception &) {
        // The reason of the failure is dropped here. The empty string is the only sign the caller
        // gets.
        return QString();
    }
}

// Writes the label's lot, then the work that depends on it: reprocessing, links of the inner
// labels and, if wanted, the automatic production record. The steps share no block of their own,
// so outside a transaction an inserted lot remains when a later step throws. The ids kept in the
// label let cancelaLoteEntrada take it back.
void gravaLoteEntrada(const QString &alias, TEtiqueta &e)
{
    // Until this label has written its lot, a reversal finds nothing of an
    // earlier label's to undo.
    e.idLoteEntradaGerado = QVariant();
    e.reprocessado = {};
    const double n = ProximoSequencial(QStringLiteral("velko_pcp.sq_lote_entrada"));
    // Stored before the INSERT, so the label knows its lot even if a later step throws. If the
    // INSERT itself fails, a reversal by this id simply matches no row.
    e.idLoteEntradaGerado = n;

    db::Query q(alias);
    q.setSql(QStringList{
        QStringLiteral(" INSERT INTO /*PRG #8214*/ velko_pcp.lote_entrada "),
        QStringLiteral("   (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, tipo_movimento, "),
        QStringLiteral("    especie_movimento, id_parametro_lote, data_validade, quantidade, tipo_embalagem, tara_total, "),
        QStringLiteral("    reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, id_tabela_pcp, id_idioma, "),
        QStringLiteral("    id_item_tabela_pcp, data_impressa, data_abate, id_lote_anterior, data_congelamento, sexo, "),
        QStringLiteral("    codigo_sif, id_local_producao, id_linha_producao, id_ordem_venda, sequencial_pedido, id_pallet, "),
        QStringLiteral("    nome_terminal, peso_padrao_real, ID_PROCESSO, AGRUPARPROCESSO, UTILIZA_PROCESSO_PRODUCAO, "),
        QStringLiteral("    QTDE_VARA, ID_RECIPIENTE_INDUSTRIAL, TARA_TOTAL_VARA, PESO_RECIPIENTE, ID_RECEPCAO_ORIGEM, "),
        QStringLiteral("    ID_RASTREIO_ORIGEM) "),
        QStringLiteral(" VALUES "),
        QStringLiteral("   (:id_lote_entrada, :numero_caixa, :data_producao, :sequencial_produto, :peso, :tipo_movimento, "),
        QStringLiteral("    :especie_movimento, :id_parametro_lote, :data_validade, :quantidade, :tipo_embalagem, :tara_total, "),
        QStringLiteral("    :reimpressao, :producao, :reprocessamento, :tara_embalagem, :tara_caixa, :id_tabela_pcp, :id_idioma, "),
        QStringLiteral("    :id_item_tabela_pcp, :data_impressa, :data_abate, :id_lote_anterior, :data_congelamento, :sexo, "),
        QStringLiteral("    :codigo_sif, :id_local_producao, :id_linha_producao, :id_ordem_venda, :sequencial_pedido, :id_pallet, "),
        QStringLiteral("    :nome_terminal, :peso_padrao_real, :ID_PROCESSO, :AGRUPARPROCESSO, :UTILIZA_PROCESSO_PRODUCAO, "),
        QStringLiteral("    :QTDE_VARA, :ID_RECIPIENTE_INDUSTRIAL, :TARA_TOTAL_VARA, :PESO_RECIPIENTE, :ID_RECEPCAO_ORIGEM, "),
        QStringLiteral("    :ID_RASTREIO_ORIGEM) ")});
    // The explicit reference return type is essential. With a deduced type the lambda would return
    // a copy, and the values would never reach the query.
    auto p = [&q](const char *nome) -> db::Param & { return q.paramByName(QLatin1String(nome)); };
    p("id_lote_entrada").setFloat(n);
    p("numero_caixa").setString(e.numeroCaixa);
    dia(p("data_producao"), e.dataProducao);
    p("sequencial_produto").setFloat(e.sequencialProduto);
    p("peso").setFloat(e.pesoLiquido);
    p("tipo_movimento").setFloat(e.tipoMovimento);
    p("especie_movimento").setString(e.especieMovimento);
    p("id_parametro_lote").setFloat(e.idParametroLote);
    dia(p("data_validade"), e.dataValidade);
    p("quantidade").setInteger(e.qtdPC);
    flutuante(p("tipo_embalagem"), e.tipoEmbalagem);
    p("tara_total").setFloat(e.tara);
    p("reimpressao").setInteger(e.reimpressao);
    p("producao").setInteger(e.producao);
    p("reprocessamento").setInteger(e.reprocessamento);
    p("tara_embalagem").setFloat(e.taraEmbalagem);
    p("tara_caixa").setFloat(e.taraCaixa);
    flutuante(p("id_tabela_pcp"), e.idTabelaPcp);
    flutuante(p("id_idioma"), e.idIdioma);
    flutuante(p("id_item_tabela_pcp"), e.idItemTabelaPcp);
    dia(p("data_impressa"), e.dataImpressa);
    dia(p("data_abate"), e.dataAbate);
    flutuante(p("id_lote_anterior"), e.idLoteAnteriorRep);
    dia(p("data_congelamento"), e.dataCongelamento);
    texto(p("sexo"), e.sexo);
    p("codigo_sif").setString(e.codigoSif);
    flutuante(p("id_local_producao"), e.idLocalProducao);
    p("id_linha_producao").setFloat(e.idLinhaProducao);
    flutuante(p("id_ordem_venda"), e.idOrdemVenda);
    flutuante(p("sequencial_pedido"), e.sequencialPedido);
    flutuante(p("id_pallet"), e.idPallet);
    p("nome_terminal").setString(e.nomeTerminal);
    // For this weight and the ids passed the same way, 0 is stored as NULL. The tares and the vara
    // quantity keep a 0 as a real 0.
    flutuanteOuNulo(p("peso_padrao_real"), e.pesoPadraoReal);
    flutuanteOuNulo(p("ID_PROCESSO"), e.idProcesso);
    p("AGRUPARPROCESSO").setString(e.agruparProcesso);
    p("UTILIZA_PROCESSO_PRODUCAO").setInteger(e.utilizaProcessoProducao ? 1 : 0);
    p("QTDE_VARA").setFloat(e.qtdeVara);
    flutuanteOuNulo(p("ID_RECIPIENTE_INDUSTRIAL"), e.idRecipienteIndustrial);
    p("TARA_TOTAL_VARA").setFloat(e.taraTotalVara);
    p("PESO_RECIPIENTE").setFloat(e.pesoRecipiente);
    flutuanteOuNulo(p("ID_RECEPCAO_ORIGEM"), e.idRecepcaoOrigem);
    flutuanteOuNulo(p("ID_RASTREIO_ORIGEM"), e.idRastreioOrigem);
    q.execSql();

    // Only the value 1 triggers this, and cancelaLoteEntrada tests for the same value. The two
    // conditions have to stay alike, or a reprocessing would be done and not undone.
    if (e.reprocessamento == 1)
        reprocessa(alias, e);
    ligaEtiquetasInternas(alias, e, n);
    if (e.geraProducaoAutomatica)
        gravaProducaoAutomatica(alias, e, n);
}

// Links the lot to its slaughter lots with their piece counts. Relies on the lot id that
// gravaLoteEntrada left in the label, so it has to run after it.
void gravaLotesAbate(const QString &alias, TEtiqueta &e)
{
    // The list is taken out of the label at once, so a second call for the same label adds no
    // pieces twice. The local copy keeps the entries alive until the loop ends, and after an error
    // the label does not get them back.
    const TListaLoteAbate lista = std::exchange(e.listaLoteAbate, {});
    for (const auto &item : lista) {
        const TLoteAbate *lote = item.second.get();
        if (!lote)
            continue;
        // Drawn for each entry before it is known whether a new row is needed. Where the UPDATE
        // below suffices the value goes unused, so gaps in these ids are normal.
        const double id = ProximoSequencial(QStringLiteral("VELKO_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"));
        // One unit per slaughter lot: without an outer transaction, entries already handled stay
        // committed when a later one fails.
        emBloco(alias, [&] {
            db::Query soma(alias);
            soma.setSql(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ velko_pcp.lote_entrada_lote_abate "),
                                    QStringLiteral("    SET quantidade_peca = quantidade_peca + :quantidade_peca "),
                                    QStringLiteral("  WHERE id_lote_entrada = :id_lote_entrada "),
                                    QStringLiteral("    AND id_lote_abate = :id_lote_abate ")});
            flutuante(soma.paramByName(QStringLiteral("quantidade_peca")), lote->quantidadePeca);
            flutuante(soma.paramByName(QStringLiteral("id_lote_entrada")), e.idLoteEntradaGerado);
            flutuante(soma.paramByName(QStringLiteral("id_lote_abate")), lote->idLoteAbate);
            // The number of changed rows tells whether the link exists. A link with 4 pieces and
            // an entry of 3 becomes 7 and is finished. With no link yet, 0 rows change and the
            // INSERT below writes one with 3. The `return` leaves only this entry's steps, and the
            // loop goes on.
            if (soma.execSql() > 0)
                return;
            db::Query insere(alias);
            insere.setSql(QStringList{
                QStringLiteral(" INSERT INTO /*PRG #8214*/ velko_pcp.lote_entrada_lote_abate "),
                QStringLiteral("   (quantidade_peca, id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate) "),
                QStringLiteral(" VALUES (:quantidade_peca, :id_lote_entrada_lote_abate, :id_lote_entrada, :id_lote_abate) ")});
            flutuante(insere.paramByName(QStringLiteral("quantidade_peca")), lote->quantidadePeca);
            insere.paramByName(QStringLiteral("id_lote_entrada_lote_abate")).setFloat(id);
            flutuante(insere.paramByName(QStringLiteral("id_lote_entrada")), e.idLoteEntradaGerado);
            flutuante(insere.paramByName(QStringLiteral("id_lote_abate")), lote->idLoteAbate);
            insere.execSql();
        });
    }
}

// Puts the box on a free shelf position. Type P uses shelves reserved for the label's product,
// type A shelves tied to no product, and with any other type nothing is read, written or
// committed.
void ocupaPrateleira(const QString &alias, const TEtiqueta &e)
{
    QString prateleiras;
    if (e.tipoPrateleira == QLatin1String("P"))
        prateleiras = QStringLiteral("pr.sequencial_produto = :sequencial_produto");
    else if (e.tipoPrateleira == QLatin1String("A"))
        prateleiras = QStringLiteral("pr.sequencial_produto IS NULL");
    else
        return;

    emBloco(alias, [&] {
        db::Query lote(alias);
        // The lot is found by box number, the newest one if several carry it, and not through the
        // id held in the label. An unknown number gives NULL and leaves the shelves as they are.
        lote.setSql(QStringLiteral(" SELECT /*PRG #8214*/ MAX(l.id_lote_entrada) id_lote_entrada "
                                   "   FROM velko_pcp.lote_entrada l  WHERE l.numero_caixa = :numero_caixa "));
        lote.paramByName(QStringLiteral("numero_caixa")).setString(e.numeroCaixa);
        lote.open();
        const QVariant idLote = lote.fieldByName(QStringLiteral("id_lote_entrada")).value();
        if (idLote.isNull())
            return;

        // A shelf is full when its last position (highest id) is taken.
        db::Query cheia(alias);
        // Only the last position counts. A shelf with positions 11, 12 and 13 is full once 13 is
        // taken, even if 12 has become free again.
        cheia.setSql(QStringList{
            QStringLiteral(" SELECT /*PRG #8214*/ COUNT(*) cheias "),
            QStringLiteral("   FROM velko_pcp.prateleira pr, velko_pcp.item_prateleira ip "),
            QStringLiteral("  WHERE ip.id_prateleira = pr.id_prateleira "),
            QStringLiteral("    AND ip.id_lote_entrada IS NOT NULL "),
            QStringLiteral("    AND ip.id_item_prateleira = (SELECT MAX(u.id_item_prateleira) "),
            QStringLiteral("                                   FROM velko_pcp.item_prateleira u "),
            QStringLiteral("                                  WHERE u.id_prateleira = pr.id_prateleira) "),
            QStringLiteral("    AND ") + prateleiras});
        // The parameter occurs only in the condition for type P, so it is bound only there. The
        // search for the free position below follows the same rule.
        if (e.tipoPrateleira == QLatin1String("P"))
            cheia.paramByName(QStringLiteral("sequencial_produto")).setFloat(e.sequencialProduto);
        cheia.open();
        const bool algumaCheia = cheia.fieldByName(QStringLiteral("cheias")).asInteger() > 0;

        // Some shelf full: the lowest free position of each shelf. None full:
        // the row after the highest taken one, across the shelves.
        const QString ordem =
            algumaCheia
                ? QStringLiteral("ip.ordem = (SELECT MIN(f.ordem) FROM velko_pcp.item_prateleira f "
                                 "WHERE f.id_prateleira = pr.id_prateleira AND f.id_lote_entrada IS NULL)")
                : QStringLiteral("ip.ordem = (SELECT COALESCE(MAX(o.ordem), 0) + 1 "
                                 "FROM velko_pcp.prateleira po, velko_pcp.item_prateleira o "
                                 "WHERE o.id_prateleira = po.id_prateleira AND o.id_lote_entrada IS NOT NULL AND ") +
                      QString(prateleiras).replace(QLatin1String("pr."), QLatin1String("po.")) + u')';
        // With none full and the highest taken positions at 4 on one shelf and 6 on another, only
        // order 7 qualifies, on whichever shelves have it free. With one full, a shelf whose
        // orders 2 and 5 are free offers 2. The alias swap from pr. to po. in the subquery works
        // because the shelf condition qualifies its column with pr.
        db::Query livre(alias);
        livre.setSql(QStringList{
            QStringLiteral(" SELECT /*PRG #8214*/ ip.id_item_prateleira "),
            QStringLiteral("   FROM velko_pcp.prateleira pr, velko_pcp.item_prateleira ip "),
            QStringLiteral("  WHERE ip.id_prateleira = pr.id_prateleira "),
            QStringLiteral("    AND ip.id_lote_entrada IS NULL "),
            QStringLiteral("    AND ") + prateleiras,
            QStringLiteral("    AND ") + ordem,
            QStringLiteral("  ORDER BY pr.corredor, pr.numero_prateleira, pr.id_prateleira, ip.id_item_prateleira ")});
        if (e.tipoPrateleira == QLatin1String("P"))
            livre.paramByName(QStringLiteral("sequencial_produto")).setFloat(e.sequencialProduto);
        livre.open();
        // No suitable position is not an error: the box stays without a shelf and the caller is
        // not told.
        if (livre.isEmpty())
            return;

        db::Query ocupa(alias);
        ocupa.setSql(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ velko_pcp.item_prateleira "),
                                 QStringLiteral("    SET id_lote_entrada = :id_lote_entrada "),
                                 QStringLiteral("  WHERE id_item_prateleira = :id_item_prateleira ")});
        ocupa.paramByName(QStringLiteral("id_lote_entrada")).setValue(idLote);
        // Only the first row is used, so the ORDER BY makes the choice: lowest aisle, then shelf
        // number, then the ids to settle ties.
        ocupa.paramByName(QStringLiteral("id_item_prateleira")).setValue(livre.fieldByName(QStringLiteral("id_item_prateleira")).value());
        ocupa.execSql();
    });
    // Also commits a transaction the caller had opened, with everything pending in it, so nothing
    // that may still have to be rolled back should precede this call.
    confirma(alias);
}

// Takes back what was written for the label, in up to three parts chosen by the label's flags and
// its reprocessing note. The result says whether any part ran, not whether rows were changed.
bool cancelaLoteEntrada(const QString &alias, const TEtiqueta &e, const QString &motivo)
{
    bool executou = false;
    // Comes before the deletion of the lot, so that no shelf position still refers to the lot when
    // its row goes.
    if (e.atualizaPrateleira) {
        db::Query libera(alias);
        libera.setSql(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ velko_pcp.item_prateleira "),
                                  QStringLiteral("    SET id_lote_entrada = null "),
                                  QStringLiteral("  WHERE id_lote_entrada = :id_lote_entrada ")});
        flutuante(libera.paramByName(QStringLiteral("id_lote_entrada")), e.idLoteEntradaGerado);
        libera.execSql();
        executou = true;
    }
    if (e.geraLoteEntrada) {
        const db::Dialect &d = dialeto(alias);
        // Sets the package's "cancelling" mark, which surrounds the deletion: 1 before it and 0
        // after it.
        auto cancelando = [&](int valor) {
            db::Query q(alias);
            q.setSql(d.callStatement(QStringLiteral("velko_pcp.pkg_lote_entrada.set_cancelando_impressao"), QStringLiteral(":valor")));
            q.paramByName(QStringLiteral("valor")).setInteger(valor);
            q.open();
        };
        cancelando(1);
        try {
            db::Query motivoQ(alias);
            // The reason is handed to the package ahead of the DELETE, so it is already in place
            // when the row is removed.
            motivoQ.setSql(d.callStatement(QStringLiteral("velko_pcp.pkg_lote_entrada.set_motivo_nao_impressao"), QStringLiteral(":motivo")));
            motivoQ.paramByName(QStringLiteral("motivo")).setString(motivo);
            motivoQ.open();
            db::Query apaga(alias);
            apaga.setSql(QStringLiteral(" DELETE /*PRG #8214*/ FROM velko_pcp.lote_entrada WHERE id_lote_entrada = :id_lote_entrada "));
            flutuante(apaga.paramByName(QStringLiteral("id_lote_entrada")), e.idLoteEntradaGerado);
            apaga.execSql();
        } catch (...) {
            // The mark has to be cleared on the error path too, or later work would still find it
            // set. After that the original error goes on to the caller.
            cancelando(0);
            throw;
        }
        cancelando(0);
        executou = true;
    }
    // Only what this label's reprocessing wrote: a reprocessing that rolled
    // back, or found no earlier lot, left nothing, and the lot account's other
    // entries belong to other operations.
    const TEtiqueta::Reprocessado &feito = e.reprocessado;
    if (e.reprocessamento == 1 && (feito.loteAnteriorMarcado || !feito.idContaCorrenteLote.isNull())) {
        // Flags and account entry are restored as one unit, so the earlier lot cannot end up
        // active again while its exit is still booked, or the reverse.
        emBloco(alias, [&] {
            if (feito.loteAnteriorMarcado) {
                db::Query volta(alias);
                volta.setSql(QStringList{QStringLiteral(" UPDATE /*PRG #8214*/ VELKO_PCP.LOTE_ENTRADA "),
                                         QStringLiteral("    SET REPROCESSAMENTO = :reprocessamento, "),
                                         QStringLiteral("        CANCELADO = :cancelado "),
                                         QStringLiteral("  WHERE ID_LOTE_ENTRADA = :id_lote_entrada ")});
                // The former values are written back instead of plain zeros, since the lot may
                // have been flagged before. A lot that had 1 and 0 returns to 1 and 0.
                flutuante(volta.paramByName(QStringLiteral("reprocessamento")), feito.reprocessamentoAntes);
                flutuante(volta.paramByName(QStringLiteral("cancelado")), feito.canceladoAntes);
                // The noted flags belong to the lot this id named when the reprocessing ran, so
                // the label's earlier lot must not be changed between the two calls.
                flutuante(volta.paramByName(QStringLiteral("id_lote_entrada")), e.idLoteAnteriorRep);
                volta.execSql();
            }
            // Null when no new exit was recognised after the booking. The flags are restored even
            // then.
            if (!feito.idContaCorrenteLote.isNull()) {
                db::Query conta(alias);
                conta.setSql(QStringLiteral(" DELETE /*PRG #8214*/ FROM velko_pcp.conta_corrente_lote "
                                            "  WHERE id_conta_corrente_lote = :id_conta_corrente_lote "));
                flutuante(conta.paramByName(QStringLiteral("id_conta_corrente_lote")), feito.idContaCorrenteLote);
                conta.execSql();
            }
        });
        executou = true;
    }
    // When no part ran, a transaction opened by the caller is left open and untouched.
    if (executou)
        confirma(alias);
    return executou;
}

} // namespace labels
