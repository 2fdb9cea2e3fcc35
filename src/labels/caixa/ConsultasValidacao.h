#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace labels {

// The larger statements of the box-label checks, on connection `alias` of the
// calling thread. Each lets the data layer's errors pass.

// Pieces of production order item `idItemTabelaPcp` (product `codigoProduto`)
// that the raw material that entered production still allows, rounded to 2
// decimals; nothing when the item is not of that product.
std::optional<double> quantidadePcRestante(const QString &alias, const QString &codigoProduto, const QVariant &idItemTabelaPcp);

// The largest return balance among the production orders of order
// `idTabelaPcp` for the return piece type of product `sequencialProduto`:
// boning weight of that piece type minus the returns already recorded. Nothing
// when the order has no production order.
std::optional<double> saldoRetorno(const QString &alias, const QVariant &idTabelaPcp, double sequencialProduto);

} // namespace labels
