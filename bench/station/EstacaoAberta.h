#pragma once

#include "EstacaoGravada.h"
#include "HistoricoAbate.h"
#include "TestSuiteDb.h"
#include "station/FluxoPesagemDIF.h"
#include "suite/TerminalName.h"

#include <QDateTime>

// The station's workflow on a demo suite of one slaughter day, shown for this
// terminal, with recorded dialogs and services and no confirmation pause.
struct EstacaoAberta {
    // diasDeHistorico: earlier slaughter days the database holds (see semeiaHistoricoAbate).
    EstacaoAberta(db::Engine engine, const QDate &dia, int diasDeHistorico = 0)
        : suite(engine, true, QStringLiteral("Data_Base"), dia), fluxo(dialogos, servicos),
          terminal(suite::nomeTerminalLocal())
    {
        semeiaHistoricoAbate(dia, diasDeHistorico, terminal);
        fluxo.setPausaConfirmacaoMs(0);
        fluxo.cria(1, QDateTime(dia, QTime(8, 0)));
        fluxo.mostra(terminal, true);
    }

    testing_support::TestSuiteDb suite;
    DialogosGravados dialogos;
    ServicosGravados servicos;
    station::FluxoPesagemDIF fluxo;
    const QString terminal;
};
