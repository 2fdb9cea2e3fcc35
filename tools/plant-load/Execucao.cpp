/*
 * Drives one load run from suite to exit code, or with soVerifica checks an earlier one against
 * its journal. A normal run settles the suite, the day and enough waiting carcasses, builds the
 * plan, has rodaEstacoes work it off and passes the events to verifica and relata. Both paths fill
 * the same entrada, from the plan or from the journal. The connection opened here as Data_Base is
 * the one acrescentaCarcacas looks up by that alias.
 */
#include "Execucao.h"

#include "Diario.h"
#include "Plano.h"
#include "PreparaSuite.h"
#include "ProcessosEstacao.h"
#include "Relatorio.h"
#include "Verificacao.h"
#include "db/Database.h"
#include "db/DatabaseError.h"

#include <QDeadlineTimer>
#include <QTextStream>
#include <QThread>

int executaCarga(const Opcoes &o)
{
    QTextStream out(stdout);
    try {
        suite::installRoutines();
        // soVerifica is tested first, so a check never creates a suite: a fresh one would hold
        // none of the journal's weighings.
        if (!o.soVerifica && preparacao::criaSeFaltar(o.alvo))
            out << "created a demo suite" << (o.alvo.engine == db::Engine::SQLite ? " in " + o.alvo.sqliteDir : QString())
                << Qt::endl;
        db::Database banco(QStringLiteral("Data_Base"));
        banco.setSettings(suite::connectionSettings(o.alvo));
        banco.open();
        EntradaVerificacao entrada;
        entrada.prefixoTerminais = kPrefixoTerminal;
        if (o.soVerifica) {
            const Diario d = leDiario(o.diario);
            entrada.dia = d.dia;
            entrada.tocadas = d.tocadas;
            entrada.disputadas = d.disputadas;
            entrada.eventos = d.eventos;
            // The journal's station count and pause replace those of the command line, so the
            // report fits the run being checked.
            Opcoes lidas = o;
            lidas.estacoes = d.estacoes;
            lidas.pausaMs = d.pausaMs;
            out << "checking " << nomeMotor(o.alvo.engine) << " against the journal " << o.diario << Qt::endl;
            return relata(lidas, entrada.eventos, verifica(entrada), 0);
        }

        const QDate dia = o.dia.isValid() ? o.dia : preparacao::diaDeAbate();
        if (!dia.isValid())
            throw db::DatabaseError(QStringLiteral("the suite has no slaughter day"));
        const ParametrosPlano p{o.estacoes, o.metades, o.pctEstorno, o.pctDisputa, o.pctEngano, o.semente};
        QList<CarcacaEspera> espera = preparacao::carcacasEmEspera(dia);
        // With 4 stations, 20 halves and misreads on, the plan needs 4 * 10 + 4 = 44 carcasses;
        // with 30 waiting, faltam is 14.
        const int faltam = carcacasNecessarias(p) - int(espera.size());
        if (faltam > 0) {
            preparacao::acrescentaCarcacas(dia, faltam);
            out << "added " << faltam << " carcasses to the lots of " << dia.toString(Qt::ISODate) << " ("
                << espera.size() << " were waiting, the plan needs " << carcacasNecessarias(p) << ")" << Qt::endl;
            // Read again, because montaPlano needs the ids and badges of the new rows.
            espera = preparacao::carcacasEmEspera(dia);
        }
        const Plano plano = montaPlano(espera, p);
        out << "plant-load: " << nomeMotor(o.alvo.engine) << ", slaughter day " << dia.toString(Qt::ISODate) << ", "
            << o.estacoes << " stations x " << o.metades << " halves, interval " << o.intervaloMs << " ms, pause "
            << o.pausaMs << " ms, reversals " << o.pctEstorno << "%, collisions " << o.pctDisputa << "%, misreads "
            << o.pctEngano << "%, seed " << o.semente << Qt::endl;

        double segundos = 0;
        entrada.dia = dia;
        entrada.tocadas = plano.tocadas;
        entrada.disputadas = plano.disputadas;
        QList<qint64> voltas;
        entrada.eventos = rodaEstacoes(o, dia, plano, segundos, voltas);
        if (!voltas.isEmpty()) {
            // The restarts ended this session too: the checks need a new one.
            QDeadlineTimer limite(60000);
            for (;;) {
                try {
                    banco.reconnect();
                    break;
                } catch (const db::DatabaseError &e) {
                    // A lost connection is tried again every 200 ms for up to 60 s; other errors
                    // go to the handlers below and the run returns 1.
                    if (!e.connectionLost() || limite.hasExpired())
                        throw;
                    QThread::msleep(200);
                }
            }
        }
        // Written before the checks, so an error thrown by verifica still leaves a journal for
        // --check-only.
        if (!o.diario.isEmpty())
            escreveDiario(o.diario, {dia, o.estacoes, o.pausaMs, plano.tocadas, plano.disputadas, entrada.eventos});
        return relata(o, entrada.eventos, verifica(entrada), segundos, voltas);
    } catch (const db::DatabaseError &e) {
        QTextStream(stderr) << "plant-load: " << e.message() << Qt::endl;
    } catch (const std::exception &e) {
        QTextStream(stderr) << "plant-load: " << e.what() << Qt::endl;
    }
    return 1;
}
