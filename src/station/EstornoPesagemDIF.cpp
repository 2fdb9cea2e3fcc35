#include "EstornoPesagemDIF.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "traceability/TraceabilityError.h"

#include <optional>

namespace station {

namespace {

QString s(const char *texto) { return QString::fromUtf8(texto); }

double numero(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

EstornoPesagemDIF::Pesagem lePesagem(db::Query &q)
{
    EstornoPesagemDIF::Pesagem p;
    p.banda = q.fieldByName(QStringLiteral("BANDA")).asString() == QLatin1String("A") ? s("A") : s("B");
    p.idCarcacaPesagem = q.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value();
    p.peso = numero(q.fieldByName(QStringLiteral("PESO")).value());
    p.pesoTotal = numero(q.fieldByName(QStringLiteral("PESO_TOTAL")).value());
    p.idEspecieGado = q.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value();
    p.idRegistroAbate = q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    p.duasBandas = numero(q.fieldByName(QStringLiteral("POSSUI_DUAS_BANDAS")).value()) == 2;
    return p;
}

void executaSql(const QString &alias, const QStringList &linhas, const QString &parametro, const QVariant &valor,
             const QString &outro = {}, const QVariant &outroValor = {})
{
    db::Query q(alias);
    q.setSql(linhas);
    q.paramByName(parametro).setFloat(numero(valor));
    if (!outro.isEmpty())
        q.paramByName(outro).setFloat(numero(outroValor));
    q.execSql();
}

// The half's columns of the slaughter record go back to "not weighed, not classified".
QStringList limpaRegistroAbate(bool bandaA, bool unica)
{
    if (bandaA)
        return {s("UPDATE velko_pec.registro_abate"), s("SET DATA_PESAGEM_BANDA_A = NULL ,"), s("CLASSIFICADO = 0 ,"),
                s("CLASSIFICADO_DIF = null ,"),
                unica ? s("USUARIO_CLASSIFICACAO = null  ,") : s("USUARIO_CLASSIFICACAO = null,"),
                s("ID_TIPIFICACAO   = NULL"), s("WHERE ID_CARCACA_PESAGEM       = :ID_CARCACA_PESAGEM")};
    return {s("UPDATE velko_pec.registro_abate"), s("SET DATA_PESAGEM_BANDA_B = NULL  ,"), s("CLASSIFICADO_BANDA_B = 0 ,"),
            s("USUARIO_CLASS_BANDA_B = null ,"), s("DATA_CLASS_BANDA_B = null ,"), s("ID_TIPIFICACAO_B   = NULL  ,"),
            s("CLASSIFICADO_DIF_BANDA_B   = NULL"), s("WHERE ID_CARCACA_PESAGEM       = :ID_CARCACA_PESAGEM")};
}

QStringList limpaPesagem(bool bandaA)
{
    if (bandaA)
        return {s("UPDATE velko_pec.carcaca_pesagem"), s("SET PESO1 = 0,"), s("SEQUENCIAL_CONTA_CORRENTE1 = NULL,"),
                s("ID_CLASSIFICACAO_PESAGEM   = :ID_CLASSIFICACAO_PESAGEM"),
                s("WHERE ID_CARCACA_PESAGEM       = :ID_CARCACA_PESAGEM")};
    return {s("UPDATE velko_pec.carcaca_pesagem"), s("SET PESO2 = 0,"), s("SEQUENCIAL_CONTA_CORRENTE2 = NULL ,"),
            s("ID_CLASSIFICACAO_PESAGEM   = :ID_CLASSIFICACAO_PESAGEM"),
            s("WHERE ID_CARCACA_PESAGEM       = :ID_CARCACA_PESAGEM")};
}

} // namespace

EstornoPesagemDIF::EstornoPesagemDIF(ModeloPesagemDIF &modelo, int codigoEmpresa, const QDate &dataAbate,
                                     const QString &nomeTerminal)
    : m_modelo(modelo), m_codigoEmpresa(codigoEmpresa), m_dataAbate(dataAbate), m_nomeTerminal(nomeTerminal)
{
}

EstornoPesagemDIF::Resultado EstornoPesagemDIF::executa()
{
    db::Database &banco = db::Database::byAlias(m_modelo.alias());
    db::Query &ocorrencias = m_modelo.Q_OcorrenciaGrid;
    Situacao situacao = Situacao::Estornada;
    try {
        banco.startTransaction();
        if (const std::optional<Pesagem> pesagem = travaUltima())
            situacao = desfaz(*pesagem);
        else
            situacao = Situacao::SemPesagem;
        if (situacao == Situacao::Estornada)
            banco.commit();
        else
            banco.rollback();
    } catch (const std::exception &e) {
        try {
            if (banco.inTransaction())
                banco.rollback();
        } catch (const std::exception &) {
        }
        ocorrencias.setCachedUpdates(true);
        // The occurrence list may show rows the rollback brought back.
        try {
            if (ocorrencias.isActive())
                m_modelo.abreOcorrenciaGrid(ocorrencias.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).value(),
                                            ocorrencias.paramByName(QStringLiteral("BANDA")).value().toString());
        } catch (const std::exception &) {
        }
        return {Situacao::Falha, traceability::messageOf(e), db::isConnectionLost(e)};
    }
    return {situacao, {}};
}

std::optional<EstornoPesagemDIF::Pesagem> EstornoPesagemDIF::travaUltima()
{
    // The carcass is locked before anything about it is decided: a
    // registration of its other half (which locks it the same way) either
    // committed before or waits until this reversal is over. The latest
    // weighing is read again under the lock; it may have moved to another
    // carcass meanwhile, which is then locked in turn.
    db::Query &ultimo = m_modelo.Q_UltimoPeso;
    QVariant bloqueada;
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        m_modelo.abreUltimoPeso(m_dataAbate, m_nomeTerminal);
        if (ultimo.isEmpty())
            return std::nullopt;
        const QVariant id = ultimo.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
        if (!bloqueada.isNull() && numero(bloqueada) == numero(id))
            return lePesagem(ultimo);
        m_modelo.abreSituacaoRegistroAbate(id);
        bloqueada = id;
    }
    throw std::runtime_error(tr("As pesagens desta estação mudaram durante o estorno. Tente novamente.").toStdString());
}

EstornoPesagemDIF::Situacao EstornoPesagemDIF::desfaz(const Pesagem &p)
{
    // A date with DIF rows but none of this carcass goes on with the carcass records.
    m_modelo.abreRegistroAbateDIF(m_dataAbate);
    if (m_modelo.Q_RegistroAbateDIF.isEmpty())
        return Situacao::SemRegistroDIF;
    desfazDIF(p);
    apagaOcorrencias(p);
    desfazPesagem(p);
    return Situacao::Estornada;
}

void EstornoPesagemDIF::desfazDIF(const Pesagem &p)
{
    // The half's exit weight cleared, or the row removed when only this half had been weighed.
    db::Query &dif = m_modelo.Q_RegistroAbateDIF;
    if (!dif.locate({QStringLiteral("ID_REGISTRO_ABATE")}, {p.idRegistroAbate}))
        return;
    const QString alias = m_modelo.alias();
    const QVariant idDif = dif.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_DIF")).value();
    if (numero(dif.fieldByName(QStringLiteral("POSSUI_DUAS_BANDAS")).value()) == 2)
        executaSql(alias,
                   {s("UPDATE VELKO_PEC.REGISTRO_ABATE_DIF"),
                    p.banda == QLatin1String("A") ? s("SET PESO_BANDA1_SAIDA = NULL") : s("SET PESO_BANDA2_SAIDA = NULL"),
                    s("WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF")},
                   QStringLiteral("ID_REGISTRO_ABATE_DIF"), idDif);
    else
        executaSql(alias,
                   {s("DELETE FROM  VELKO_PEC.REGISTRO_ABATE_DIF"),
                    s("WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF")},
                   QStringLiteral("ID_REGISTRO_ABATE_DIF"), idDif);
}

void EstornoPesagemDIF::apagaOcorrencias(const Pesagem &p)
{
    // Each deleted by the list's own statement. Rows typed for the next
    // registration leave the list with the reopening.
    db::Query &ocorrencias = m_modelo.Q_OcorrenciaGrid;
    m_modelo.abreOcorrenciaGrid(p.idRegistroAbate, p.banda);
    ocorrencias.setCachedUpdates(false);
    while (!ocorrencias.isEmpty()) {
        ocorrencias.first();
        ocorrencias.deleteRow();
    }
    ocorrencias.setCachedUpdates(true);
}

void EstornoPesagemDIF::desfazPesagem(const Pesagem &p)
{
    const QString alias = m_modelo.alias();
    const bool bandaA = p.banda == QLatin1String("A");
    if (p.duasBandas) {
        // The remaining half keeps the carcass weighing row, classed by its own weight.
        m_modelo.abreClassifPeso(p.pesoTotal - p.peso, p.idEspecieGado, m_codigoEmpresa);
        const QVariant classe =
            m_modelo.Q_ClassifPeso.isEmpty()
                ? QVariant(0)
                : m_modelo.Q_ClassifPeso.fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value();
        executaSql(alias, limpaPesagem(bandaA), QStringLiteral("ID_CARCACA_PESAGEM"), p.idCarcacaPesagem,
                   QStringLiteral("ID_CLASSIFICACAO_PESAGEM"), classe);
        executaSql(alias, limpaRegistroAbate(bandaA, false), QStringLiteral("ID_CARCACA_PESAGEM"), p.idCarcacaPesagem);
        return;
    }
    // The slaughter record's link to the weighing row is cleared with the
    // row itself (the suite's foreign key).
    executaSql(alias, limpaRegistroAbate(bandaA, true), QStringLiteral("ID_CARCACA_PESAGEM"), p.idCarcacaPesagem);
    executaSql(alias,
               {s("delete from velko_pec.carcaca_pesagem"), s("where id_carcaca_pesagem = :id_carcaca_pesagem")},
               QStringLiteral("id_carcaca_pesagem"), p.idCarcacaPesagem);
}

} // namespace station
