#pragma once

#include "suite/SuiteDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The options of a run (see textoAjuda).
struct Opcoes {
    suite::Target alvo;
    int estacoes = 4;
    int metades = 20;
    int intervaloMs = 0;
    int pausaMs = 300;
    int pctEstorno = 10;
    int pctDisputa = 10;
    int pctEngano = 5;
    quint32 semente = 1;
    QDate dia;                 // invalid: the suite's latest slaughter day
    QString diario;            // journal file; empty: none
    bool soVerifica = false;
    int limiteS = 600;
    QStringList comandoQueda;  // restarts the suite's server (program and arguments); empty: never
    int quedas = 0;            // times it is run, spread over the run
    bool ajuda = false;
};

// Reads the arguments (program name first); returns the reason they are
// refused, or an empty text.
QString leOpcoes(const QStringList &argumentos, Opcoes &o);

QString textoAjuda();

// "sqlite" or "postgres", as the station processes and the report name them.
QString nomeMotor(db::Engine e);
