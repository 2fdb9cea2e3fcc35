// The reversal of the last half this terminal weighed on the slaughter date:
// one short transaction that either undoes the whole weighing (DIF row,
// occurrences, carcass weighing row and the half's classification in the
// slaughter record) or leaves everything as it was. Nothing is reported to
// the traceability service.
#include "FluxoPesagemDIF.h"
#include "db/DatabaseError.h"

#include "DialogosEstacao.h"
#include "db/Database.h"
#include "traceability/TraceabilityError.h"

#include <optional>

namespace {

QString s(const char *texto) { return QString::fromUtf8(texto); }

double numero(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The weighing to reverse: the first row of the terminal's last weighings.
struct Pesagem {
    QString banda;            // "A"; any other half is treated as "B"
    QVariant idCarcacaPesagem;
    double peso = 0;          // this half
    double pesoTotal = 0;     // both halves
    QVariant idEspecieGado;
    QVariant idRegistroAbate;
    bool duasBandas = false;  // both halves of the carcass have a weighing date
};

Pesagem lePesagem(db::Query &q)
{
    Pesagem p;
    p.banda = q.fieldByName(QStringLiteral("BANDA")).asString() == QLatin1String("A") ? s("A") : s("B");
    p.idCarcacaPesagem = q.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value();
    p.peso = numero(q.fieldByName(QStringLiteral("PESO")).value());
    p.pesoTotal = numero(q.fieldByName(QStringLiteral("PESO_TOTAL")).value());
    p.idEspecieGado = q.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value();
    p.idRegistroAbate = q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    p.duasBandas = numero(q.fieldByName(QStringLiteral("POSSUI_DUAS_BANDAS")).value()) == 2;
    return p;
}

void executa(const QString &alias, const QStringList &linhas, const QString &parametro, const QVariant &valor,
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

// Why a reversal changed nothing, shown once the transaction is over.
enum class Parada { SemPesagem, SemRegistroDIF };

} // namespace

bool FluxoPesagemDIF::EstornaPesagem()
{
    bool estornada = false;
    if (m_dialogos.pergunta(tr("Deseja estornar a ultima pesagem?"))) {
        // The scale loop must not register while the records are being reset.
        pausa_leitura = true;
        emit paraPesagem();
        estornada = estorna();
    }
    reabreLista();
    pausa_leitura = false;
    return estornada;
}

bool FluxoPesagemDIF::estorna()
{
    const QString alias = m_modelo.alias();
    db::Database &banco = db::Database::byAlias(alias);
    const QDate data = FDataAbate.date();
    db::Query &ultimo = m_modelo.Q_UltimoPeso;
    db::Query &ocorrencias = m_modelo.Q_OcorrenciaGrid;
    std::optional<Parada> parada;
    try {
        banco.startTransaction();
        // The carcass is locked before anything about it is decided: a
        // registration of its other half (which locks it the same way) either
        // committed before or waits until this reversal is over. The latest
        // weighing is read again under the lock; it may have moved to another
        // carcass meanwhile, which is then locked in turn.
        std::optional<Pesagem> pesagem;
        QVariant bloqueada;
        for (int tentativa = 0; tentativa < 5 && !pesagem; ++tentativa) {
            m_modelo.abreUltimoPeso(data, m_nomeTerminal);
            if (ultimo.isEmpty())
                break;
            const QVariant id = ultimo.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
            if (!bloqueada.isNull() && numero(bloqueada) == numero(id)) {
                pesagem = lePesagem(ultimo);
                break;
            }
            m_modelo.abreSituacaoRegistroAbate(id);
            bloqueada = id;
        }
        if (!pesagem && !ultimo.isEmpty())
            throw std::runtime_error(tr("As pesagens desta estação mudaram durante o estorno. Tente novamente.")
                                         .toStdString());
        if (!pesagem) {
            parada = Parada::SemPesagem;
        } else {
            const Pesagem &p = *pesagem;
            const bool bandaA = p.banda == QLatin1String("A");

            // DIF row of the carcass: the half's exit weight cleared, or the
            // row removed when only this half had been weighed. A date with
            // DIF rows but none of this carcass goes on with the carcass records.
            m_modelo.abreRegistroAbateDIF(data);
            db::Query &dif = m_modelo.Q_RegistroAbateDIF;
            if (dif.isEmpty()) {
                parada = Parada::SemRegistroDIF;
            } else {
                if (dif.locate({QStringLiteral("ID_REGISTRO_ABATE")}, {p.idRegistroAbate})) {
                    const QVariant idDif = dif.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_DIF")).value();
                    if (numero(dif.fieldByName(QStringLiteral("POSSUI_DUAS_BANDAS")).value()) == 2)
                        executa(alias,
                                {s("UPDATE VELKO_PEC.REGISTRO_ABATE_DIF"),
                                 bandaA ? s("SET PESO_BANDA1_SAIDA = NULL") : s("SET PESO_BANDA2_SAIDA = NULL"),
                                 s("WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF")},
                                QStringLiteral("ID_REGISTRO_ABATE_DIF"), idDif);
                    else
                        executa(alias,
                                {s("DELETE FROM  VELKO_PEC.REGISTRO_ABATE_DIF"),
                                 s("WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF")},
                                QStringLiteral("ID_REGISTRO_ABATE_DIF"), idDif);
                }

                // The half's occurrences, each deleted by the list's own statement.
                // Rows typed for the next registration leave the list with the reopening.
                m_modelo.abreOcorrenciaGrid(p.idRegistroAbate, p.banda);
                ocorrencias.setCachedUpdates(false);
                while (!ocorrencias.isEmpty()) {
                    ocorrencias.first();
                    ocorrencias.deleteRow();
                }
                ocorrencias.setCachedUpdates(true);

                // The remaining half keeps the carcass weighing row, classed by its own weight.
                if (p.duasBandas) {
                    m_modelo.abreClassifPeso(p.pesoTotal - p.peso, p.idEspecieGado, vCodigoEmpresa);
                    const QVariant classe =
                        m_modelo.Q_ClassifPeso.isEmpty()
                            ? QVariant(0)
                            : m_modelo.Q_ClassifPeso.fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value();
                    executa(alias, limpaPesagem(bandaA), QStringLiteral("ID_CARCACA_PESAGEM"), p.idCarcacaPesagem,
                            QStringLiteral("ID_CLASSIFICACAO_PESAGEM"), classe);
                    executa(alias, limpaRegistroAbate(bandaA, false), QStringLiteral("ID_CARCACA_PESAGEM"),
                            p.idCarcacaPesagem);
                } else {
                    // The slaughter record's link to the weighing row is cleared
                    // with the row itself (the suite's foreign key).
                    executa(alias, limpaRegistroAbate(bandaA, true), QStringLiteral("ID_CARCACA_PESAGEM"),
                            p.idCarcacaPesagem);
                    executa(alias,
                            {s("delete from velko_pec.carcaca_pesagem"),
                             s("where id_carcaca_pesagem = :id_carcaca_pesagem")},
                            QStringLiteral("id_carcaca_pesagem"), p.idCarcacaPesagem);
                }
            }
        }
        if (parada)
            banco.rollback();
        else
            banco.commit();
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
        if (db::isConnectionLost(e))
            mostraFalha(e);   // not reversed as far as the station knows: the list shows it once the server is back
        else
            m_dialogos.erro(traceability::messageOf(e));
        return false;
    }
    // Messages only once the transaction is over: no lock waits for the operator.
    if (parada == Parada::SemPesagem) {
        m_dialogos.erro(tr("Atenção! Não foi possível localizar pesagens realizadas por esta Estação de Trabalho ou não "
                           "foi realizada nenhuma pesagem."));
        return false;
    }
    if (parada == Parada::SemRegistroDIF) {
        m_dialogos.aviso(tr("ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique."));
        return false;
    }
    emit mensagem(false, tr("Pesagem Estornada .."));
    return true;
}
