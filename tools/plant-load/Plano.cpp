/*
 * Deals the waiting carcasses out to the stations and converts a station's steps to and from JSON.
 * montaPlano first gives each station its halves with the intrusions slipped in, then draws
 * reversals and misreads in a second pass. All chance comes from one generator seeded by
 * p.semente, so the same list and parameters give the same plan, while adding or moving a draw
 * shifts the ones after it.
 */
#include "Plano.h"

#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// Rounded up: 5 halves take 3 carcasses, the last of them weighed on its half A alone.
int carcacasPorEstacao(const ParametrosPlano &p) { return (p.metades + 1) / 2; }

} // namespace

int carcacasNecessarias(const ParametrosPlano &p)
{
    return p.estacoes * carcacasPorEstacao(p) + (p.pctEngano > 0 ? p.estacoes : 0);
}

// espera must hold at least carcacasNecessarias(p) carcasses, as they are taken by position.
Plano montaPlano(const QList<CarcacaEspera> &espera, const ParametrosPlano &p)
{
    Plano plano;
    QRandomGenerator sorte(p.semente);
    const int n = p.estacoes;
    const int porEstacao = carcacasPorEstacao(p);
    // With 4 stations, station 1 owns positions 1, 5, 9 and so on, so on the same turn the
    // stations hold neighbouring carcasses.
    auto propria = [&](int estacao, int j) { return espera.at(j * n + estacao); };
    // bounded(100) gives 0 to 99, so 100 always hits; 0 does not, and uses up no random number.
    auto sorteia = [&sorte](int pct) { return pct > 0 && int(sorte.bounded(100)) < pct; };
    auto item = [&](const CarcacaEspera &c, const QString &banda) {
        ItemPlano i;
        i.carcaca = c.id;
        i.cracha = c.cracha;
        i.lote = c.lote;
        i.banda = banda;
        // From 110.0 to 159.9 in steps of 0.1: a draw of 123 gives 122.3.
        i.peso = 110 + sorte.bounded(500) / 10.0;
        // Occurrence 8 is kept for the carcasses read by mistake.
        i.ocorrencia = sorteia(50) ? 1 + int(sorte.bounded(7)) : 0;
        return i;
    };
    for (int j = 0; j < n * porEstacao; ++j)
        plano.tocadas.insert(espera.at(j).id);
    if (p.pctEngano > 0) {
        for (int k = 0; k < n; ++k) {
            // The n carcasses right after the dealt ones, which is why carcacasNecessarias adds
            // one per station under the same condition.
            plano.enganos << espera.at(n * porEstacao + k);
            plano.tocadas.insert(plano.enganos.last().id);
        }
    }

    for (int k = 0; k < n; ++k) {
        QList<ItemPlano> itens;
        for (int j = 0; j < porEstacao; j += 2) {
            const CarcacaEspera um = propria(k, j);
            if (j + 1 < porEstacao && sorteia(50)) {
                // Two carcasses interleaved: A, A, B, B.
                const CarcacaEspera dois = propria(k, j + 1);
                itens << item(um, QStringLiteral("A")) << item(dois, QStringLiteral("A")) << item(um, QStringLiteral("B"))
                      << item(dois, QStringLiteral("B"));
            } else {
                itens << item(um, QStringLiteral("A")) << item(um, QStringLiteral("B"));
                if (j + 1 < porEstacao) {
                    const CarcacaEspera dois = propria(k, j + 1);
                    itens << item(dois, QStringLiteral("A")) << item(dois, QStringLiteral("B"));
                }
            }
        }
        // Each carcass brought two steps, so an odd metades drops the B of the last one.
        itens = itens.mid(0, p.metades);
        // Now and then the station goes for the neighbour's carcass of the
        // moment, just before its own of the same turn.
        QList<ItemPlano> comDisputas;
        int turno = 0;
        for (const ItemPlano &i : itens) {
            if (i.banda == QLatin1String("A")) {
                // The last station's neighbour is station 0. turno counts the half As passed, and
                // as these come in dealing order in both patterns, propria(vizinha, turno) is the
                // carcass the neighbour reaches on the same turn. Intrusions come on top of
                // metades.
                const int vizinha = (k + 1) % n;
                if (n > 1 && turno < porEstacao && sorteia(p.pctDisputa)) {
                    ItemPlano invasao = item(propria(vizinha, turno), QStringLiteral("A"));
                    invasao.invasao = true;
                    plano.disputadas.insert(invasao.carcaca);
                    comDisputas << invasao;
                }
                ++turno;
            }
            comDisputas << i;
        }
        plano.estacoes << comDisputas;
    }

    // A pass of its own, because the last station may dispute a carcass of station 0, whose steps
    // were built first.
    for (int k = 0; k < n; ++k) {
        for (ItemPlano &i : plano.estacoes[k]) {
            // A disputed carcass is never reversed: whichever station wins it
            // keeps both halves on its own weighing row.
            i.estorna = !plano.disputadas.contains(i.carcaca) && sorteia(p.pctEstorno);
            if (!plano.enganos.isEmpty() && sorteia(p.pctEngano)) {
                i.engano = plano.enganos.at(k).id;
                i.crachaEngano = plano.enganos.at(k).cracha;
            }
        }
    }
    return plano;
}

QJsonArray paraJson(const QList<ItemPlano> &itens)
{
    QJsonArray a;
    for (const ItemPlano &i : itens) {
        QJsonObject o{{QStringLiteral("carcass"), i.carcaca}, {QStringLiteral("badge"), i.cracha},
                      {QStringLiteral("lot"), i.lote},        {QStringLiteral("half"), i.banda},
                      {QStringLiteral("weight"), i.peso},     {QStringLiteral("occurrence"), i.ocorrencia},
                      {QStringLiteral("reverse"), i.estorna}, {QStringLiteral("intrusion"), i.invasao}};
        // Left out when 0; itensDeJson reads a missing key as 0 or empty text, so the item comes
        // back the same.
        if (i.engano) {
            o.insert(QStringLiteral("misread"), i.engano);
            o.insert(QStringLiteral("misread_badge"), i.crachaEngano);
        }
        a.append(o);
    }
    return a;
}

QList<ItemPlano> itensDeJson(const QJsonArray &a)
{
    QList<ItemPlano> itens;
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        ItemPlano i;
        // Read as a double, which holds whole ids exactly up to 2^53.
        i.carcaca = qlonglong(o.value(QStringLiteral("carcass")).toDouble());
        i.cracha = o.value(QStringLiteral("badge")).toString();
        i.lote = qlonglong(o.value(QStringLiteral("lot")).toDouble());
        i.banda = o.value(QStringLiteral("half")).toString();
        i.peso = o.value(QStringLiteral("weight")).toDouble();
        i.ocorrencia = o.value(QStringLiteral("occurrence")).toInt();
        i.estorna = o.value(QStringLiteral("reverse")).toBool();
        i.invasao = o.value(QStringLiteral("intrusion")).toBool();
        i.engano = qlonglong(o.value(QStringLiteral("misread")).toDouble());
        i.crachaEngano = o.value(QStringLiteral("misread_badge")).toString();
        itens << i;
    }
    return itens;
}
