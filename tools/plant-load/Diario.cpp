/*
 * Saves a run to a text file and rebuilds it from there. The writer puts the run's settings and
 * carcass sets in a header, then one line for each event in list order. The reader accepts the
 * file only if the header carries journal number 1, then appends the events in file order, so
 * their sequence survives the round trip.
 */
#include "Diario.h"

#include "db/DatabaseError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

QSet<qlonglong> conjunto(const QJsonArray &a)
{
    QSet<qlonglong> s;
    for (const QJsonValue &v : a)
        s.insert(qlonglong(v.toDouble()));
    return s;
}

QJsonArray lista(const QSet<qlonglong> &s)
{
    // A QSet iterates in no fixed order; sorting makes equal sets give the same text.
    QList<qlonglong> ordenada(s.begin(), s.end());
    std::sort(ordenada.begin(), ordenada.end());
    QJsonArray a;
    for (qlonglong v : ordenada)
        a.append(v);
    return a;
}

} // namespace

void escreveDiario(const QString &arquivo, const Diario &d)
{
    QFile f(arquivo);
    // Truncate replaces whatever an earlier run left under this name.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::DatabaseError(QStringLiteral("cannot write the journal %1: %2").arg(arquivo, f.errorString()));
    const QJsonObject cabecalho{{QStringLiteral("journal"), 1},
                                {QStringLiteral("date"), d.dia.toString(Qt::ISODate)},
                                {QStringLiteral("stations"), d.estacoes},
                                {QStringLiteral("pause_ms"), d.pausaMs},
                                {QStringLiteral("touched"), lista(d.tocadas)},
                                {QStringLiteral("disputed"), lista(d.disputadas)}};
    // Compact output has no line breaks, which matters because the reader takes exactly one line
    // as the header.
    f.write(QJsonDocument(cabecalho).toJson(QJsonDocument::Compact) + '\n');
    for (const Evento &e : d.eventos)
        f.write(e.linha().toUtf8() + '\n');
}

Diario leDiario(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DatabaseError(QStringLiteral("cannot read the journal %1: %2").arg(arquivo, f.errorString()));
    const QJsonObject cabecalho = QJsonDocument::fromJson(f.readLine()).object();
    // An empty or non-JSON first line parses to an empty object, whose number reads as 0, so it is
    // refused here too.
    if (cabecalho.value(QStringLiteral("journal")).toInt() != 1)
        throw db::DatabaseError(QStringLiteral("%1 is not a plant-load journal").arg(arquivo));
    Diario d;
    d.dia = QDate::fromString(cabecalho.value(QStringLiteral("date")).toString(), Qt::ISODate);
    d.estacoes = cabecalho.value(QStringLiteral("stations")).toInt();
    d.pausaMs = cabecalho.value(QStringLiteral("pause_ms")).toInt();
    d.tocadas = conjunto(cabecalho.value(QStringLiteral("touched")).toArray());
    d.disputadas = conjunto(cabecalho.value(QStringLiteral("disputed")).toArray());
    while (!f.atEnd()) {
        const QByteArray linha = f.readLine().trimmed();
        if (!linha.isEmpty())
            d.eventos << Evento::fromJson(QJsonDocument::fromJson(linha).object());
    }
    return d;
}
