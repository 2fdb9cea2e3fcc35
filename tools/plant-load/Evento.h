#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// What a station process did, one event per line of its output (and of the
// run's journal). Times are the machine's monotonic clock in nanoseconds, so
// the events of all stations of one run can be set side by side.
struct Evento {
    // "ready", "registered", "refused", "reversed", "skipped", "misread",
    // "dialog" (a text no station expects), "error" (the station stopped),
    // "lost" and "restored" (the suite's server; startNs lost, endNs back), "done"
    QString kind;
    QString station;
    qlonglong carcaca = 0;
    QString banda;
    qlonglong lote = 0;
    int numeroCarcaca = 0;      // the lot ordinal the registration wrote
    double peso = 0;
    QList<int> ocorrencias;     // occurrences typed for this registration
    bool invasao = false;       // a half of another station's carcass
    qint64 handoverNs = 0;      // RegistraPesagemDIF called
    qint64 locksNs = 0;         // travasObtidas
    qint64 commitNs = 0;        // pesagemGravada
    qint64 startNs = 0;         // reversal asked
    qint64 endNs = 0;           // reversal over
    bool ok = true;             // the reversal said it reversed
    bool outage = false;        // the step waited for the suite's server to come back
    QString text;

    QJsonObject toJson() const;
    static Evento fromJson(const QJsonObject &o);
    QString linha() const;      // one compact JSON line
};

// The machine's monotonic clock in nanoseconds, as every event gives its times.
qint64 relogioNs();
