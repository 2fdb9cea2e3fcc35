/*
 * Runs the stations as processes of this same program, started with --station, and gathers what
 * they report. Each gets its steps as one JSON line on standard input and, once all are ready, the
 * word go; it answers with one JSON object per line. There is no event loop: aguarda polls the
 * processes, and the loop around it also starts and watches the outage command. Failures noticed
 * here become error events, so they reach the caller in the same list as the stations' own.
 */
#include "ProcessosEstacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One station process and what it said.
struct Filho {
    QString terminal;
    std::unique_ptr<QProcess> processo;
    // The start of a line whose newline has not arrived yet; a read may end in the middle of an
    // object.
    QByteArray pendente;
    QList<Evento> eventos;
    bool pronto = false;
    bool terminou = false;   // said "done"

    // Takes the complete lines it has written.
    void recolhe()
    {
        pendente += processo->readAllStandardOutput();
        qsizetype fim;
        while ((fim = pendente.indexOf('\n')) >= 0) {
            const QByteArray linha = pendente.left(fim);
            pendente.remove(0, fim + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(linha);
            Evento e;
            if (doc.isObject()) {
                e = Evento::fromJson(doc.object());
            } else {
                e.kind = QStringLiteral("error");
                e.text = QStringLiteral("unreadable output: ") + QString::fromUtf8(linha.left(200));
            }
            e.station = terminal;
            // ready and done set flags for rodaEstacoes and stay out of the events.
            if (e.kind == QLatin1String("ready"))
                pronto = true;
            else if (e.kind == QLatin1String("done"))
                terminou = true;
            else
                eventos << e;
        }
    }

    void falhou(const QString &texto)
    {
        Evento e;
        e.kind = QStringLiteral("error");
        e.station = terminal;
        e.text = texto;
        eventos << e;
    }
};

// Waits for news from any station, up to ms milliseconds.
void aguarda(std::vector<Filho> &filhos, int ms)
{
    for (Filho &f : filhos) {
        if (f.processo->state() != QProcess::NotRunning) {
            // The time is shared out: 100 ms over 4 stations is 26 each, and the + 1 keeps it
            // above 0 with more stations than milliseconds. With no event loop, this blocking call
            // is also what lets QProcess move its data.
            f.processo->waitForReadyRead(ms / int(filhos.size()) + 1);
            f.recolhe();
        }
    }
}

} // namespace

QList<Evento> rodaEstacoes(const Opcoes &o, const QDate &dia, const Plano &plano, double &segundos,
                           QList<qint64> &voltas)
{
    std::vector<Filho> filhos(size_t(o.estacoes));
    for (int k = 0; k < o.estacoes; ++k) {
        Filho &f = filhos[size_t(k)];
        f.terminal = kPrefixoTerminal + QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
        f.processo = std::make_unique<QProcess>();
        f.processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With 4 stations and an interval of 1000 ms the delays are 0, 250, 500 and 750 ms.
        const qint64 atraso = qint64(k) * o.intervaloMs / o.estacoes;
        f.processo->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--station"), nomeMotor(o.alvo.engine),
                           o.alvo.engine == db::Engine::SQLite ? o.alvo.sqliteDir : o.alvo.pgConnInfo,
                           dia.toString(Qt::ISODate), f.terminal, QString::number(atraso),
                           QString::number(o.intervaloMs), QString::number(o.pausaMs)});
        f.processo->write(QJsonDocument(paraJson(plano.estacoes.at(k))).toJson(QJsonDocument::Compact) + '\n');
    }
    QElapsedTimer relogio;
    relogio.start();
    auto todos = [&filhos](auto condicao) {
        return std::all_of(filhos.begin(), filhos.end(), condicao);
    };
    // Holds the start until every station is ready, which keeps start-up out of the timed run. One
    // that has ended counts too, or it would hold up the others for the full 120 s; after that, go
    // is sent anyway.
    while (!todos([](const Filho &f) { return f.pronto || f.processo->state() == QProcess::NotRunning; })
           && relogio.elapsed() < 120000)
        aguarda(filhos, 100);
    for (Filho &f : filhos)
        f.processo->write("go\n");
    relogio.restart();
    const qint64 limite = qint64(o.limiteS) * 1000;
    const int planejadas = o.estacoes * o.metades;
    std::unique_ptr<QProcess> queda;
    auto registradas = [&filhos] {
        int n = 0;
        for (const Filho &f : filhos)
            for (const Evento &e : f.eventos)
                n += e.kind == QLatin1String("registered") ? 1 : 0;
        return n;
    };
    while (!todos([](const Filho &f) { return f.processo->state() == QProcess::NotRunning; })
           && relogio.elapsed() < limite) {
        aguarda(filhos, 100);
        if (queda)
            queda->waitForFinished(0);   // no event loop here: its state is polled
        if (queda && queda->state() == QProcess::NotRunning) {
            const bool ok = queda->exitStatus() == QProcess::NormalExit && queda->exitCode() == 0;
            // One entry per command, in order: the clock reading when its end is noticed, or -1
            // for a crash or a non-zero exit code.
            voltas << (ok ? relogioNs() : -1);
            if (!ok)
                QTextStream(stderr) << "plant-load: the outage command failed: " << queda->readAllStandardError()
                                    << Qt::endl;
            queda.reset();
        }
        const int feitas = int(voltas.size()) + (queda ? 1 : 0);
        // Outages are spread by registrations: with 80 planned and 3 outages they start at 20, 40
        // and 60, one at a time. With quedas 0 the test fails before the empty command list is
        // touched.
        if (!queda && feitas < o.quedas && registradas() >= planejadas * (feitas + 1) / (o.quedas + 1)) {
            queda = std::make_unique<QProcess>();
            queda->setProgram(o.comandoQueda.first());
            queda->setArguments(o.comandoQueda.mid(1));
            queda->start();
        }
    }
    // The stations may be through while the last command still runs. Its entry is needed:
    // executaCarga reconnects when voltas is not empty.
    if (queda) {
        queda->waitForFinished(60000);
        voltas << (queda->exitStatus() == QProcess::NormalExit && queda->exitCode() == 0 ? relogioNs() : -1);
    }
    segundos = double(relogio.elapsed()) / 1000;
    QList<Evento> eventos;
    for (Filho &f : filhos) {
        if (f.processo->state() != QProcess::NotRunning) {
            f.processo->kill();
            f.processo->waitForFinished(10000);
            f.falhou(QStringLiteral("stopped after %1 s").arg(o.limiteS));
        }
        // Read once more, as an ended or killed station may have left output behind. A killed one
        // that did not say done gets two errors, the one above and the one below.
        f.recolhe();
        if (!f.terminou)
            f.falhou(QStringLiteral("ended before its plan (exit code %1)").arg(f.processo->exitCode()));
        eventos += f.eventos;
    }
    return eventos;
}
