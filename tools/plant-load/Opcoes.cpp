/*
 * Turns the command line into an Opcoes and supplies the help text and the engine names. leOpcoes
 * goes in stages: parse, help, exactly one target, the numbers, then date, outage command and
 * journal, returning at the first stage that has a complaint. An empty return means accepted or
 * help asked for, so the caller has to look at ajuda too. Numbers not given keep the defaults of
 * Opcoes, except quedas, which follows from the outage command. After a refusal, o may be partly
 * filled.
 */
#include "Opcoes.h"

#include <QCommandLineParser>
#include <QProcess>

// Whatever is not SQLite counts as postgres. rodaEstacoes also hands this text to the station
// processes as an argument, so a changed word changes that command line too.
QString nomeMotor(db::Engine e)
{
    return e == db::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

// Ranges and defaults are typed out by hand: the ranges repeat the inteiro calls in leOpcoes, the
// defaults the initialisers of Opcoes. A change there needs one here.
QString textoAjuda()
{
    return QStringLiteral(
        "Usage: plant-load (--sqlite DIR | --postgres CONNINFO) [options]\n"
        "\n"
        "Runs several DIF weighing stations, each its own process and terminal\n"
        "(CARGA-01, CARGA-02, ...), on one suite database, as a busy line does: the\n"
        "stations weigh the halves of the same lots at the same time, now and then two\n"
        "go for one carcass (one is refused: \"OPERAÇÃO NÃO PERMITIDA! ...\", expected),\n"
        "type occurrences (now and then for a badge read by mistake), and reverse a\n"
        "half now and then. Each station identifies, registers and reverses through\n"
        "the station's own workflow. A folder without a suite gets a demo suite; when\n"
        "the slaughter day has too few waiting carcasses, carcasses are added first.\n"
        "\n"
        "Measures per registration the time from the hand-over of the weight to the\n"
        "commit and the wait for its locks, and checks afterwards every half touched:\n"
        "none lost, none recorded twice, lot ordinals unique, occurrences only as\n"
        "typed on weighed halves, flags, weighing rows and DIF rows in agreement.\n"
        "\n"
        "Options:\n"
        "  --sqlite DIR          SQLite suite folder (a demo suite is created when missing)\n"
        "  --postgres CONNINFO   PostgreSQL database (libpq connection string)\n"
        "  --stations N          station processes (1..64, default 4)\n"
        "  --halves N            halves each station weighs (1..2000, default 20)\n"
        "  --interval-ms N       pace between a station's halves; 0 flat out (default 0);\n"
        "                        station k starts k * N / stations later\n"
        "  --pause-ms N          the station's pause after a registration (default 300)\n"
        "  --reversals PCT       chance a registration is reversed right after (default 10)\n"
        "  --collisions PCT      chance a station first goes for its neighbour's carcass (default 10)\n"
        "  --misreads PCT        chance a wrong badge is read first (default 5)\n"
        "  --seed N              plan of the run (default 1)\n"
        "  --date YYYY-MM-DD     slaughter day (default the suite's latest)\n"
        "  --journal FILE        writes what the stations did, for --check-only\n"
        "  --check-only          checks the suite against the --journal of an earlier run\n"
        "  --timeout-s N         stops the stations after N seconds (default 600)\n"
        "  --outage-command CMD  restarts the suite's server while the stations weigh\n"
        "                        (e.g. \"pg_ctlcluster 15 main restart\"); the run\n"
        "                        reports how soon each station registered again\n"
        "  --outages N           times CMD runs, spread over the run (1..20, default 1)\n"
        "  --help                this text\n"
        "\n"
        "Prints a table and, as its last line, one JSON object: registered, reversed,\n"
        "refused, lost, duplicates, duplicate_ordinals, stray_occurrences, the commit\n"
        "times p50_ms, p95_ms, p99_ms, max_ms, lock_wait_max_ms, errors, stations,\n"
        "engine, seconds, and with outages outages, station_outages, reconnect_max_ms\n"
        "(from the server taking connections again to a station's session reopened),\n"
        "... Exit code 1 when a check fails, 2 on a bad option, else 0.\n");
}

QString leOpcoes(const QStringList &argumentos, Opcoes &o)
{
    QCommandLineParser parser;
    // A stray word does not end the options: those after it are still parsed, and the word is
    // reported below as unexpected.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Registers an option and returns it as the key for isSet and value. Without a value name it
    // is a plain switch, like check-only.
    auto opcao = [&parser](const char *nome, const char *valor = nullptr) {
        QCommandLineOption op(QString::fromLatin1(nome), QString(),
                              valor ? QString::fromLatin1(valor) : QString());
        parser.addOption(op);
        return op;
    };
    const auto sqlite = opcao("sqlite", "DIR");
    const auto postgres = opcao("postgres", "CONNINFO");
    const auto estacoes = opcao("stations", "N");
    const auto metades = opcao("halves", "N");
    const auto intervalo = opcao("interval-ms", "N");
    const auto pausa = opcao("pause-ms", "N");
    const auto estornos = opcao("reversals", "PCT");
    const auto disputas = opcao("collisions", "PCT");
    const auto enganos = opcao("misreads", "PCT");
    const auto semente = opcao("seed", "N");
    const auto dia = opcao("date", "YYYY-MM-DD");
    const auto diario = opcao("journal", "FILE");
    const auto soVerifica = opcao("check-only");
    const auto limite = opcao("timeout-s", "N");
    const auto comandoQueda = opcao("outage-command", "CMD");
    const auto quedas = opcao("outages", "N");
    const auto ajuda = opcao("help");
    // parse, unlike process, neither prints nor exits on an error, so the reason can go back to
    // the caller.
    if (!parser.parse(argumentos))
        return parser.errorText();
    // Comes before the target check, so --help works on its own.
    if (parser.isSet(ajuda)) {
        o.ajuda = true;
        return {};
    }
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
    // The two are equal when both are given or neither is, so one test refuses both cases.
    if (parser.isSet(sqlite) == parser.isSet(postgres))
        return QStringLiteral("give exactly one of --sqlite DIR and --postgres CONNINFO");
    if (parser.isSet(sqlite)) {
        o.alvo.engine = db::Engine::SQLite;
        o.alvo.sqliteDir = parser.value(sqlite);
        if (o.alvo.sqliteDir.isEmpty())
            return QStringLiteral("--sqlite needs a folder");
    } else {
        o.alvo.engine = db::Engine::PostgreSQL;
        o.alvo.pgConnInfo = parser.value(postgres);
        if (o.alvo.pgConnInfo.trimmed().isEmpty())
            return QStringLiteral("--postgres needs a connection string");
    }
    QString erro;
    // Checks one number and stores it. Once erro is set the later calls do nothing, so the first
    // bad option is the one reported; an option not given leaves destino alone. The value is
    // compared as 64 bits before it is narrowed, so --stations 4294967297 is refused instead of
    // wrapping to 1.
    auto inteiro = [&](const QCommandLineOption &op, int minimo, int maximo, int &destino) {
        if (!erro.isEmpty() || !parser.isSet(op))
            return;
        bool ok = false;
        const qlonglong v = parser.value(op).toLongLong(&ok);
        if (!ok || v < minimo || v > maximo)
            erro = QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
                       .arg(op.names().first())
                       .arg(minimo)
                       .arg(maximo)
                       .arg(parser.value(op));
        else
            destino = int(v);
    };
    inteiro(estacoes, 1, 64, o.estacoes);
    inteiro(metades, 1, 2000, o.metades);
    inteiro(intervalo, 0, 600000, o.intervaloMs);
    inteiro(pausa, 0, 60000, o.pausaMs);
    inteiro(estornos, 0, 100, o.pctEstorno);
    inteiro(disputas, 0, 100, o.pctDisputa);
    inteiro(enganos, 0, 100, o.pctEngano);
    inteiro(limite, 1, 86400, o.limiteS);
    // Set before the range check, which leaves it alone when --outages is missing: a command by
    // itself means one outage, no command none.
    o.quedas = parser.isSet(comandoQueda) ? 1 : 0;
    inteiro(quedas, 1, 20, o.quedas);
    // inteiro stores into an int, so the seed passes through s; the range from 0 to the largest
    // int makes the cast back lossless.
    int s = int(o.semente);
    inteiro(semente, 0, std::numeric_limits<int>::max(), s);
    o.semente = quint32(s);
    if (!erro.isEmpty())
        return erro;
    if (parser.isSet(dia)) {
        // A day that does not exist, such as 30 February, comes back invalid and is refused.
        // Without --date the field stays invalid, which executaCarga takes as the suite's latest
        // day.
        o.dia = QDate::fromString(parser.value(dia), QStringLiteral("yyyy-MM-dd"));
        if (!o.dia.isValid())
            return QStringLiteral("invalid date \"%1\" (expected YYYY-MM-DD)").arg(parser.value(dia));
    }
    if (parser.isSet(comandoQueda)) {
        // Splits into program and arguments without a shell: "pg_ctlcluster 15 main restart" gives
        // four parts, the first being the program to start. Quotes keep words together, pipes mean
        // nothing, and blank text gives an empty list.
        o.comandoQueda = QProcess::splitCommand(parser.value(comandoQueda));
        if (o.comandoQueda.isEmpty())
            return QStringLiteral("--outage-command needs a command");
    } else if (parser.isSet(quedas)) {
        return QStringLiteral("--outages needs --outage-command");
    }
    o.diario = parser.value(diario);
    o.soVerifica = parser.isSet(soVerifica);
    // Here the journal is the input; in a normal run the same option names the file to write and
    // may be left out.
    if (o.soVerifica && o.diario.isEmpty())
        return QStringLiteral("--check-only needs the --journal of the run to check");
    return {};
}
