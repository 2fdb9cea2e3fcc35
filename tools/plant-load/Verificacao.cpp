/*
 * Replays the stations' events into the state the database should be in, reads the state it is in,
 * and counts each difference. The events give the registrations that stand, the halves reversed
 * and the last registration of each carcass; leCarcacas gives the day's carcasses. The two are
 * then compared in both directions: halves, then occurrences, then lot ordinals, the last over the
 * whole day and not just the carcasses touched. The maps hold pointers into the caller's event
 * list, which must stay unchanged until verifica returns. The database is only read.
 */
#include "Verificacao.h"

#include "db/Query.h"
#include "suite/DemoData.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Metade = std::pair<qlonglong, QString>;   // carcass, half

// The short form used in the messages: carcass 57, half A gives "57A".
QString nome(const Metade &m) { return QStringLiteral("%1%2").arg(m.first).arg(m.second); }

// leCarcacas fills this by position, so the order of the fields matters. Without a weighing row
// peso and numero are 0; saida stays null when no DIF row has an exit weight.
struct MetadeNoBanco {
    bool pesada = false;
    bool classificada = false;      // CLASSIFICADO(_BANDA_B) = 1 and CLASSIFICADO_DIF(_BANDA_B) = 1
    double peso = 0;                // weighing row
    QVariant saida;                 // DIF row's exit weight
    int numero = 0;                 // lot ordinal
};

// apontaPesagem says the carcass names a weighing row, temPesagem that this row exists. They are
// kept apart so that a reference to a deleted row shows up.
struct CarcacaNoBanco {
    qlonglong lote = 0;
    MetadeNoBanco a, b;
    bool apontaPesagem = false;
    bool temPesagem = false;
    int difs = 0;
};

std::map<qlonglong, CarcacaNoBanco> leCarcacas(const QDate &dia)
{
    db::Query q;
    // The LEFT JOIN keeps carcasses that have no weighing row, or whose reference leads nowhere;
    // an inner join would drop the very rows to be checked. DIF rows are read through subqueries,
    // so that two of them raise DIFS to 2 instead of returning the carcass twice. CLASSE is -1
    // when the pair of flags is neither both 1 nor both 0.
    q.setSql(QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE,\n"
        "       CASE WHEN R.DATA_PESAGEM_BANDA_A IS NULL THEN 0 ELSE 1 END AS A,\n"
        "       CASE WHEN R.DATA_PESAGEM_BANDA_B IS NULL THEN 0 ELSE 1 END AS B,\n"
        "       CASE WHEN COALESCE(R.CLASSIFICADO, 0) = 1 AND COALESCE(R.CLASSIFICADO_DIF, 0) = 1 THEN 1\n"
        "            WHEN COALESCE(R.CLASSIFICADO, 0) = 0 AND COALESCE(R.CLASSIFICADO_DIF, 0) = 0 THEN 0\n"
        "            ELSE -1 END AS CLASSE_A,\n"
        "       CASE WHEN COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 1 AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = 1 THEN 1\n"
        "            WHEN COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 0 AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = 0 THEN 0\n"
        "            ELSE -1 END AS CLASSE_B,\n"
        "       CASE WHEN R.ID_CARCACA_PESAGEM IS NULL THEN 0 ELSE 1 END AS APONTA,\n"
        "       CASE WHEN C.ID_CARCACA_PESAGEM IS NULL THEN 0 ELSE 1 END AS TEM_PESAGEM,\n"
        "       COALESCE(C.PESO1, 0) AS PESO1, COALESCE(C.PESO2, 0) AS PESO2,\n"
        "       COALESCE(C.CARCACA1, 0) AS CARCACA1, COALESCE(C.CARCACA2, 0) AS CARCACA2,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_DIF D\n"
        "         WHERE D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) AS DIFS,\n"
        "       (SELECT MAX(D.PESO_BANDA1_SAIDA) FROM VELKO_PEC.REGISTRO_ABATE_DIF D\n"
        "         WHERE D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) AS SAIDA1,\n"
        "       (SELECT MAX(D.PESO_BANDA2_SAIDA) FROM VELKO_PEC.REGISTRO_ABATE_DIF D\n"
        "         WHERE D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) AS SAIDA2\n"
        "  FROM VELKO_PEC.REGISTRO_ABATE R\n"
        "  LEFT JOIN VELKO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
        " WHERE R.CODIGO_EMPRESA = :EMPRESA AND R.DATA_ABATE = :DIA"));
    q.paramByName(QStringLiteral("EMPRESA")).setInteger(suite::demo::kCodigoEmpresa);
    q.paramByName(QStringLiteral("DIA")).setDate(dia);
    q.open();
    std::map<qlonglong, CarcacaNoBanco> carcacas;
    for (q.first(); !q.eof(); q.next()) {
        // The flags are small whole numbers, which a double holds exactly, so comparing them with
        // == is sound.
        auto n = [&q](const char *c) { return q.fieldByName(QLatin1String(c)).asFloat(); };
        CarcacaNoBanco c;
        c.lote = q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger();
        c.a = {n("A") == 1, n("CLASSE_A") == 1, n("PESO1"), q.fieldByName(QStringLiteral("SAIDA1")).value(),
               int(n("CARCACA1"))};
        c.b = {n("B") == 1, n("CLASSE_B") == 1, n("PESO2"), q.fieldByName(QStringLiteral("SAIDA2")).value(),
               int(n("CARCACA2"))};
        // A half whose two flags disagree is neither classified nor not.
        if (n("CLASSE_A") == -1)
            c.a.classificada = !c.a.pesada;
        // Set to the opposite of pesada, so that the flag check in verifica fails either way. With
        // CLASSIFICADO 1 and CLASSIFICADO_DIF 0, an unweighed half would otherwise read as not
        // classified and pass.
        if (n("CLASSE_B") == -1)
            c.b.classificada = !c.b.pesada;
        c.apontaPesagem = n("APONTA") == 1;
        c.temPesagem = n("TEM_PESAGEM") == 1;
        c.difs = int(n("DIFS"));
        carcacas[q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asInteger()] = c;
    }
    return carcacas;
}

// Weights pass through doubles and database columns, so they are compared within half a gram:
// 120.5 and 120.5004 are equal, 120.5 and 120.501 are not.
bool igual(double a, double b) { return std::fabs(a - b) < 0.0005; }

} // namespace

Verificacao verifica(const EntradaVerificacao &in)
{
    Verificacao v;
    // contador must be one of v's own counts. Using this keeps a count and its detail line
    // together; the few places that bypass it add to a count without a line of their own, or by
    // more than one.
    auto falha = [&v](int &contador, const QString &texto) {
        ++contador;
        v.detalhes << texto;
    };

    // What the stations say: the registrations that stand, the ones reversed.
    std::map<Metade, const Evento *> vigentes;
    // A reversal does not lower this number, so a half registered, reversed and registered again
    // also counts as a duplicate.
    std::map<Metade, int> registros;
    QSet<Metade> estornadas;
    for (const Evento &e : in.eventos) {
        const Metade m{e.carcaca, e.banda};
        if (e.kind == QLatin1String("registered")) {
            ++v.registered;
            // Only the second registration writes a detail line. Three registrations of one half
            // give duplicates 2 and one line.
            if (++registros[m] == 2)
                falha(v.duplicates, QStringLiteral("half %1 registered twice (again by %2)").arg(nome(m), e.station));
            else if (registros[m] > 2)
                ++v.duplicates;
            vigentes[m] = &e;
            // A new registration cancels the earlier reversal; otherwise the half, rightly weighed
            // again, would be reported as not reversed.
            estornadas.remove(m);
        } else if (e.kind == QLatin1String("reversed")) {
            // The registration is left standing, so the half is still expected to be weighed
            // further down.
            if (!e.ok) {
                falha(v.errors, QStringLiteral("%1: the reversal after %2 reversed nothing").arg(e.station, nome(m)));
                continue;
            }
            ++v.reversed;
            vigentes.erase(m);
            estornadas.insert(m);
        } else if (e.kind == QLatin1String("refused")) {
            ++v.refused;
            // A refusal is normal only on half A of a carcass that two stations went for. Anywhere
            // else it is an error.
            if (!in.disputadas.contains(e.carcaca) || e.banda != QLatin1String("A"))
                falha(v.errors, QStringLiteral("%1: half %2 refused, no other station went for it: %3")
                                    .arg(e.station, nome(m), e.text));
        } else if (e.kind == QLatin1String("dialog") || e.kind == QLatin1String("error")) {
            // A carcass of 0 means the event belongs to no half, so none is named. Line breaks in
            // the text become spaces to keep each detail on one line.
            falha(v.errors, QStringLiteral("%1: %2%3 \"%4\"")
                                .arg(e.station, e.kind,
                                     e.carcaca ? QStringLiteral(" at half %1").arg(nome(m)) : QString(),
                                     QString(e.text).replace(u'\n', u' ')));
        }
    }

    // Each carcass's last registration, when it stands.
    std::map<qlonglong, const Evento *> ultimas;
    // The latest is found by commit time, since the list holds one station after another and its
    // order says nothing about time between stations.
    for (const Evento &e : in.eventos)
        if (e.kind == QLatin1String("registered") && (!ultimas.count(e.carcaca) || ultimas[e.carcaca]->commitNs < e.commitNs))
            ultimas[e.carcaca] = &e;
    // A last registration that was reversed is dropped, and the one before it does not take its
    // place. If A commits, then B, and B is reversed, the carcass has no entry, so A is not
    // required to have an exit weight in the DIF row.
    for (auto i = ultimas.begin(); i != ultimas.end();) {
        const auto vigente = vigentes.find({i->first, i->second->banda});
        i = vigente != vigentes.end() && vigente->second == i->second ? std::next(i) : ultimas.erase(i);
    }

    const std::map<qlonglong, CarcacaNoBanco> carcacas = leCarcacas(in.dia);

    // Every half touched: as reported, and in agreement with itself.
    for (const qlonglong id : in.tocadas) {
        const auto achada = carcacas.find(id);
        if (achada == carcacas.end()) {
            // leCarcacas reads one company and one day, so a carcass moved out of either counts as
            // gone too.
            falha(v.inconsistent, QStringLiteral("carcass %1 is gone").arg(id));
            continue;
        }
        const CarcacaNoBanco &c = achada->second;
        for (const QString &banda : {QStringLiteral("A"), QStringLiteral("B")}) {
            const Metade m{id, banda};
            const MetadeNoBanco &h = banda == QLatin1String("A") ? c.a : c.b;
            const auto vigente = vigentes.find(m);
            if (vigente != vigentes.end()) {
                const Evento &r = *vigente->second;
                // The DIF row keeps the exit weight of the half weighed last only.
                const bool ultima = ultimas.count(id) && ultimas.at(id) == &r;
                // The first branch that matches decides, so a half gives at most one fault here. A
                // half that was not the last weighed may have no exit weight, but if it has one
                // that differs from the registered weight, that is inconsistent and not lost.
                if (!h.pesada || !h.classificada)
                    falha(v.lost, QStringLiteral("half %1 registered by %2 is not weighed").arg(nome(m), r.station));
                else if (!igual(h.peso, r.peso) || (ultima && (h.saida.isNull() || !igual(h.saida.toDouble(), r.peso))))
                    falha(v.lost, QStringLiteral("half %1 registered by %2 at %3 kg: weighing row %4, DIF row %5")
                                      .arg(nome(m), r.station)
                                      .arg(r.peso)
                                      .arg(h.peso)
                                      .arg(h.saida.isNull() ? QStringLiteral("none") : h.saida.toString()));
                else if (!h.saida.isNull() && !igual(h.saida.toDouble(), r.peso))
                    falha(v.inconsistent, QStringLiteral("half %1: DIF row's exit weight %2, registered %3")
                                              .arg(nome(m), h.saida.toString())
                                              .arg(r.peso));
            } else if (h.pesada && estornadas.contains(m)) {
                falha(v.notReversed, QStringLiteral("half %1 reported reversed is weighed").arg(nome(m)));
            } else if (h.pesada) {
                // tocadas also holds carcasses that no station reported, which is how a weighing
                // without any registration is found.
                falha(v.inconsistent, QStringLiteral("half %1 is weighed, no station registered it").arg(nome(m)));
            }
        }
        // One weighed half is enough to require the weighing row and the DIF row; with none
        // weighed, both must be absent.
        const bool alguma = c.a.pesada || c.b.pesada;
        // Each rule is tested on its own, so one carcass can add several to inconsistent.
        auto exige = [&](bool condicao, const char *o_que) {
            if (!condicao)
                falha(v.inconsistent, QStringLiteral("carcass %1 (A=%2 B=%3): %4")
                                          .arg(id)
                                          .arg(c.a.pesada)
                                          .arg(c.b.pesada)
                                          .arg(QLatin1String(o_que)));
        };
        exige(c.a.classificada == c.a.pesada, "half A's flags");
        exige(c.b.classificada == c.b.pesada, "half B's flags");
        exige(c.temPesagem == alguma && c.apontaPesagem == alguma, "weighing row");
        // With only A weighed at 120, PESO1 must be above 0 and PESO2 exactly not above it. With
        // neither half weighed the rule is skipped, as the row itself must then be absent.
        exige(!alguma || ((c.a.peso > 0) == c.a.pesada && (c.b.peso > 0) == c.b.pesada), "weighing row's weights");
        exige(c.difs == (alguma ? 1 : 0), "DIF row");
        exige((c.a.saida.isNull() || c.a.pesada) && (c.b.saida.isNull() || c.b.pesada), "DIF row's exit weights");
    }
    {
        // leCarcacas starts from the carcasses and cannot see a weighing row that none of them
        // points to, so these are looked for separately, by terminal name.
        db::Query q;
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM C WHERE C.NOME_TERMINAL LIKE :T\n"
                                "   AND NOT EXISTS (SELECT 1 FROM VELKO_PEC.REGISTRO_ABATE R\n"
                                "                    WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM)"));
        q.paramByName(QStringLiteral("T")).setString(in.prefixoTerminais + u'%');
        q.open();
        // However many rows there are, they add one to inconsistent; the number is in the text.
        if (const int orfas = int(q.field(0).asInteger()))
            falha(v.inconsistent, QStringLiteral("%1 weighing rows of the run's terminals with no carcass").arg(orfas));
    }

    // Occurrences: exactly the ones typed for the registration that stands.
    {
        db::Query q;
        // Occurrences with no carcass have no day to filter by, so they are taken from the whole
        // table.
        q.setSql(QStringLiteral("SELECT O.ID_REGISTRO_ABATE, O.BANDA, O.ID_OCORRENCIA_QUALIDADE\n"
                                "  FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA O\n"
                                "  LEFT JOIN VELKO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = O.ID_REGISTRO_ABATE\n"
                                " WHERE O.ID_REGISTRO_ABATE IS NULL\n"
                                "    OR (R.CODIGO_EMPRESA = :EMPRESA AND R.DATA_ABATE = :DIA)"));
        q.paramByName(QStringLiteral("EMPRESA")).setInteger(suite::demo::kCodigoEmpresa);
        q.paramByName(QStringLiteral("DIA")).setDate(in.dia);
        q.open();
        std::map<Metade, QList<int>> guardadas;
        for (q.first(); !q.eof(); q.next()) {
            if (q.field(0).isNull()) {
                falha(v.strayOccurrences, QStringLiteral("occurrence %1 with no carcass").arg(q.field(2).asInteger()));
                continue;
            }
            // Repeated codes are kept, because the comparison below counts copies.
            guardadas[{q.field(0).asInteger(), q.field(1).asString()}] << int(q.field(2).asInteger());
        }
        for (auto &[m, codigos] : guardadas) {
            const auto c = carcacas.find(m.first);
            const bool pesada = c != carcacas.end() && (m.second == QLatin1String("A") ? c->second.a.pesada
                                                                                        : c->second.b.pesada);
            QList<int> esperadas;
            const auto vigente = vigentes.find(m);
            const bool tocada = in.tocadas.contains(m.first);
            // For a touched half with no standing registration the list stays empty, so each
            // stored occurrence is a stray.
            if (tocada && vigente != vigentes.end())
                esperadas = vigente->second->ocorrencias;
            for (int codigo : codigos) {
                // removeOne uses up one expected copy at a time. With 3 and 7 typed and 3 and 3
                // stored, the first 3 matches, the second is a stray, and the 7 is reported
                // missing by the loop after this one.
                if (!pesada) {
                    falha(v.strayOccurrences, QStringLiteral("occurrence %1 on half %2, which is not weighed")
                                                  .arg(codigo)
                                                  .arg(nome(m)));
                } else if (tocada && !esperadas.removeOne(codigo)) {
                    falha(v.strayOccurrences, QStringLiteral("occurrence %1 on half %2 not typed for its registration")
                                                  .arg(codigo)
                                                  .arg(nome(m)));
                } else if (!tocada && codigos.count(codigo) > 1) {
                    // Nothing is known of what was typed for an untouched half, so only repeats
                    // are faults. Each copy counts: a code stored twice adds 2.
                    ++v.strayOccurrences;
                }
            }
        }
        // The opposite direction, from typed to stored. It starts from the registrations, so a
        // half with no stored occurrence at all is covered too.
        for (const auto &[m, e] : vigentes) {
            if (!in.tocadas.contains(m.first))
                continue;
            // A copy, so that striking out matches leaves guardadas as it was read.
            QList<int> restantes = guardadas.count(m) ? guardadas.at(m) : QList<int>();
            for (int codigo : e->ocorrencias)
                if (!restantes.removeOne(codigo))
                    falha(v.missingOccurrences,
                          QStringLiteral("occurrence %1 typed for half %2 is not stored").arg(codigo).arg(nome(m)));
        }
    }

    // Lot ordinals: one per weighed half of a lot, never repeated (a
    // reversal leaves a gap, not a second holder).
    {
        std::map<std::pair<qlonglong, int>, QStringList> porNumero;
        // All carcasses of the day take part, so an ordinal given in the run that repeats one from
        // before it is found as well.
        for (const auto &[id, c] : carcacas) {
            if (c.a.pesada)
                porNumero[{c.lote, c.a.numero}] << nome({id, QStringLiteral("A")});
            if (c.b.pesada)
                porNumero[{c.lote, c.b.numero}] << nome({id, QStringLiteral("B")});
        }
        for (const auto &[chave, metades] : porNumero) {
            if (metades.size() < 2)
                continue;
            // The first holder is not a fault: three halves with one ordinal add 2 and share a
            // single detail line.
            v.duplicateOrdinals += int(metades.size()) - 1;
            v.detalhes << QStringLiteral("lot %1: halves %2 share the ordinal %3")
                              .arg(chave.first)
                              .arg(metades.join(QStringLiteral(", ")))
                              .arg(chave.second);
        }
    }
    return v;
}
