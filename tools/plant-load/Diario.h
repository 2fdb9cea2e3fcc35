#pragma once

#include "Evento.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

// What a run did, kept so that its checks can run again later on the suite
// as it is then: a JSON header line, then one line per station event.
struct Diario {
    QDate dia;
    int estacoes = 0;
    int pausaMs = 0;
    QSet<qlonglong> tocadas;
    QSet<qlonglong> disputadas;
    QList<Evento> eventos;
};

// Both throw db::DatabaseError naming the file.
void escreveDiario(const QString &arquivo, const Diario &d);
Diario leDiario(const QString &arquivo);
