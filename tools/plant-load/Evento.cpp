/*
 * Converts events to JSON and back, and supplies the clock they are stamped with. The writer
 * leaves out fields that hold their default, and the reader turns an absent key into that same
 * default, so the lines stay short. Which times are written depends on the kind of event.
 */
#include "Evento.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>

QJsonObject Evento::toJson() const
{
    QJsonObject o{{QStringLiteral("event"), kind}};
    auto poe = [&o](const char *nome, const QJsonValue &v) { o.insert(QLatin1String(nome), v); };
    if (!station.isEmpty())
        poe("station", station);
    // The half goes out only along with a carcass; without one it is dropped.
    if (carcaca) {
        poe("carcass", carcaca);
        poe("half", banda);
    }
    if (lote)
        poe("lot", lote);
    if (numeroCarcaca)
        poe("ordinal", numeroCarcaca);
    if (peso != 0)
        poe("weight", peso);
    if (!ocorrencias.isEmpty()) {
        QJsonArray a;
        for (int c : ocorrencias)
            a.append(c);
        poe("occurrences", a);
    }
    if (invasao)
        poe("intrusion", true);
    // A reversal starts as a copy of its registration; testing the kind keeps the copied times out
    // of its line. Times travel as strings because a double holds integers exactly only up to
    // 2^53, about 104 days of nanoseconds.
    if (kind == QLatin1String("registered")) {
        poe("handover_ns", QString::number(handoverNs));
        poe("locks_ns", QString::number(locksNs));
        poe("commit_ns", QString::number(commitNs));
    }
    if (kind == QLatin1String("reversed")) {
        poe("start_ns", QString::number(startNs));
        poe("end_ns", QString::number(endNs));
        poe("ok", ok);
    }
    // A "lost" line has end_ns "0", since the server is not back yet.
    if (kind == QLatin1String("lost") || kind == QLatin1String("restored")) {
        poe("start_ns", QString::number(startNs));
        poe("end_ns", QString::number(endNs));
    }
    if (outage)
        poe("outage", true);
    if (!text.isEmpty())
        poe("text", text);
    return o;
}

Evento Evento::fromJson(const QJsonObject &o)
{
    Evento e;
    // An absent key gives an empty string, which converts to 0.
    auto ns = [&o](const char *nome) { return o.value(QLatin1String(nome)).toString().toLongLong(); };
    e.kind = o.value(QStringLiteral("event")).toString();
    e.station = o.value(QStringLiteral("station")).toString();
    e.carcaca = qlonglong(o.value(QStringLiteral("carcass")).toDouble());
    e.banda = o.value(QStringLiteral("half")).toString();
    e.lote = qlonglong(o.value(QStringLiteral("lot")).toDouble());
    e.numeroCarcaca = o.value(QStringLiteral("ordinal")).toInt();
    e.peso = o.value(QStringLiteral("weight")).toDouble();
    for (const QJsonValue &v : o.value(QStringLiteral("occurrences")).toArray())
        e.ocorrencias << v.toInt();
    e.invasao = o.value(QStringLiteral("intrusion")).toBool();
    e.handoverNs = ns("handover_ns");
    e.locksNs = ns("locks_ns");
    e.commitNs = ns("commit_ns");
    e.startNs = ns("start_ns");
    e.endNs = ns("end_ns");
    // Defaults to true, as the key is written for reversals only.
    e.ok = o.value(QStringLiteral("ok")).toBool(true);
    e.outage = o.value(QStringLiteral("outage")).toBool();
    e.text = o.value(QStringLiteral("text")).toString();
    return e;
}

QString Evento::linha() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

qint64 relogioNs()
{
    // The steady clock ignores changes to the system time; its values serve for differences, not
    // as dates.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
