#pragma once

#include "labels/TEtiqueta.h"

#include <QString>

namespace labels {

// The stock records of a box label, on connection `alias` of the calling
// thread. Each lets the data layer's errors pass; RegistrosEstoque decides what
// a failure means for the job.

// New box number of the label's line (also stores the line's factory code in
// e.codigoFabricaCodBar); empty when it cannot be made.
QString geraNumeroCaixa(const QString &alias, TEtiqueta &e);
// Writes the label's input lot (e.idLoteEntradaGerado), the reprocessed lot's
// cancellation (recorded in e.reprocessado), the internal labels' link and
// the automatic-production row.
void gravaLoteEntrada(const QString &alias, TEtiqueta &e);
// Adds each slaughter lot of e.listaLoteAbate to the input lot's links and
// empties the list (also when a write fails).
void gravaLotesAbate(const QString &alias, TEtiqueta &e);
// Puts the box on a free shelf position of its type ("P": the product's
// shelves, "A": loose shelves).
void ocupaPrateleira(const QString &alias, const TEtiqueta &e);
// Undoes what the flags of e say was written for the label (of a
// reprocessing, only what e.reprocessado says it wrote); commits the
// session's open transaction when anything ran. Returns whether anything ran.
bool cancelaLoteEntrada(const QString &alias, const TEtiqueta &e, const QString &motivo);

} // namespace labels
