#pragma once

#include <QStringList>

// The station process of a run (plant-load --station ...): one terminal
// running the station's workflow as the screen does, on its own session. It
// reads its plan (a JSON array, one line) and then "go" on standard input,
// and writes one event per line on standard output (see Evento).
//
// Arguments after --station: engine (sqlite|postgres), target (folder or
// libpq connection string), slaughter date (ISO), terminal name, start delay,
// interval and pause, in milliseconds.
int executaEstacao(const QStringList &argumentos);
