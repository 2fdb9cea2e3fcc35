#pragma once

#include "Plano.h"
#include "suite/SuiteBuilder.h"

#include <QDate>
#include <QList>

// The suite a run works on, opened as "Data_Base" by the caller.
namespace preparacao {

// Creates a demo suite at the target when it holds none; true when it did.
bool criaSeFaltar(const suite::Target &alvo);

// The latest slaughter day of the demo company.
QDate diaDeAbate();

// The day's carcasses no station has touched: no half weighed or classified,
// no DIF row, no occurrence, a badge no other carcass of the day shares.
QList<CarcacaEspera> carcacasEmEspera(const QDate &dia);

// Adds carcasses to the day's lots, in turn, with badges after the day's
// last; returns how many. Throws when the badges would run past four digits.
int acrescentaCarcacas(const QDate &dia, int quantas);

} // namespace preparacao
