#pragma once

#include "Evento.h"
#include "Opcoes.h"
#include "Plano.h"

#include <QDate>
#include <QList>

// The run's terminal names: this prefix and the station's number, 01 on.
inline const QString kPrefixoTerminal = QStringLiteral("CARGA-");

// Starts one station process per station of the plan (this program in its
// station mode), lets them go together once all are ready, and collects
// what they say until they end or the time limit stops them. Returns their
// events, each station's in its order; segundos is the time they ran. With
// an outage command, runs it as the registrations pass each of o.quedas
// even shares of the plan; voltas gets the moment (relogioNs) each run
// ended, the server taking connections again, or -1 when it failed.
QList<Evento> rodaEstacoes(const Opcoes &o, const QDate &dia, const Plano &plano, double &segundos,
                           QList<qint64> &voltas);
