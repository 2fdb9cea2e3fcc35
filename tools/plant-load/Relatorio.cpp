/*
 * Turns the events of a finished run and the result of its checks into a table, some lines of text
 * and one JSON line on stdout, and into the exit code. relata first passes each event to soma
 * twice, once for its station and once for the whole run, so the samples are complete before a row
 * is printed. The times come from those samples, while the fault counts are taken from Verificacao
 * as they stand. Event times are in nanoseconds and are turned into milliseconds here.
 */
#include "Relatorio.h"

#include "Estatistica.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// Counts and samples of one station, or of the whole run. The lists can be shorter than
// registradas, because soma counts some registrations without measuring them.
struct Medidas {
    QList<double> gravacao;   // hand-over to commit, ms
    QList<double> travas;     // hand-over to locks held, ms
    QList<double> retidas;    // locks held to commit, ms
    int registradas = 0, estornadas = 0, recusadas = 0;
    void soma(const Evento &e)
    {
        // Other kinds, such as "restored", add nothing here. A reversal with ok false is left out
        // of the count too; verifica reports it as an error.
        if (e.kind == QLatin1String("registered")) {
            ++registradas;
            if (e.outage)
                return;   // it waited for the server: no measure of the registration
            gravacao << double(e.commitNs - e.handoverNs) / 1e6;
            // A locksNs of 0 means the event has no lock time, so neither list gets a value. With
            // hand-over at 1000000, locks at 3000000 and commit at 253000000, gravacao gets 252,
            // travas 2 and retidas 250.
            if (e.locksNs) {
                travas << double(e.locksNs - e.handoverNs) / 1e6;
                retidas << double(e.commitNs - e.locksNs) / 1e6;
            }
        } else if (e.kind == QLatin1String("reversed") && e.ok) {
            ++estornadas;
        } else if (e.kind == QLatin1String("refused")) {
            ++recusadas;
        }
    }
    // max_element gives end() for an empty list, which must not be dereferenced, so no samples
    // reads as 0.
    double maximo(const QList<double> &l) const { return l.isEmpty() ? 0 : *std::max_element(l.begin(), l.end()); }
};

QString linhaTabela(const QString &nome, const Medidas &m)
{
    // The order and widths repeat those of the header in relata and must change together with it.
    // A negative width aligns to the left.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(nome, -10)
        .arg(m.registradas, 10)
        .arg(m.estornadas, 8)
        .arg(m.recusadas, 7)
        .arg(percentil(m.gravacao, 50), 8, 'f', 1)
        .arg(percentil(m.gravacao, 95), 8, 'f', 1)
        .arg(m.maximo(m.gravacao), 8, 'f', 1)
        .arg(m.maximo(m.travas), 12, 'f', 1);
}

// One decimal for the JSON values: 12.34 becomes 123.4, then 123, then 12.3.
double arredonda(double v) { return std::round(v * 10) / 10; }

} // namespace

int relata(const Opcoes &o, const QList<Evento> &eventos, const Verificacao &v, double segundos,
           const QList<qint64> &voltas)
{
    // QMap keeps its keys sorted, so the rows come out by station name, whatever the order of the
    // events.
    QMap<QString, Medidas> porEstacao;
    Medidas todas;
    for (const Evento &e : eventos) {
        porEstacao[e.station].soma(e);
        todas.soma(e);
    }
    QTextStream out(stdout);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
               .arg(QStringLiteral("station"), -10)
               .arg(QStringLiteral("registered"), 10)
               .arg(QStringLiteral("reversed"), 8)
               .arg(QStringLiteral("refused"), 7)
               .arg(QStringLiteral("p50 ms"), 8)
               .arg(QStringLiteral("p95 ms"), 8)
               .arg(QStringLiteral("max ms"), 8)
               .arg(QStringLiteral("lock max ms"), 12)
        << '\n';
    for (auto i = porEstacao.cbegin(); i != porEstacao.cend(); ++i)
        out << linhaTabela(i.key(), i.value()) << '\n';
    // The percentiles of this row are taken over all samples together; they are not an average of
    // the rows above.
    out << linhaTabela(QStringLiteral("all"), todas) << '\n';
    out << QStringLiteral("checks: lost %1, duplicates %2, duplicate ordinals %3, stray occurrences %4, "
                          "missing occurrences %5, not reversed %6, inconsistent %7, errors %8")
               .arg(v.lost)
               .arg(v.duplicates)
               .arg(v.duplicateOrdinals)
               .arg(v.strayOccurrences)
               .arg(v.missingOccurrences)
               .arg(v.notReversed)
               .arg(v.inconsistent)
               .arg(v.errors)
        << '\n';
    // Every registration held its locks at least as long as the station's
    // pause: the pause runs inside the transaction, and every other station
    // that needs those locks waits for it.
    const double menorRetencao =
        todas.retidas.isEmpty() ? 0 : *std::min_element(todas.retidas.begin(), todas.retidas.end());
    // The shortest hold decides: with a pause of 200 ms, a least hold of 200.4 passes and a single
    // one of 199.9 makes this false. Without a pause, or with nothing measured, there is nothing
    // to prove and it stays false.
    const bool pausaNaTransacao = o.pausaMs > 0 && !todas.retidas.isEmpty() && menorRetencao >= o.pausaMs;
    out << QStringLiteral("locks held to commit: p50 %1 ms, least %2 ms%3")
               .arg(percentil(todas.retidas, 50), 0, 'f', 1)
               .arg(menorRetencao, 0, 'f', 1)
               .arg(pausaNaTransacao ? QStringLiteral(" - the %1 ms pause is inside the transaction").arg(o.pausaMs)
                                     : QString())
        << '\n';
    // The limit applies to the printed lines only; the counts above and the exit code cover every
    // fault. 45 details give 40 lines and "... 5 more".
    const int mostrados = 40;
    for (qsizetype i = 0; i < v.detalhes.size() && i < mostrados; ++i)
        out << "  " << v.detalhes.at(i) << '\n';
    if (v.detalhes.size() > mostrados)
        out << "  ... " << v.detalhes.size() - mostrados << " more\n";
    // Each station's first reopening after each outage, from the moment the
    // server took connections again (a station may be back before the
    // restart command said so: counted as 0).
    double reconexaoMax = 0;
    int reaberturas = 0;
    bool quedaFalhou = false;
    QMap<QString, QList<qint64>> voltasPorEstacao;
    double semServidorMax = 0;   // a station's longest time without its session
    for (const Evento &e : eventos) {
        if (e.kind == QLatin1String("restored")) {
            voltasPorEstacao[e.station] << e.endNs;
            // Without a start time the length of the gap is unknown, so such an event counts as a
            // reopening only.
            if (e.startNs > 0)
                semServidorMax = std::max(semServidorMax, double(e.endNs - e.startNs) / 1e6);
        }
    }
    for (auto i = voltasPorEstacao.cbegin(); i != voltasPorEstacao.cend(); ++i)
        reaberturas += int(i.value().size());
    for (qsizetype k = 0; k < voltas.size(); ++k) {
        // A failed restart has no moment to measure from. It is skipped here, but it still makes
        // the exit code 1.
        if (voltas[k] < 0) {
            quedaFalhou = true;
            continue;
        }
        for (auto i = voltasPorEstacao.cbegin(); i != voltasPorEstacao.cend(); ++i) {
            // The station's first reopening after the previous outage ended is this one's.
            const qint64 depoisDe = k > 0 ? voltas[k - 1] : 0;
            for (const qint64 de : i.value()) {
                if (de <= depoisDe)
                    continue;
                reconexaoMax = std::max(reconexaoMax, std::max(0.0, double(de - voltas[k]) / 1e6));
                break;
            }
        }
    }
    // The text line appears only for runs with outages; the JSON carries the same fields in every
    // run, as zeros when there were none.
    if (!voltas.isEmpty())
        out << QStringLiteral("suite server restarted %1 time(s)%2; stations reopened their sessions %3 time(s), "
                              "at most %4 ms after it took connections again, %5 ms without it at most")
                   .arg(voltas.size())
                   .arg(quedaFalhou ? QStringLiteral(" (a restart FAILED)") : QString())
                   .arg(reaberturas)
                   .arg(reconexaoMax, 0, 'f', 1)
                   .arg(semServidorMax, 0, 'f', 1)
            << '\n';
    const QJsonObject json{
        {QStringLiteral("registered"), v.registered},
        {QStringLiteral("reversed"), v.reversed},
        {QStringLiteral("refused"), v.refused},
        {QStringLiteral("lost"), v.lost},
        {QStringLiteral("duplicates"), v.duplicates},
        {QStringLiteral("duplicate_ordinals"), v.duplicateOrdinals},
        {QStringLiteral("stray_occurrences"), v.strayOccurrences},
        {QStringLiteral("missing_occurrences"), v.missingOccurrences},
        {QStringLiteral("not_reversed"), v.notReversed},
        {QStringLiteral("inconsistent"), v.inconsistent},
        {QStringLiteral("errors"), v.errors},
        {QStringLiteral("p50_ms"), arredonda(percentil(todas.gravacao, 50))},
        {QStringLiteral("p95_ms"), arredonda(percentil(todas.gravacao, 95))},
        {QStringLiteral("p99_ms"), arredonda(percentil(todas.gravacao, 99))},
        {QStringLiteral("max_ms"), arredonda(todas.maximo(todas.gravacao))},
        {QStringLiteral("lock_wait_max_ms"), arredonda(todas.maximo(todas.travas))},
        {QStringLiteral("locks_held_p50_ms"), arredonda(percentil(todas.retidas, 50))},
        {QStringLiteral("pause_in_transaction"), pausaNaTransacao},
        {QStringLiteral("stations"), o.estacoes},
        {QStringLiteral("engine"), nomeMotor(o.alvo.engine)},
        {QStringLiteral("seconds"), arredonda(segundos)},
        {QStringLiteral("outages"), int(voltas.size())},
        {QStringLiteral("station_outages"), reaberturas},
        {QStringLiteral("reconnect_max_ms"), arredonda(reconexaoMax)},
        {QStringLiteral("without_server_max_ms"), arredonda(semServidorMax)},
    };
    // Compact keeps the object on a single line, so a reader can take the last line of the output
    // whole. Qt::endl also flushes the stream.
    out << QJsonDocument(json).toJson(QJsonDocument::Compact) << Qt::endl;
    // Only failed checks and failed restarts count. Slow times, or a pause not shown to be inside
    // the transaction, leave the result at 0.
    return v.falhou() || quedaFalhou ? 1 : 0;
}
