#pragma once

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

// A carcass of the slaughter day waiting for the DIF: no half weighed or classified.
struct CarcacaEspera {
    qlonglong id = 0;
    QString cracha;   // the badge's four digits
    qlonglong lote = 0;
};

// One step of a station: identify a half, maybe type an occurrence, register it.
struct ItemPlano {
    qlonglong carcaca = 0;
    QString cracha;
    qlonglong lote = 0;
    QString banda;             // "A" or "B"
    double peso = 0;
    int ocorrencia = 0;        // typed after the identification; 0: none
    bool estorna = false;      // reversed right after its registration
    bool invasao = false;      // half A of the neighbour's current carcass; a win weighs its B too
    qlonglong engano = 0;      // a carcass read by mistake first (an occurrence typed for it); 0: none
    QString crachaEngano;
};

// The work of every station, dealt so that the stations weigh the halves of
// the same lots at the same time: the waiting carcasses go round the stations
// in order, and each station weighs both halves of its own (now one after the
// other, now two carcasses interleaved, as halves reach the DIF).
struct Plano {
    QList<QList<ItemPlano>> estacoes;
    QSet<qlonglong> disputadas;   // carcasses two stations go for: one of them is refused
    QList<CarcacaEspera> enganos; // read by mistake, never weighed
    QSet<qlonglong> tocadas;      // every carcass the run may touch
};

struct ParametrosPlano {
    int estacoes = 4;
    int metades = 20;            // per station
    int pctEstorno = 10;
    int pctDisputa = 10;
    int pctEngano = 5;
    quint32 semente = 1;
};

// Waiting carcasses a plan needs: its own carcasses, and one read by mistake per station.
int carcacasNecessarias(const ParametrosPlano &p);

Plano montaPlano(const QList<CarcacaEspera> &espera, const ParametrosPlano &p);

QJsonArray paraJson(const QList<ItemPlano> &itens);
QList<ItemPlano> itensDeJson(const QJsonArray &a);
