#pragma once

#include "ModeloPesagemDIF.h"
#include "ParametrosPesagem.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace db {
class ConnectionWatch;
}

namespace station {

class DialogosEstacao;
class ServicosEstacao;
struct PesagemRegistrada;

// The workflow of the DIF weighing station, without widgets: start-up data,
// carcass identification, occurrences and the registration of one half. The
// screen forwards the operator's input (tag text, half combo, the current
// rows of the lookup lists) and shows what the signals report; questions and
// error texts go through DialogosEstacao.
//
// No database transaction is open while the operator works: the
// identification only reads; the registration opens one short transaction,
// reads the carcass again under it (another station may have registered the
// half meanwhile), writes and commits, or rolls back and leaves none open
// (RegistroPesagemDIF, in phases); a reversal likewise (EstornoPesagemDIF).
// What follows a commit (the lists, the reports, the label) is started here.
class FluxoPesagemDIF : public QObject {
    Q_OBJECT
public:
    FluxoPesagemDIF(DialogosEstacao &dialogos, ServicosEstacao &servicos,
                    const QString &alias = QStringLiteral("Data_Base"), QObject *parent = nullptr);
    ~FluxoPesagemDIF() override;

    ModeloPesagemDIF &modelo() { return m_modelo; }

    // ---- start-up ----
    // The screen's creation: company, slaughter date, lookup lists and the
    // company's parameters. Returns false when no storage address exists.
    bool cria(int codigoEmpresa, const QDateTime &dataAbate);
    // The screen's show: the terminal, its DIF flag and the lists of the day.
    void mostra(const QString &nomeTerminal, bool terminalDIF);
    // The chosen destination is confirmed without weight (PESAGEM_CARCACA_DIF other than 0).
    bool destinoSemPesagem();
    // Automatic-classification mode of the company (0 none, 1 on the carcass, 2 service).
    int modoClassificacaoAutomatica();
    // The terminal the screen was shown for.
    const QString &nomeTerminal() const { return m_nomeTerminal; }

    // ---- input from the screen ----
    void setEtiqueta(const QString &texto);      // tag edit text as typed
    const QString &etiqueta() const { return m_etiqueta; }
    void setBandaCombo(const QString &banda);   // text of the half combo
    // Milliseconds the registration waits before the next carcass (the
    // operator takes the half off the scale).
    void setPausaConfirmacaoMs(int ms) { m_pausaMs = ms; }

    // ---- operations ----
    // Identifies the carcass and half of the tag; true when accepted.
    bool identifica();
    // Records the half of the carcass the last accepted identification left,
    // with weight P: what the scale hands over, whatever is being typed in the
    // tag edit meanwhile (that text stays there for the operator to confirm).
    // Never throws: a failure is shown and rolled back.
    void RegistraPesagemDIF(double peso);
    // F5 / "CONFIRMAR": a tag typed and not yet identified is identified
    // first (a refused tag registers nothing), then the half is recorded
    // with weight 0.
    void confirmaSemPeso();
    void adicionaOcorrencia();
    // Removes the current occurrence row after confirmation.
    void removeOcorrencia();
    // Whether the suite's server can be reached now (always, for a suite
    // without a server or without a watch on it): the scale loop hands over
    // a weight only while it can. Read on every scale text: a flag of the
    // watch found when the screen was shown, no lookup.
    bool suiteDisponivel() const;
    // A failure shown to the operator: a lost server in the status line (the
    // watch reopens the session), anything else in a message box, in the
    // station's own words for a suite that cannot be written.
    void mostraFalha(const std::exception &e);
    // The session was opened again after the server was lost: a registration
    // whose commit went unanswered is looked up under the carcass's lock and
    // either finished (it committed: the lists, the reports and the label
    // follow) or left for the half to be weighed again; the lists are read again.
    void conexaoRestabelecida();
    // Reverses the last half this terminal weighed on the slaughter date, after
    // the operator's confirmation: all of it or nothing. Stops a running
    // weighing; leaves the station list refreshed and pausa_leitura false.
    // True when a weighing was reversed; never throws.
    bool EstornaPesagem();

    // ---- state shared with the screen and the scale loop ----
    int vCodigoEmpresa = 0;
    QDateTime FDataAbate;
    bool FVerificaTerminalDIF = false;
    QString CodBarra;
    QString vBanda;
    QString vSequencia;
    bool pausa_leitura = true;
    // What the carcass accepted last is weighed with.
    const ParametrosPesagem &parametrosPesagem() const { return m_pesagem; }
    // A carcass was identified for the tag now in CodBarra and not yet registered.
    bool carcacaPronta() const { return m_carcacaPronta; }

signals:
    // Status line: red when erro, else yellow.
    void mensagem(bool erro, const QString &texto);
    void somErro();
    void somOk();
    // A refused tag stops a running weighing.
    void paraPesagem();
    // The tag edit is emptied (and, with focar, takes the focus).
    void etiquetaLimpa(bool focar);
    // The half combo shows this half; enabled or locked.
    void bandaDefinida(const QString &banda, bool habilitada);
    void taraDefinida(double tara);
    // A carcass was accepted: what the scale loop weighs it with.
    void pesagemPreparada(const ParametrosPesagem &parametros);
    // The quality list was positioned or closed by the automatic classification.
    void qualidadeAlterada();
    void carcacaAlterada();
    void listaAtualizada();
    // The registration holds its locks and has read what it writes from (the
    // time since the hand-over is mostly the wait for other stations).
    void travasObtidas();
    // The half's registration committed (before the pause, the reports and the label).
    void pesagemGravada(double idRegistroAbate, const QString &banda);
    // The half on the scale is to be weighed again (its registration was lost
    // with the server): the scale loop takes the next stable weight.
    void pesarNovamente();

private:
    void recusa();
    // Drops the occurrences still waiting in the list that were typed for
    // another carcass or half than this one; returns how many.
    int descartaOcorrenciasAlheias(const QVariant &idRegistro, const QString &banda);
    void AplicaClassificacaoAutomatica(bool &seguir);
    void CarregaParametrosPesagem();
    // The registration with its failure handling; pelaEtiqueta: a
    // confirmation, which needs the tag in the edit.
    void registraMetade(double peso, bool pelaEtiqueta);
    void registra(double peso);
    // The tag registered leaves the edit, unless another one is being typed
    // there; returns whether one is.
    bool soltaEtiqueta();
    // After the commit: the operator's pause, the lists, the reports and the label.
    void concluiRegistro(const PesagemRegistrada &feita, bool digitando);
    // What follows a commit outside the database: the lists, the reports, the
    // tag edit and half combo for the next carcass, the label.
    void depoisDaGravacao(const PesagemRegistrada &feita, bool digitando);
    // depoisDaGravacao once the session is back, kept in doubt again when
    // the server goes away meanwhile.
    void terminaDepoisDaVolta(const PesagemRegistrada &feita, bool digitando);
    bool estorna();
    // Reads the station list (le) and tells the screen; a failure is shown.
    void mostraLista(const std::function<void()> &le);
    void reabreLista();
    // Shows the lists so read (lidas); when they were not (falha: the read
    // after a good commit failed, and is shown), reads them whole.
    void mostraListas(double idPesagem, const db::Query *lidas, const std::optional<db::DatabaseError> &falha);
    QVariant atual(db::Query &lista, const QString &campo);
    // The carcass an occurrence typed now belongs to: the identified one while
    // its tag is in the edit, else none yet (null).
    QVariant carcacaDaOcorrencia();

    ModeloPesagemDIF m_modelo;
    DialogosEstacao &m_dialogos;
    ServicosEstacao &m_servicos;
    QString m_etiqueta;
    QString m_bandaCombo = QStringLiteral("A");
    QString m_nomeTerminal;
    bool m_carcacaPronta = false;
    int m_pausaMs = 300;
    ParametrosPesagem m_pesagem;
    // The module's watch on the session, found when the screen is shown.
    QPointer<db::ConnectionWatch> m_vigia;
    // A registration the server's loss cut short: looked up once the session
    // is back (gravada: the commit was answered, only what follows it is left).
    struct EmDuvida {
        QVariant idRegistro;
        QVariant idLote;
        QString banda;
        bool digitando = false;
        bool gravada = false;
        double idCarcacaPesagem = 0;
    };
    std::optional<EmDuvida> m_emDuvida;
    // The registration under way has committed (pesagemGravada was emitted),
    // with this weighing row.
    bool m_gravada = false;
    double m_idPesagemGravada = 0;
};

} // namespace station
