#pragma once

#include "ModeloPesagemDIF.h"

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace station {

// The reversal of the last half this terminal weighed on the slaughter date:
// one short transaction that either undoes the whole weighing (DIF row,
// occurrences, carcass weighing row and the half's classification in the
// slaughter record) or leaves everything as it was. Nothing is reported to
// the traceability service and nothing is said to the operator here: the
// result says what to show once the transaction is over.
class EstornoPesagemDIF {
    // The station's texts keep the workflow's context.
    Q_DECLARE_TR_FUNCTIONS(station::FluxoPesagemDIF)
public:
    enum class Situacao {
        Estornada,
        SemPesagem,       // the terminal has no weighing on the date
        SemRegistroDIF,   // the date has no DIF row at all: nothing changed
        Falha,            // rolled back; erro says why
    };
    struct Resultado {
        Situacao situacao;
        QString erro;
        // A failure because the suite's server went away (the reversal may
        // or may not have committed: the list read once it is back says).
        bool semServidor = false;
    };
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

    EstornoPesagemDIF(ModeloPesagemDIF &modelo, int codigoEmpresa, const QDate &dataAbate, const QString &nomeTerminal);

    // The whole reversal, committed or rolled back; never throws.
    Resultado executa();

private:
    // The terminal's last weighing, read again once its carcass is locked;
    // none when the terminal has none on the date.
    std::optional<Pesagem> travaUltima();
    Situacao desfaz(const Pesagem &p);
    // The carcass's DIF row.
    void desfazDIF(const Pesagem &p);
    // The half's occurrences.
    void apagaOcorrencias(const Pesagem &p);
    // The weighing row (the other half classed again, or the row removed)
    // and the half's columns of the carcass.
    void desfazPesagem(const Pesagem &p);

    ModeloPesagemDIF &m_modelo;
    const int m_codigoEmpresa;
    const QDate m_dataAbate;
    const QString m_nomeTerminal;
};

} // namespace station
