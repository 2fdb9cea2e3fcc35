#pragma once

#include <QString>

namespace station {

// The two statements whose rows the station reports to the traceability
// service after a registration; the traceability client maps their columns
// to the JSON bodies.
namespace relatorios {

// One row per half of the carcass (:banda 1 or 2) of the lot's classified
// carcasses. Parameters: ID_LOTE_ABATE_1 and ID_LOTE_ABATE_2 (both the
// carcass's lot), ID_REGISTRO_ABATE, DIF (1 at the DIF terminal), banda.
QString textoEnviaClassificacaoAbate();

// The weight of both halves of the carcass, one row each, half 1 first.
// Parameters: id_lote_abate, id_registro_abate.
QString textoEnviaPesoResgate();

} // namespace relatorios

} // namespace station
