#pragma once

#include "ModeloPesagemDIF.h"
#include "ParametrosPesagem.h"
#include "db/DatabaseError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <vector>

namespace station {

// A refusal of the registration in the operator's words.
class FalhaRegistro : public std::runtime_error {
public:
    // somImediato: the error sound is heard as the refusal is raised, before
    // its box (the weight under the minimum).
    explicit FalhaRegistro(const QString &texto, bool somImediato = false)
        : std::runtime_error(texto.toStdString()), m_texto(texto), m_somImediato(somImediato)
    {
    }
    const QString &texto() const { return m_texto; }
    bool somImediato() const { return m_somImediato; }

private:
    QString m_texto;
    bool m_somImediato;
};

// What a committed registration leaves for what comes after it: the lists
// shown, the traceability reports and the label job.
struct PesagemRegistrada {
    QVariant idRegistroAbate;
    QVariant idLoteAbate;
    QString banda;
    double idCarcacaPesagem = 0;
    // The station list's rows read with the commit; null: the list is to be read whole.
    const db::Query *listaLida = nullptr;
    // The read after a good commit failed (the list is then read whole).
    std::optional<db::DatabaseError> falhaListas;
};

// The registration of one half, in its phases, on the workflow's model: one
// short transaction that reads the carcass again under its lock, writes the
// DIF row, the weighing row, the carcass row and the occurrences waiting for
// it, and commits. Run the phases in the order declared; any of them throws
// on a refusal or a failure, leaving the transaction for the caller to roll
// back (the occurrences' rows are put back as typed when the commit fails).
// Nothing here talks to the operator.
class RegistroPesagemDIF {
    // The station's texts keep the workflow's context.
    Q_DECLARE_TR_FUNCTIONS(station::FluxoPesagemDIF)
public:
    // What the station registers: the half of the carcass now current in the
    // model, with weight `peso`.
    struct Dados {
        int codigoEmpresa = 0;
        QDate dataAbate;
        QString nomeTerminal;
        QString codBarra;
        QString banda;   // "A" or "B"
        double peso = 0;
        ParametrosPesagem pesagem;
    };
    RegistroPesagemDIF(ModeloPesagemDIF &modelo, Dados dados);
    RegistroPesagemDIF(const RegistroPesagemDIF &) = delete;
    RegistroPesagemDIF &operator=(const RegistroPesagemDIF &) = delete;

    // The refusal text when the carcass's flags say the half is classified already.
    static QString jaClassificada(db::Query &carcaca, const QString &banda);

    // Opens the transaction and reads the carcass again under its lock, with
    // its DIF row, its weighing row as identified and the lot's weighed
    // halves (the lot locked first); for a carcass without a weighing row the
    // class of this half's weight and the new keys as well. One exchange.
    void releSobTrava();
    // The half still to be weighed here, then what the first read left out:
    // the class of the carcass's total and the new keys (one exchange).
    void confere();
    // The carcass's DIF row: its exit weight of this half.
    void gravaDIF();
    // The weighing row the carcass points at now, or a new one: this half's
    // weight, ordinal, order and class of the whole carcass.
    void gravaPesagem();
    // The carcass row: only the columns of this half and the shared ones.
    void gravaCarcaca();
    // The occurrences waiting in the list without a carcass get this one.
    void gravaOcorrencias();
    // Every write, the commit and the station list's rows of the weighing
    // row, in one exchange; the datasets' updates are settled.
    PesagemRegistrada confirma();

private:
    // The weight a class is looked up for: the carcass's total, less the
    // default discount where it applies.
    double pesoClasse(double total) const;
    void preparaSequencias(std::vector<db::Query *> &leituras, bool doDIF, bool daPesagem);
    // The station list's rows that change with this registration, read with
    // the commit; null when the whole list is to be read instead.
    db::Query *preparaLista();
    // Puts the occurrences back as typed, reading nothing.
    void devolveOcorrencias();

    struct Espera {
        int linha;
        QVariant registro;
        QVariant banda;
        QVariant codigo;
        QVariant descricaoTipo;
    };

    ModeloPesagemDIF &m_modelo;
    const Dados m_dados;
    // The station's choices and the carcass as identified.
    QVariant m_idRegistro;
    QVariant m_idLote;
    QVariant m_especie;
    QVariant m_idPesagemLida;
    QVariant m_destino;
    double m_pesagemDestino = 0;
    QVariant m_motivo;
    QVariant m_tipificacao;
    QVariant m_qualidade;
    QVariant m_endereco;
    // As read under the lock.
    QVariant m_idPesagemAtual;
    QDateTime m_agora;
    QString m_usuario;
    double m_ordinal = 0;   // the lot's halves weighed before this one
    QVariant m_ordem;
    bool m_difNovo = false;
    bool m_pesagemNova = false;
    double m_total = 0;     // the carcass's weight with this half
    double m_idCarcacaPesagem = 0;
    std::vector<Espera> m_esperando;
};

} // namespace station
