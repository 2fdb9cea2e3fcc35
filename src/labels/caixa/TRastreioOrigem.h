#pragma once

#include <QDateTime>
#include <QString>

namespace labels {

// The balance of a traced raw-material reception item.
struct TRastreioOrigem {
    double idOrdemRecebimento = 0;  // reception (receiving order)
    QDateTime dataRecebimento;
    double idRastreioOrigem = 0;    // traced reception item
    double pesoRecepcionado = 0;    // weight received
    double pesoProduzido = 0;       // weight already used by production
    double saldoProduzir = 0;       // received minus produced
    QString unidadeMedida;          // the product's unit of measure
};

// The balance of traced reception item `idRastreioOrigem` on connection
// `alias`; all zero with an empty unit when there is no such item (or it is
// ignored). Lets the data layer's errors pass.
TRastreioOrigem BuscaRastreioOrigem(double idRastreioOrigem, const QString &alias = QStringLiteral("data_base"));

} // namespace labels
