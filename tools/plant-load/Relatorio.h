#pragma once

#include "Evento.h"
#include "Opcoes.h"
#include "Verificacao.h"

#include <QList>

// Prints the table of the run (per station and in all), the checks and their
// details, and as the last line the JSON object. voltas: when the suite's
// server took connections again after each outage (-1: the restart failed).
// Returns the exit code: 1 when a check failed or an outage could not be
// made, else 0.
int relata(const Opcoes &o, const QList<Evento> &eventos, const Verificacao &v, double segundos,
           const QList<qint64> &voltas = {});
