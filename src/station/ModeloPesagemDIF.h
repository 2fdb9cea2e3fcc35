#pragma once

#include "db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace station {

// The statements of the DIF weighing station: lookup lists, company and
// weighing parameters, the carcass and its DIF, weighing and occurrence rows,
// the station list and the last weighings of the terminal. Each dataset keeps
// the name the screen and the workflow know it by; the open* routines bind
// their parameters. No widgets: the screen binds its combos and grids to these
// datasets, the workflow reads their current rows.
class ModeloPesagemDIF {
public:
    explicit ModeloPesagemDIF(const QString &alias = QStringLiteral("Data_Base"));
    ModeloPesagemDIF(const ModeloPesagemDIF &) = delete;
    ModeloPesagemDIF &operator=(const ModeloPesagemDIF &) = delete;

    // -- lookup lists (their current rows are the station's choices) --
    db::Query Q_SiglaTipificacao;    // destinations
    db::Query Q_TipificacaoCarcaca;  // carcass typing
    db::Query Q_QualidadeCarcaca;    // quality
    db::Query Q_MotivoDIF;           // motive of entry
    db::Query Q_Endereco;            // storage addresses with room
    db::Query Q_Ocorrencia;          // occurrence catalogue

    // -- parameters --
    db::Query Q_ParametroCompraGado;
    db::Query Q_Parametro;
    db::Query qryTaraGrupoEspecie;
    db::Query Q_ClassifPeso;
    // The lot's next carcass ordinal comes from Q_TotalCarcaca, read after
    // Q_TravaLote has locked the lot's row: two stations weighing in one lot
    // take their ordinals one after the other.
    db::Query Q_TravaLote;
    db::Query Q_TotalCarcaca;

    // -- rows the registration writes (cached updates) --
    db::Query Q_RegistroAbate;
    db::UpdateSql upd_RegistroAbate;   // modify statement set for the half being written
    // The DIF rows of the slaughter date (the identification and the
    // reversal read them), and the one row of the carcass a registration
    // writes, with its own table's columns: a dataset of its own, written by
    // the same statements, so registering never lets go of the day's rows
    // nor changes the statement of either.
    db::Query Q_RegistroAbateDIF;
    db::Query Q_RegistroAbateDIFDaCarcaca;
    db::UpdateSql UPD_RegistroAbateDIF;
    db::Query Q_GravaPesagem;
    db::UpdateSql Upd_Principal;
    db::Query Q_OcorrenciaGrid;
    db::UpdateSql updOcorrencia;
    // The carcass's classification as it stands now, read again inside the
    // registration's transaction (under a row lock where the engine has them),
    // with the weighing's place in the order of all weighings (ORDEM_PESAGEM,
    // a sequence: never the same for two weighings, whatever their second).
    db::Query Q_SituacaoRegistroAbate;

    // New keys of the DIF row and of the weighing row, when the registration
    // reads them together with its other reads.
    db::Query Q_SequenciaDIF;
    db::Query Q_SequenciaPesagem;

    // -- lists --
    db::Query Q_GridPrincipal;
    // The station list's rows of one carcass weighing row (both halves), and
    // its row of one half only.
    db::Query Q_GridPrincipalCarcaca;
    db::Query Q_GridPrincipalMetade;
    db::Query Q_UltimoPeso;

    // -- anchor and integration --
    db::Query Q_Transacao;
    db::Query Q_TestaMetodo;

    // ---- opening with parameters ----
    void abreSiglaTipificacao();
    void abreTipificacaoCarcaca();
    void abreQualidadeCarcaca();
    void abreMotivoDIF();
    void abreEndereco(int codigoEmpresa);
    void abreOcorrencia();
    void abreParametroCompraGado(int codigoEmpresa);
    void abreParametro(int codigoEmpresa);
    void abreTaraGrupoEspecie(const QVariant &idGrupoEspecie, int codigoEmpresa);
    void abreClassifPeso(double pesoTotal, const QVariant &idEspecieGado, int codigoEmpresa);
    void abreTotalCarcaca(const QVariant &idLoteAbate);
    // Carcass by badge (its first four characters, trimmed) or by its key.
    void abreRegistroAbatePorCracha(int codigoEmpresa, const QDate &dataAbate, const QString &banda,
                                    const QString &cracha);
    void abreRegistroAbatePorId(int codigoEmpresa, const QDate &dataAbate, const QString &banda, qlonglong idRegistro);
    // Every DIF row of the slaughter date.
    void abreRegistroAbateDIF(const QDate &dataAbate);
    // The DIF row of one carcass only (Q_RegistroAbateDIFDaCarcaca).
    void abreRegistroAbateDIFDaCarcaca(const QVariant &idRegistroAbate);
    void abreGravaPesagem(const QVariant &idCarcacaPesagem);
    void abreSituacaoRegistroAbate(const QVariant &idRegistroAbate);
    void abreGridPrincipal(const QDate &dataAbate, const QString &nomeTerminal);
    // soMetade "A" or "B" reads the row of that half only (Q_GridPrincipalMetade).
    void abreGridPrincipalCarcaca(const QDate &dataAbate, const QString &nomeTerminal, const QVariant &idCarcacaPesagem,
                                  const QString &soMetade = QString());
    void abreUltimoPeso(const QDate &dataAbate, const QString &nomeTerminal);
    void abreOcorrenciaGrid(const QVariant &idRegistroAbate, const QString &banda);
    void abreTransacao();
    void abreTestaMetodo();

    // ---- the same with parameters set and nothing read: for a caller that
    // opens several datasets together (db::Query::openTogether) ----
    void preparaClassifPeso(double pesoTotal, const QVariant &idEspecieGado, int codigoEmpresa);
    // Prepares Q_TravaLote and Q_TotalCarcaca, to be opened in that order.
    void preparaTotalCarcaca(const QVariant &idLoteAbate);
    void preparaRegistroAbateDIFDaCarcaca(const QVariant &idRegistroAbate);
    // False when there is nothing to read: no weighing row yet, and the open
    // dataset has been emptied.
    bool preparaGravaPesagem(const QVariant &idCarcacaPesagem);
    void preparaSituacaoRegistroAbate(const QVariant &idRegistroAbate);
    // Returns the dataset to open.
    db::Query &preparaGridPrincipalCarcaca(const QDate &dataAbate, const QString &nomeTerminal,
                                           const QVariant &idCarcacaPesagem, const QString &soMetade = QString());
    void preparaOcorrenciaGrid(const QVariant &idRegistroAbate, const QString &banda);
    // A dataset that reads the next value of a sequence ("SEQUENCIAL"); each
    // dataset is kept for one sequence.
    static void preparaSequencia(db::Query &q, const QString &nomeSequence);
    // Puts the rows of one weighing row read by Q_GridPrincipalCarcaca or
    // Q_GridPrincipalMetade in place in the open station list (what reading
    // the whole list again would show for them).
    void poeGridPrincipalCarcaca(const QVariant &idCarcacaPesagem, const db::Query &lidas);

    // Points the carcass row's modify statement at the columns of one half:
    // "B" writes half B's columns, anything else half A's.
    void escolheBandaGravada(const QString &banda);

    // What a registration writes in the carcass row: its half's columns and
    // the ones every half shares.
    struct MetadeCarcaca {
        QString banda;   // "B" half B, anything else half A
        QVariant tipificacaoCarcaca;
        QVariant destino;
        QVariant qualidade;
        QVariant endereco;
        QVariant idCarcacaPesagem;
        QDateTime agora;
        QString usuario;
    };
    // Chooses the half's modify statement and sets its columns in the current
    // carcass row (Q_RegistroAbate, in edit): the columns of a half are named
    // beside their statement only.
    void poeMetadeNaCarcaca(const MetadeCarcaca &m);

    // The weighing factors statement (short-lived: created, read, freed).
    static QStringList textoFatores();

    // The day's totals of the station list as it stands: the halves listed
    // (the terminal's, on the slaughter date) and their kilograms.
    struct TotaisDia {
        int metades = 0;
        double quilos = 0;
    };
    TotaisDia totaisDoDia();

    const QString &alias() const { return m_alias; }

private:
    QString m_alias;
};

} // namespace station
