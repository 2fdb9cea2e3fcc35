/*
 * Registers the weighing of one half carcass in four cached datasets: the DIF row, the weighing
 * row, the carcass row and the waiting occurrences. The constructor copies the keys and the
 * operator's choices; releSobTrava then reads the current situation under lock, and confere checks
 * it and derives the total, the ordinal and which rows are new. The grava steps fill the rows from
 * those members, and confirma sends them and commits. The order matters: gravaCarcaca needs the
 * weighing key that gravaPesagem settles, and a failed confirma puts back the occurrences that
 * gravaOcorrencias saved.
 */
#include "RegistroPesagemDIF.h"

#include "db/Database.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace station {

namespace {

// Flags and keys are numbers; a null reads as 0.
double numero(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A closed or empty list gives a null value, so the choice counts as not made; numero reads it as
// 0.
QVariant atual(db::Query &lista, const QString &campo)
{
    if (!lista.isActive() || lista.isEmpty())
        return {};
    return lista.fieldByName(campo).value();
}

// The dataset must have been opened by then. An empty one raises an error instead of handing out 0
// as a key; the name serves only for the message.
double sequencial(db::Query &q, const char *nome)
{
    if (q.isEmpty())
        throw db::DatabaseError(QStringLiteral("Sequence %1 não existe!").arg(QLatin1String(nome)));
    return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
}

// A half's columns of the weighing row.
struct ColunasMetade {
    // These are column names, not values. Those in numero hold an accented letter, so gravaPesagem
    // decodes them with fromUtf8; fromLatin1 would garble them.
    const char *peso;
    const char *sequencia;
    const char *qualidade;
    const char *tipificacao;
    const char *endereco;
    const char *numero;
    const char *ordem;
};
const ColunasMetade kMetadeA{"Peso", "SEQUENCIA1", "ID_QUALIDADE_CARCACA", "ID_TIPIFICACAO_GADO",
                             "ID_ENDERECO_ALMOXARIFADO", "Número Carcaça1", "ORDEM_PESAGEM1"};
const ColunasMetade kMetadeB{"PESO2", "SEQUENCIA2", "ID_QUALIDADE_CARCACA_B", "ID_TIPIFICACAO_GADO_B",
                             "ID_ENDERECO_ALMOXARIFADO_B", "Número Carcaça2", "ORDEM_PESAGEM2"};

} // namespace

// The carcass row must be current when this is built, and stay current until confirma: later steps
// read its BANDA and ID_IDADE and edit it. The choices are copied here, so moving in the lookup
// lists afterwards does not change what is written.
RegistroPesagemDIF::RegistroPesagemDIF(ModeloPesagemDIF &modelo, Dados dados)
    : m_modelo(modelo), m_dados(std::move(dados))
{
    db::Query &c = m_modelo.Q_RegistroAbate;
    m_idRegistro = c.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    m_idLote = c.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value();
    m_especie = c.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value();
    // Null when the carcass had no weighing row at identification. confere compares it with the
    // key read under lock to notice a row that appeared or changed in between.
    m_idPesagemLida = c.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value();
    m_destino = atual(m_modelo.Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"));
    m_pesagemDestino = numero(atual(m_modelo.Q_SiglaTipificacao, QStringLiteral("PESAGEM_CARCACA_DIF")));
    m_motivo = atual(m_modelo.Q_MotivoDIF, QStringLiteral("ID_MOTIVO_ENTRADA_DIF"));
    m_tipificacao = atual(m_modelo.Q_TipificacaoCarcaca, QStringLiteral("ID_TIPIFICACAO_CARCACA"));
    if (!m_modelo.Q_QualidadeCarcaca.isActive())
        m_modelo.abreQualidadeCarcaca();
    m_qualidade = atual(m_modelo.Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"));
    m_endereco = atual(m_modelo.Q_Endereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
}

// Answers the refusal message, or an empty string when nothing forbids the half. "AB" is judged by
// half A's flags, and a null flag counts as not set.
QString RegistroPesagemDIF::jaClassificada(db::Query &carcaca, const QString &banda)
{
    auto flag = [&carcaca](const char *nome) { return numero(carcaca.fieldByName(QString::fromLatin1(nome)).value()); };
    const bool metadeA = banda == QLatin1String("A") || banda == QLatin1String("AB");
    const bool metadeB = banda == QLatin1String("B");
    if (flag("CLASSIFICADO") == 1 && metadeA)
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.");
    if (flag("CLASSIFICADO_DIF") == 1 && metadeA)
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.");
    if (flag("CLASSIFICADO_DIF_BANDA_B") == 1 && metadeB)
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.");
    if (flag("CLASSIFICADO_BANDA_B") == 1 && metadeB)
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.");
    return {};
}

// The weight used to look up the class, not the one stored. With a discount of 2 percent in force,
// a total of 200 is looked up as 200 - 2 * 200 / 100 = 196; a destination whose
// PESAGEM_CARCACA_DIF is not 0 keeps the full total.
double RegistroPesagemDIF::pesoClasse(double total) const
{
    db::Query &par = m_modelo.Q_Parametro;
    const double perc = numero(par.fieldByName(QStringLiteral("perc_desconto_acerto_preco")).value());
    if (numero(par.fieldByName(QStringLiteral("utiliza_desconto_default_preco")).value()) == 1 && perc > 0
        && m_pesagemDestino == 0)
        return total - perc * total / 100;
    return total;
}

// Only queues the reads: the keys exist once the caller has opened the list, and sequencial picks
// them up later.
void RegistroPesagemDIF::preparaSequencias(std::vector<db::Query *> &leituras, bool doDIF, bool daPesagem)
{
    if (doDIF) {
        ModeloPesagemDIF::preparaSequencia(m_modelo.Q_SequenciaDIF, QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_DIF"));
        leituras.push_back(&m_modelo.Q_SequenciaDIF);
    }
    if (daPesagem) {
        ModeloPesagemDIF::preparaSequencia(m_modelo.Q_SequenciaPesagem, QStringLiteral("VELKO_PEC.SQ_CARCACA_PESAGEM"));
        leituras.push_back(&m_modelo.Q_SequenciaPesagem);
    }
}

// Sets the parameters of every dataset first, then opens them together in the order of the vector.
// What it reads ahead rests on the weighing key known at identification; confere corrects the
// cases where that no longer holds.
void RegistroPesagemDIF::releSobTrava()
{
    m_modelo.preparaSituacaoRegistroAbate(m_idRegistro);
    m_modelo.preparaRegistroAbateDIFDaCarcaca(m_idRegistro);
    m_modelo.preparaTotalCarcaca(m_idLote);
    // The lot is locked before its ordinal is read: a station registering in
    // the same lot waits here and then reads this one's ordinal too.
    std::vector<db::Query *> leituras{&m_modelo.Q_SituacaoRegistroAbate, &m_modelo.Q_TravaLote,
                                      &m_modelo.Q_TotalCarcaca, &m_modelo.Q_RegistroAbateDIFDaCarcaca};
    if (m_modelo.preparaGravaPesagem(m_idPesagemLida))
        leituras.push_back(&m_modelo.Q_GravaPesagem);
    // Without a weighing row the total is this weight alone, so its class can be asked for
    // already, along with both new keys. With one, the earlier total must arrive before the class
    // can be chosen.
    if (m_idPesagemLida.isNull()) {
        m_modelo.preparaClassifPeso(pesoClasse(m_dados.peso), m_especie, m_dados.codigoEmpresa);
        leituras.push_back(&m_modelo.Q_ClassifPeso);
        preparaSequencias(leituras, true, true);
    }
    db::Query::openTogether(leituras, true);
}

// Throws before any row is edited, so a refusal here leaves the cached rows untouched. On success
// it has set the members that the grava steps rely on.
void RegistroPesagemDIF::confere()
{
    db::Query &sit = m_modelo.Q_SituacaoRegistroAbate;
    if (sit.isEmpty())
        throw FalhaRegistro(tr("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"") + m_dados.codBarra
                            + tr("\") e na Data Abate (\"%1\") . Por Favor verifique.")
                                  .arg(m_dados.dataAbate.toString(QStringLiteral("dd/MM/yyyy"))));
    // Judged on the row just read, since another station may have classified this half after it
    // was identified.
    const QString jaFeita = jaClassificada(sit, m_dados.banda);
    if (!jaFeita.isEmpty())
        throw FalhaRegistro(jaFeita);
    m_idPesagemAtual = sit.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value();
    // Another station gave the carcass its weighing row since it was identified.
    const bool outraPesagem = m_idPesagemAtual.isNull() != m_idPesagemLida.isNull()
                              || (!m_idPesagemAtual.isNull() && numero(m_idPesagemAtual) != numero(m_idPesagemLida));
    // Must come before the weighing row is examined below: the one read so far belongs to the old
    // key, and its total would be wrong for this carcass.
    if (outraPesagem)
        m_modelo.abreGravaPesagem(m_idPesagemAtual);
    // One server time stamps the half (on PostgreSQL the clock stands still
    // within a transaction anyway); the user is the session's.
    m_agora = sit.fieldByName(QStringLiteral("DATA_SERVIDOR")).asDateTime();
    m_usuario = sit.fieldByName(QStringLiteral("USUARIO_SESSAO")).asString();
    db::Query &total = m_modelo.Q_TotalCarcaca;
    // The greater figure is the base for the next ordinal: a qtde of 7 and an ordinal of 9 give 9,
    // and gravaPesagem writes 10. With both null the lot starts at 1.
    m_ordinal = std::max(numero(total.fieldByName(QStringLiteral("qtde")).value()),
                         numero(total.fieldByName(QStringLiteral("ordinal")).value()));
    m_ordem = sit.fieldByName(QStringLiteral("ORDEM_PESAGEM")).value();

    // Weight class of the whole carcass, always looked up for this carcass's
    // total (0 is looked up as 0.1): never the class of an earlier carcass.
    // What was not read above is read now, in one exchange (a key read ahead
    // and left unused leaves a gap in its sequence, as a rollback does).
    db::Query &pes = m_modelo.Q_GravaPesagem;
    const bool semPesagem = m_idPesagemLida.isNull();
    m_difNovo = m_modelo.Q_RegistroAbateDIFDaCarcaca.isEmpty();
    m_pesagemNova = pes.isEmpty();
    // An existing row already carries the other half's weight: a Total of 120 and a new half of
    // 118 make 238. A new row starts from 0.
    m_total = (m_pesagemNova ? 0.0 : numero(pes.fieldByName(QStringLiteral("Total")).value())) + m_dados.peso;
    std::vector<db::Query *> segundas;
    // The class read ahead stands only if there was no weighing row at identification and there is
    // still none; otherwise the total may include an earlier half and is looked up again.
    if (!semPesagem || !m_pesagemNova) {
        m_modelo.preparaClassifPeso(pesoClasse(m_total), m_especie, m_dados.codigoEmpresa);
        segundas.push_back(&m_modelo.Q_ClassifPeso);
    }
    // Without a weighing row at identification both keys were read already; here only the keys of
    // rows found missing are fetched.
    if (!semPesagem)
        preparaSequencias(segundas, m_difNovo, m_pesagemNova);
    db::Query::openTogether(segundas);
}

// Edits the carcass's DIF row if there is one, else appends it with the key read ahead. The post
// stays in the cached dataset until confirma sends it.
void RegistroPesagemDIF::gravaDIF()
{
    db::Query &dif = m_modelo.Q_RegistroAbateDIFDaCarcaca;
    if (!m_difNovo) {
        dif.edit();
    } else {
        dif.append();
        dif.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_DIF"))
            .setValue(sequencial(m_modelo.Q_SequenciaDIF, "VELKO_PEC.SQ_REGISTRO_ABATE_DIF"));
        dif.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(m_idRegistro);
    }
    dif.fieldByName(QStringLiteral("ID_TIPIFICACAO")).setValue(m_destino);
    dif.fieldByName(QStringLiteral("ID_MOTIVO_ENTRADA_DIF")).setValue(m_motivo);
    dif.fieldByName(QStringLiteral("MUTILACAO")).setValue(0);
    dif.fieldByName(QStringLiteral("CONTUSAO")).setValue(0);
    for (const char *campo : {"ID_GRAU_MUTILACAO", "ID_QUARTO_MUTILACAO", "ID_GRAU_CONTUSAO", "ID_QUARTO_CONTUSAO",
                              "PESO_BANDA1_SAIDA", "PESO_BANDA2_SAIDA"})
        dif.fieldByName(QString::fromLatin1(campo)).clear();
    dif.fieldByName(m_dados.banda == QLatin1String("A") ? QStringLiteral("PESO_BANDA1_SAIDA")
                                                        : QStringLiteral("PESO_BANDA2_SAIDA"))
        .setValue(m_dados.peso);
    dif.post();
}

// Fills one half's columns in the weighing row that both halves share, along with the common total
// and class. A failure thrown here leaves the row unposted, so the registration must not go on to
// the next steps.
void RegistroPesagemDIF::gravaPesagem()
{
    db::Query &pes = m_modelo.Q_GravaPesagem;
    db::Query &c = m_modelo.Q_RegistroAbate;
    auto poe = [&pes](const QString &campo, const QVariant &v) { pes.fieldByName(campo).setValue(v); };
    if (m_pesagemNova) {
        // A new row, with the key read ahead with the registration's other reads.
        const double id = sequencial(m_modelo.Q_SequenciaPesagem, "VELKO_PEC.SQ_CARCACA_PESAGEM");
        // The key is taken before the append, so a missing sequence throws without leaving a
        // half-made row in the dataset.
        pes.append();
        poe(QStringLiteral("ID_CARCACA_PESAGEM"), id);
        poe(QStringLiteral("ID_LOTE_ABATE"), m_idLote);
        poe(QStringLiteral("IMPRESSO"), 0);
        poe(QStringLiteral("ID_ESPECIE_GADO"), m_especie);
        poe(QStringLiteral("NOME_TERMINAL"), m_dados.nomeTerminal);
        poe(QStringLiteral("TARA"), m_dados.pesagem.tara);
        poe(QStringLiteral("ID_IDADE"), c.fieldByName(QStringLiteral("ID_IDADE")).value());
        poe(QStringLiteral("ID_TIPIFICACAO_CARCACA"), m_tipificacao);
        // Both halves start at zero; the half being weighed is overwritten below and the other
        // keeps its zeros until its own weighing.
        for (const char *campo : {"Número Carcaça1", "Número Carcaça2", "Peso", "PESO2", "SEQUENCIA1", "SEQUENCIA2"})
            poe(QString::fromUtf8(campo), 0);
        poe(QStringLiteral("LOCAL_PESAGEM_DIF"), QStringLiteral("D"));
    } else {
        pes.edit();
    }
    const double P = m_dados.peso;
    const ColunasMetade &metade = c.fieldByName(QStringLiteral("BANDA")).asString() != QLatin1String("A") ? kMetadeB
                                                                                                         : kMetadeA;
    poe(QString::fromUtf8(metade.peso), P);
    // Despite its name this column receives the correction factor of the weighing. The ordinal
    // within the lot goes to numero, and the place among all weighings to ordem.
    poe(QString::fromUtf8(metade.sequencia), m_dados.pesagem.fatores.fator);
    poe(QString::fromUtf8(metade.qualidade), m_qualidade);
    poe(QString::fromUtf8(metade.tipificacao), m_destino);
    poe(QString::fromUtf8(metade.endereco), m_endereco);
    poe(QString::fromUtf8(metade.numero), m_ordinal + 1);
    poe(QString::fromUtf8(metade.ordem), m_ordem);
    // Kept because gravaCarcaca and confirma need the key, whether the row is new or was there
    // before.
    m_idCarcacaPesagem = numero(pes.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value());
    poe(QStringLiteral("Total"), m_total);
    if (m_modelo.Q_ClassifPeso.isEmpty())
        throw FalhaRegistro(tr("Classificação Pesagem não cadastrada para a empresa selecionada."));
    poe(QStringLiteral("ID_CLASSIFICACAO_PESAGEM"),
        m_modelo.Q_ClassifPeso.fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value());
    poe(QStringLiteral("PERCENTUAL_DESCONTO_PESO"),
        m_modelo.Q_Parametro.fieldByName(QStringLiteral("perc_desconto_acerto_preco")).value());
    // A weight of 0 passes, but anything above it up to and including the minimum is refused: with
    // a minimum of 50, 50 fails and 50.5 passes.
    if (P > 0 && P <= m_dados.pesagem.pesoMinimo)
        throw FalhaRegistro(tr("Peso miníno inválido para está espécie!"), true);
    pes.post();
}

// The row is put in edit first because poeMetadeNaCarcaca sets columns in the current row; it also
// selects the statement that writes this half's columns.
void RegistroPesagemDIF::gravaCarcaca()
{
    db::Query &c = m_modelo.Q_RegistroAbate;
    c.edit();
    // A carcass that already points at a weighing row keeps that key; otherwise it gets the one
    // gravaPesagem has just assigned.
    m_modelo.poeMetadeNaCarcaca({m_dados.banda, m_tipificacao, m_destino, m_qualidade, m_endereco,
                                 m_idPesagemAtual.isNull() ? QVariant(m_idCarcacaPesagem) : m_idPesagemAtual,
                                 m_agora, m_usuario});
    c.post();
}

// Ties the waiting occurrences, those whose carcass key is 0 or null, to this carcass and half;
// rows that already have a carcass are passed over.
void RegistroPesagemDIF::gravaOcorrencias()
{
    // Should the registration fail, they wait again for the carcass the
    // operator reads next.
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    for (oc.first(); !oc.eof(); oc.next()) {
        if (numero(oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value()) != 0)
            continue;
        // The old values are saved before the edit overwrites them, with the record number as the
        // only way back to the row.
        m_esperando.push_back({oc.recNo(), oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value(),
                               oc.fieldByName(QStringLiteral("BANDA")).value(),
                               oc.fieldByName(QStringLiteral("CODIGO")).value(),
                               oc.fieldByName(QStringLiteral("DESCRICAO_TIPO")).value()});
        oc.edit();
        oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(m_idRegistro);
        oc.fieldByName(QStringLiteral("BANDA")).setValue(m_dados.banda);
        oc.post();
    }
}

// Restores just the rows that gravaOcorrencias changed. Each is found by record number, so rows
// must not be added, removed or reordered between the two.
void RegistroPesagemDIF::devolveOcorrencias()
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    // The handler is taken off so that it does not act on values being restored, and is attached
    // again after the loop.
    const auto antesDeGravar = std::exchange(oc.beforePost, nullptr);
    for (const Espera &e : m_esperando) {
        oc.setRecNo(e.linha);
        oc.edit();
        oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(e.registro);
        oc.fieldByName(QStringLiteral("BANDA")).setValue(e.banda);
        oc.fieldByName(QStringLiteral("CODIGO")).setValue(e.codigo);
        oc.fieldByName(QStringLiteral("DESCRICAO_TIPO")).setValue(e.descricaoTipo);
        oc.post();
    }
    oc.beforePost = antesDeGravar;
}

// Answers the dataset holding the rows to refresh in the station list, or null when the list
// cannot be patched. Either way the occurrence grid is left prepared for key 0, the one that marks
// occurrences still waiting for a carcass.
db::Query *RegistroPesagemDIF::preparaLista()
{
    // A weighing row created now has in the list the rows of this carcass
    // only: this half's, and the other half's if the carcass says it was
    // weighed here already (it then had a weighing row, save in odd data).
    db::Query &sit = m_modelo.Q_SituacaoRegistroAbate;
    const bool metadeA = m_dados.banda == QLatin1String("A") || m_dados.banda == QLatin1String("AB");
    // A half counts as weighed here only when its DIF flag is 1 and its weighing date is filled.
    const auto pesadaAqui = [&sit](const char *classificado, const char *data) {
        return numero(sit.fieldByName(QString::fromLatin1(classificado)).value()) == 1
               && !sit.fieldByName(QString::fromLatin1(data)).isNull();
    };
    const bool outraMetadeNaLista = metadeA ? pesadaAqui("CLASSIFICADO_DIF_BANDA_B", "DATA_PESAGEM_BANDA_B")
                                            : pesadaAqui("CLASSIFICADO_DIF", "DATA_PESAGEM_BANDA_A");
    // For a new row with half A weighed now and half B not yet, this is "A" and one row is read.
    // If half B was weighed already, or the weighing row existed before, it is empty and both
    // halves are read.
    const QString soMetade = m_pesagemNova && !outraMetadeNaLista ? (metadeA ? QStringLiteral("A") : QStringLiteral("B"))
                                                                  : QString();
    // What this station changed in its list since reading it is the rows of
    // the weighing just registered: only they are read again. The whole list
    // is read at start-up, after a reversal and after a failure.
    m_modelo.preparaOcorrenciaGrid(0, m_dados.banda);
    db::Query &lista = m_modelo.Q_GridPrincipal;
    // Rows can be replaced only in a list that is open, not being edited and without unsent
    // changes.
    if (!lista.isActive() || lista.state() != db::Query::State::Browse || lista.updatesPending())
        return nullptr;
    // The key is held as a double, so it is rounded to a whole number before being bound.
    return &m_modelo.preparaGridPrincipalCarcaca(m_dados.dataAbate, m_dados.nomeTerminal,
                                                 QVariant(qlonglong(std::llround(m_idCarcacaPesagem))), soMetade);
}

// Sends the four datasets and commits. Whatever applyCommitAndOpen returns is passed on in
// falhaListas and does not stop the registration from being completed.
PesagemRegistrada RegistroPesagemDIF::confirma()
{
    db::Query &c = m_modelo.Q_RegistroAbate;
    db::Query &dif = m_modelo.Q_RegistroAbateDIFDaCarcaca;
    db::Query &pes = m_modelo.Q_GravaPesagem;
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    db::Query *lista = preparaLista();
    PesagemRegistrada feita{m_idRegistro, m_idLote, m_dados.banda, m_idCarcacaPesagem, lista, std::nullopt};
    try {
        // Every write of the half, the commit and the lists shown after it go
        // in one exchange with the server (the lists read whole come after it).
        if (lista) {
            feita.falhaListas = db::Query::applyCommitAndOpen({&dif, &pes, &c, &oc}, {&oc, lista});
        } else {
            // With no list to patch, the same writes go in the same order and the commit is a
            // separate call. The occurrence grid is not reopened here, and the null list in the
            // result tells the caller that nothing was read for it.
            db::Query::applyTogether({&dif, &pes, &c, &oc});
            db::Database::byAlias(m_modelo.alias()).commit();
        }
    } catch (...) {
        // The rows go back as typed, without reading anything (the
        // transaction may refuse any read now).
        devolveOcorrencias();
        // No rollback happens here: the exception goes on to the caller with the occurrences
        // already put back.
        throw;
    }
    // Done only after the commit has succeeded; marking the cached changes as settled any earlier
    // would lose track of them if the exchange failed.
    for (db::Query *q : {&c, &dif, &pes, &oc})
        q->commitUpdates();
    return feita;
}

} // namespace station
