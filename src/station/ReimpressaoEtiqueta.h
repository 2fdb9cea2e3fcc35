#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace station {

class ModeloPesagemDIF;

// A carcass label as the station hands it to the label generator: the half,
// its weighing row and what the label shows of the carcass.
struct EtiquetaCarcaca {
    QString banda;               // "A" or "B"
    double idCarcacaPesagem = 0;
    QVariant idRegistroAbate;
    QString cracha;
    QVariant dataAbate;
};

// Which label a reprint makes again: the terminal's last carcass label, that
// of its last weighed half of the slaughter date (by the weighing order, as
// the reversal reads it) among the halves whose label the company's rules ask
// for. A half reversed since has no label to reprint.
namespace reimpressao {

std::optional<EtiquetaCarcaca> ultimaEtiqueta(ModeloPesagemDIF &modelo, const QDate &dataAbate,
                                              const QString &nomeTerminal);

} // namespace reimpressao

} // namespace station
