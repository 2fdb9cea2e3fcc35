#pragma once

#include "Evento.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QStringList>

// What a run left in the database, checked against what its stations said
// they did. Every count but the first three is a fault.
struct Verificacao {
    int registered = 0;
    int reversed = 0;
    int refused = 0;
    int lost = 0;                   // reported registered, not reversed, not weighed as reported
    int duplicates = 0;             // a half registered twice
    int duplicateOrdinals = 0;      // halves of a lot beyond the first with one ordinal
    int strayOccurrences = 0;       // on a half not weighed, not typed for its registration, or twice
    int missingOccurrences = 0;     // typed for a registration that stands, not stored
    int notReversed = 0;            // reported reversed, still weighed
    int inconsistent = 0;           // flags, weighing row and DIF row disagree; weighed with no registration
    int errors = 0;                 // unexpected dialog texts and refusals, stations that failed
    QStringList detalhes;

    bool falhou() const
    {
        return lost || duplicates || duplicateOrdinals || strayOccurrences || missingOccurrences || notReversed
               || inconsistent || errors;
    }
};

struct EntradaVerificacao {
    QDate dia;
    QList<Evento> eventos;          // every station's, each station's in its order
    QSet<qlonglong> tocadas;        // carcasses the run may have touched (all waiting before it)
    QSet<qlonglong> disputadas;     // carcasses two stations went for
    QString prefixoTerminais;       // the run's terminal names start with it
};

// Reads the database on "Data_Base" with the checker's own statements.
Verificacao verifica(const EntradaVerificacao &entrada);
