#include "Execucao.h"

#include "Estatistica.h"
#include "Evento.h"
#include "Plano.h"
#include "PreparaSuite.h"
#include "Verificacao.h"
#include "db/Database.h"
#include "db/DatabaseError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <memory>

namespace {

const QString kPrefixo = QStringLiteral("CARGA-");

QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

QString nomeMotor(db::Engine e) { return e == db::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres"); }

// One station process and what it said.
struct Filho {
    QString terminal;
    std::unique_ptr<QProcess> processo;
    QByteArray pendente;
    QList<Evento> eventos;
    bool pronto = false;
    bool terminou = false;   // said "done"

    // Reads the complete lines it wrote; false once it has ended and said all.
    bool recolhe()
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
            if (e.kind == QLatin1String("ready"))
                pronto = true;
            else if (e.kind == QLatin1String("done"))
                terminou = true;
            else
                eventos << e;
        }
        return processo->state() != QProcess::NotRunning || processo->bytesAvailable() > 0;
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
            f.processo->waitForReadyRead(ms / int(filhos.size()) + 1);
            f.recolhe();
        }
    }
}

struct Medidas {
    QList<double> gravacao;   // hand-over to commit, ms
    QList<double> travas;     // hand-over to locks held, ms
    QList<double> retidas;    // locks held to commit, ms
    int registradas = 0, estornadas = 0, recusadas = 0;
    void soma(const Evento &e)
    {
        if (e.kind == QLatin1String("registered")) {
            ++registradas;
            gravacao << double(e.commitNs - e.handoverNs) / 1e6;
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
    double maximo(const QList<double> &l) const { return l.isEmpty() ? 0 : *std::max_element(l.begin(), l.end()); }
};

QString linhaTabela(const QString &nome, const Medidas &m)
{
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

double arredonda(double v) { return std::round(v * 10) / 10; }

void escreveDiario(const QString &arquivo, const QJsonObject &cabecalho, const QList<Evento> &eventos)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw db::DatabaseError(QStringLiteral("cannot write the journal %1: %2").arg(arquivo, f.errorString()));
    f.write(QJsonDocument(cabecalho).toJson(QJsonDocument::Compact) + '\n');
    for (const Evento &e : eventos)
        f.write(e.linha().toUtf8() + '\n');
}

void leDiario(const QString &arquivo, QJsonObject &cabecalho, QList<Evento> &eventos)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DatabaseError(QStringLiteral("cannot read the journal %1: %2").arg(arquivo, f.errorString()));
    cabecalho = QJsonDocument::fromJson(f.readLine()).object();
    if (cabecalho.value(QStringLiteral("journal")).toInt() != 1)
        throw db::DatabaseError(QStringLiteral("%1 is not a plant-load journal").arg(arquivo));
    while (!f.atEnd()) {
        const QByteArray linha = f.readLine().trimmed();
        if (!linha.isEmpty())
            eventos << Evento::fromJson(QJsonDocument::fromJson(linha).object());
    }
}

QSet<qlonglong> conjunto(const QJsonArray &a)
{
    QSet<qlonglong> s;
    for (const QJsonValue &v : a)
        s.insert(qlonglong(v.toDouble()));
    return s;
}

QJsonArray lista(const QSet<qlonglong> &s)
{
    QList<qlonglong> ordenada(s.begin(), s.end());
    std::sort(ordenada.begin(), ordenada.end());
    QJsonArray a;
    for (qlonglong v : ordenada)
        a.append(v);
    return a;
}

// Runs the stations; their events in each station's order, stations one after the other.
QList<Evento> rodaEstacoes(const Opcoes &o, const QDate &dia, const Plano &plano, double &segundos)
{
    std::vector<Filho> filhos(size_t(o.estacoes));
    for (int k = 0; k < o.estacoes; ++k) {
        Filho &f = filhos[size_t(k)];
        f.terminal = kPrefixo + QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
        f.processo = std::make_unique<QProcess>();
        f.processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    while (!todos([](const Filho &f) { return f.pronto || f.processo->state() == QProcess::NotRunning; })
           && relogio.elapsed() < 120000)
        aguarda(filhos, 100);
    for (Filho &f : filhos)
        f.processo->write("go\n");
    relogio.restart();
    const qint64 limite = qint64(o.limiteS) * 1000;
    while (!todos([](const Filho &f) { return f.processo->state() == QProcess::NotRunning; })
           && relogio.elapsed() < limite)
        aguarda(filhos, 100);
    segundos = double(relogio.elapsed()) / 1000;
    QList<Evento> eventos;
    for (Filho &f : filhos) {
        if (f.processo->state() != QProcess::NotRunning) {
            f.processo->kill();
            f.processo->waitForFinished(10000);
            f.falhou(QStringLiteral("stopped after %1 s").arg(o.limiteS));
        }
        f.recolhe();
        if (!f.terminou)
            f.falhou(QStringLiteral("ended before its plan (exit code %1)").arg(f.processo->exitCode()));
        eventos += f.eventos;
    }
    return eventos;
}

int relata(const Opcoes &o, const QList<Evento> &eventos, const Verificacao &v, double segundos)
{
    QMap<QString, Medidas> porEstacao;
    Medidas todas;
    for (const Evento &e : eventos) {
        porEstacao[e.station].soma(e);
        todas.soma(e);
    }
    QTextStream &out = saida();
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
    out << linhaTabela(QStringLiteral("all"), todas) << '\n';
    out << QStringLiteral("checks: lost %1, duplicates %2, duplicate ordinals %3 (%4 more after reversals, "
                          "allowed), stray occurrences %5, missing occurrences %6, not reversed %7, "
                          "inconsistent %8, errors %9")
               .arg(v.lost)
               .arg(v.duplicates)
               .arg(v.duplicateOrdinals)
               .arg(v.duplicateOrdinalsAfterReversal)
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
    const bool pausaNaTransacao = o.pausaMs > 0 && !todas.retidas.isEmpty() && menorRetencao >= o.pausaMs;
    out << QStringLiteral("locks held to commit: p50 %1 ms, least %2 ms%3")
               .arg(percentil(todas.retidas, 50), 0, 'f', 1)
               .arg(menorRetencao, 0, 'f', 1)
               .arg(pausaNaTransacao ? QStringLiteral(" - the %1 ms pause is inside the transaction").arg(o.pausaMs)
                                     : QString())
        << '\n';
    const int mostrados = 40;
    for (qsizetype i = 0; i < v.detalhes.size() && i < mostrados; ++i)
        out << "  " << v.detalhes.at(i) << '\n';
    if (v.detalhes.size() > mostrados)
        out << "  ... " << v.detalhes.size() - mostrados << " more\n";
    const QJsonObject json{
        {QStringLiteral("registered"), v.registered},
        {QStringLiteral("reversed"), v.reversed},
        {QStringLiteral("refused"), v.refused},
        {QStringLiteral("lost"), v.lost},
        {QStringLiteral("duplicates"), v.duplicates},
        {QStringLiteral("duplicate_ordinals"), v.duplicateOrdinals},
        {QStringLiteral("duplicate_ordinals_after_reversal"), v.duplicateOrdinalsAfterReversal},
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
    };
    out << QJsonDocument(json).toJson(QJsonDocument::Compact) << Qt::endl;
    return v.falhou() ? 1 : 0;
}

} // namespace

int executaCarga(const Opcoes &o)
{
    QTextStream &out = saida();
    try {
        suite::installRoutines();
        if (!o.soVerifica && preparacao::criaSeFaltar(o.alvo))
            out << "created a demo suite" << (o.alvo.engine == db::Engine::SQLite ? " in " + o.alvo.sqliteDir : QString())
                << '\n';
        db::Database banco(QStringLiteral("Data_Base"));
        banco.setSettings(suite::connectionSettings(o.alvo));
        banco.open();
        EntradaVerificacao entrada;
        entrada.prefixoTerminais = kPrefixo;
        double segundos = 0;
        if (o.soVerifica) {
            QJsonObject cabecalho;
            leDiario(o.diario, cabecalho, entrada.eventos);
            entrada.dia = QDate::fromString(cabecalho.value(QStringLiteral("date")).toString(), Qt::ISODate);
            entrada.tocadas = conjunto(cabecalho.value(QStringLiteral("touched")).toArray());
            entrada.disputadas = conjunto(cabecalho.value(QStringLiteral("disputed")).toArray());
            Opcoes lidas = o;
            lidas.estacoes = cabecalho.value(QStringLiteral("stations")).toInt();
            lidas.pausaMs = cabecalho.value(QStringLiteral("pause_ms")).toInt();
            out << "checking " << nomeMotor(o.alvo.engine) << " against the journal " << o.diario << '\n';
            return relata(lidas, entrada.eventos, verifica(entrada), segundos);
        }

        const QDate dia = o.dia.isValid() ? o.dia : preparacao::diaDeAbate();
        if (!dia.isValid())
            throw db::DatabaseError(QStringLiteral("the suite has no slaughter day"));
        ParametrosPlano p{o.estacoes, o.metades, o.pctEstorno, o.pctDisputa, o.pctEngano, o.semente};
        QList<CarcacaEspera> espera = preparacao::carcacasEmEspera(dia);
        const int faltam = carcacasNecessarias(p) - int(espera.size());
        if (faltam > 0) {
            preparacao::acrescentaCarcacas(dia, faltam);
            out << "added " << faltam << " carcasses to the lots of " << dia.toString(Qt::ISODate) << " ("
                << espera.size() << " were waiting, the plan needs " << carcacasNecessarias(p) << ")\n";
            espera = preparacao::carcacasEmEspera(dia);
        }
        const Plano plano = montaPlano(espera, p);
        out << "plant-load: " << nomeMotor(o.alvo.engine) << ", slaughter day " << dia.toString(Qt::ISODate) << ", "
            << o.estacoes << " stations x " << o.metades << " halves, interval " << o.intervaloMs << " ms, pause "
            << o.pausaMs << " ms, reversals " << o.pctEstorno << "%, collisions " << o.pctDisputa << "%, misreads "
            << o.pctEngano << "%, seed " << o.semente << Qt::endl;

        entrada.dia = dia;
        entrada.tocadas = plano.tocadas;
        entrada.disputadas = plano.disputadas;
        entrada.eventos = rodaEstacoes(o, dia, plano, segundos);
        if (!o.diario.isEmpty())
            escreveDiario(o.diario,
                          {{QStringLiteral("journal"), 1},
                           {QStringLiteral("date"), dia.toString(Qt::ISODate)},
                           {QStringLiteral("stations"), o.estacoes},
                           {QStringLiteral("pause_ms"), o.pausaMs},
                           {QStringLiteral("touched"), lista(plano.tocadas)},
                           {QStringLiteral("disputed"), lista(plano.disputadas)}},
                          entrada.eventos);
        return relata(o, entrada.eventos, verifica(entrada), segundos);
    } catch (const db::DatabaseError &e) {
        QTextStream(stderr) << "plant-load: " << e.message() << Qt::endl;
    } catch (const std::exception &e) {
        QTextStream(stderr) << "plant-load: " << e.what() << Qt::endl;
    }
    return 1;
}
