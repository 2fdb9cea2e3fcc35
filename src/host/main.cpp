// pesagem-host: the host program of the suite that loads the weighing module,
// hands it its database session and opens the station.

#include "DemoSuite.h"
#include "InstallLayout.h"
#include "PlantDay.h"
#include "SimulatedPlant.h"
#include "VerificacaoInstalacao.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "suite/SuiteDatabase.h"
#include "suite/TerminalName.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QProcess>
#include <QLibrary>
#include <QRegularExpression>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using DBSyncFn = void (*)(void *, void *, void *);
using AbreTelaFn = void (*)(void *, bool);
using LibExitFn = void (*)();

// Flushes after each line because stdout is block-buffered when it goes to a pipe or file; a test
// script following the run then sees a line as soon as it is printed.
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A numeric option's value: a whole number from min to max, or the host ends
// with exit code 2 (a typo never becomes company 0).
qint64 inteiro(const QCommandLineParser &cli, const QString &nome, qint64 min, qint64 max)
{
    // The pattern takes an optional minus and 1 to 18 digits, so the number fits a qint64 before
    // it is converted. "1a", "+5" and an empty text fail here; "0" and "-3" match and are refused
    // by the range test when min is 1. \A and \z tie the pattern to the whole text, including a
    // trailing newline.
    const QString texto = cli.value(nome);
    bool ok = QRegularExpression(QStringLiteral("\\A-?[0-9]{1,18}\\z")).match(texto).hasMatch();
    const qint64 v = ok ? texto.toLongLong(&ok) : 0;
    if (!ok || v < min || v > max) {
        std::fprintf(stderr, "pesagem-host: --%s: '%s' is not a whole number from %lld to %lld\n", qPrintable(nome),
                     qPrintable(texto), static_cast<long long>(min), static_cast<long long>(max));
        // Ends the process without unwinding main. The calls in main come before the simulators
        // start and before the database is opened, so nothing is left running or half written;
        // keep new calls up there too.
        std::exit(2);
    }
    return v;
}

// Replaces the published set: first drops the rows whose name starts with *BDE* (in LIKE only the
// % is a wildcard, the asterisks are literal), then inserts one row per "NAME=value" entry. Other
// rows of the session table stay. It opens no transaction of its own; publicaParametros puts one
// around it so the delete and the inserts stand or fall together.
void escreveParametros(db::Database &banco, const QStringList &parametros)
{
    db::Query del(banco.alias());
    del.setSql(QStringLiteral("DELETE FROM velko.velko_session WHERE name LIKE '*BDE*%'"));
    del.execSql();
    int ordem = 0;
    for (const QString &linha : parametros) {
        // Splits at the first equals sign, so a value may contain more of them: "DATABASE
        // NAME=a=b" is stored as name "*BDE*DATABASE NAME" with value "a=b". An entry must have a
        // sign, since without one the whole text would become both name and value.
        const qsizetype eq = linha.indexOf(u'=');
        db::Query ins(banco.alias());
        ins.setSql(QStringLiteral("INSERT INTO velko.velko_session (name, c_value, n_value) VALUES (:name, :valor, :ordem)"));
        ins.paramByName(QStringLiteral("name")).setString(QStringLiteral("*BDE*") + linha.left(eq));
        ins.paramByName(QStringLiteral("valor")).setString(linha.mid(eq + 1));
        // Numbers the rows from 1 in list order; in the list main passes, LANGUAGE is the fourth
        // and gets 4.
        ins.paramByName(QStringLiteral("ordem")).setInteger(++ordem);
        ins.execSql();
    }
}

// The host's connection parameters, published for the module as "*BDE*" rows.
// The password is not published: the module shares the open session. The rows
// are written in a transaction of that session which stays open until the
// module has consumed them (DBSync, then tomadosPeloModulo): velko_session is
// one table for every station of the suite, and a host starting at the same
// moment would otherwise replace or delete them before this module read them,
// and its station would start in another's language or company.
void publicaParametros(db::Database &banco, const QStringList &parametros)
{
    // On success the function returns with the transaction still open, and the caller owes a call
    // to tomadosPeloModulo. On failure the rollback brings back the rows deleted before the
    // inserts, and the exception goes on to main, which prints it and ends with code 1.
    banco.startTransaction();
    try {
        escreveParametros(banco, parametros);
    } catch (...) {
        banco.rollback();
        throw;
    }
}

void tomadosPeloModulo(db::Database &banco)
{
    // DBSync works on this same session and could have ended the transaction itself, so the commit
    // is made only when one is still open.
    if (banco.inTransaction())
        banco.commit();
}

// Used when --module is not given.
QString modulePadrao()
{
    return install_layout::modulePath();
}

// Used when --tools is not given; main also looks for the certificate script below this folder.
QString ferramentasPadrao()
{
    return install_layout::toolsDir();
}

// The scale script of a plant where the operator works: a half placed, at
// rest, taken off, and again.
const char kPesagensDemo[] = "ramp 245.5 2; settle 1; hold 4; empty 1; hold 3; "
                             "ramp 238.0 2; settle 1; hold 4; empty 1; hold 3; loop";

} // namespace

// Runs in a fixed order: options, application object, simulators, database, then either the
// installation check or the module and its station, and last the release in reverse. Exit codes: 0
// for success, 1 for a failure on the way or a failed check, 2 for bad options or simulators asked
// for on a suite that is not a demo, 3 for a scripted day that stopped early or recorded errors.
int main(int argc, char **argv)
{
    // These two names decide which file the default-constructed QSettings further down reads, so
    // they must be set before it is created.
    QCoreApplication::setOrganizationName(QStringLiteral("Velko"));
    QCoreApplication::setApplicationName(QStringLiteral("PesagemDIF"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Loads the DIF weighing module and opens the station.\n"
        "Settings: ~/.config/Velko/PesagemDIF.conf ([Database] PostgresConnInfo=\"host=... dbname=... user=...\"; "
        "the password from ~/.pgpass or PGPASSWORD).\n"
        "The terminal's name (the key of its rows in VELKO_PCP.PARAMETRO_BALANCA): ClientName when usable, else "
        "the computer's name, upper-cased; --check prints it.\n"
        "--simulators works only on a demo suite (suitedb create --demo)."));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("sqlite"), QStringLiteral("Suite database folder (created with demo data when missing)."), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("postgres"), QStringLiteral("PostgreSQL connection string of the suite database."), QStringLiteral("conninfo")});
    cli.addOption({QStringLiteral("module"), QStringLiteral("Path of the module library."), QStringLiteral("path")});
    cli.addOption({QStringLiteral("modal"), QStringLiteral("Open the station modally (with the clock check).")});
    cli.addOption({QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."), QStringLiteral("n"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("company"), QStringLiteral("Default company."), QStringLiteral("n"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("close-after"), QStringLiteral("Close the station after this many milliseconds."), QStringLiteral("ms")});
    cli.addOption({QStringLiteral("screens"), QStringLiteral("How many non-modal screens to open."), QStringLiteral("n"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("simulators"), QStringLiteral("Start the scale, scanner, service and label printer simulators "
                                                                "and point the terminal at them; their files go to this folder."),
                   QStringLiteral("dir")});
    cli.addOption({QStringLiteral("tools"), QStringLiteral("Folder of the built simulators."), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("scripted"), QStringLiteral("Run a plant day by itself at the station (needs --simulators), "
                                                              "print its summary and close.")});
    cli.addOption({QStringLiteral("carcasses"), QStringLiteral("Carcasses of the scripted day."), QStringLiteral("n"), QStringLiteral("6")});
    cli.addOption({QStringLiteral("suite-outage"), QStringLiteral("A command that restarts the suite's server, run by the "
                                                                  "scripted day in its middle (a test of the station "
                                                                  "outliving it)."),
                   QStringLiteral("command")});
    cli.addOption({QStringLiteral("check"), QStringLiteral("Check the installation instead of opening the station: the suite "
                                                           "database and its routines, this terminal's row, the scale, the "
                                                           "badge scanner, the label printer and the services, one line "
                                                           "each with what to do; exit code 0 only when all pass. Needs no "
                                                           "display.")});
    // Read before any window system is needed: --help and a bad option work
    // over a terminal without a display.
    QStringList argumentos;
    // The arguments are copied by hand because QCoreApplication::arguments() needs an application
    // object, and which kind to create depends on the options themselves.
    for (int i = 0; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    // parse() only reports errors, whereas process() would need the application object and would
    // end the program by itself. That is why the error text, the help and the exit codes are
    // handled here.
    if (!cli.parse(argumentos)) {
        std::fprintf(stderr, "pesagem-host: %s\n", qPrintable(cli.errorText()));
        return 2;
    }
    if (cli.isSet(QStringLiteral("help")) || cli.isSet(QStringLiteral("help-all"))) {
        // Without an application object Qt does not know the program's name and leaves a
        // placeholder in the help text; it is filled in here.
        std::fputs(qPrintable(cli.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("pesagem-host"))),
                   stdout);
        return 0;
    }
    // The host takes options only. This catches a forgotten pair of dashes, such as "modal" for
    // "--modal", which would otherwise be ignored without a word.
    if (!cli.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pesagem-host: unexpected argument '%s' (see --help)\n",
                     qPrintable(cli.positionalArguments().constFirst()));
        return 2;
    }
    // The upper limit is the largest 32-bit int, because the company is later cast to int for the
    // terminal's rows and for the check.
    const qint64 empresaPadrao = inteiro(cli, QStringLiteral("company"), 1, 2147483647);
    const qint64 idioma = inteiro(cli, QStringLiteral("language"), 1, 3);
    // Zero stands for "option not given" and starts no timer; the minimum of 1 keeps a typed value
    // from meaning the same. The maximum is 24 hours in milliseconds.
    const int fechaApos = cli.isSet(QStringLiteral("close-after")) ? int(inteiro(cli, QStringLiteral("close-after"), 1, 86400000)) : 0;
    const int telas = int(inteiro(cli, QStringLiteral("screens"), 1, 100));
    const bool roteiro = cli.isSet(QStringLiteral("scripted"));
    const int carcacas = int(inteiro(cli, QStringLiteral("carcasses"), 1, 100));
    // The scripted day dereferences the simulated plant, which exists only with --simulators.
    // Refusing here keeps that pointer from being null later.
    if (roteiro && !cli.isSet(QStringLiteral("simulators"))) {
        std::fprintf(stderr, "pesagem-host: --scripted needs --simulators\n");
        return 2;
    }
    // The check opens no window: it runs over a terminal without a display.
    const bool verifica = cli.isSet(QStringLiteral("check"));
    // The check returns before the station is opened, so a scripted day would never get its turn.
    if (verifica && roteiro) {
        std::fprintf(stderr, "pesagem-host: --check and --scripted do not go together\n");
        return 2;
    }
    // QApplication ends the program when it finds no display, while QCoreApplication needs none;
    // hence the choice by mode. The pointer is declared ahead of the plant, the connection and the
    // library, so the application object is destroyed after them.
    std::unique_ptr<QCoreApplication> aplicacao;
    if (verifica)
        aplicacao = std::make_unique<QCoreApplication>(argc, argv);
    else
        aplicacao = std::make_unique<QApplication>(argc, argv);
    QCoreApplication &app = *aplicacao;
    std::unique_ptr<SimulatedPlant> planta;
    if (cli.isSet(QStringLiteral("simulators"))) {
        SimulatedPlant::Options o;
        o.toolsDir = cli.isSet(QStringLiteral("tools")) ? cli.value(QStringLiteral("tools")) : ferramentasPadrao();
        o.certScript = QDir(o.toolsDir).filePath(QStringLiteral("service-sim/make-demo-cert.sh"));
        // Made absolute so that the folder means the same place whatever working directory a
        // simulator runs in.
        o.workDir = QDir(cli.value(QStringLiteral("simulators"))).absolutePath();
        o.timeScale = roteiro ? 0.25 : 1.0;
        // Only the attended demo gets the looping weighings. A scripted run keeps the default
        // scaleSteps of the options.
        if (!roteiro)
            o.scaleSteps = QString::fromLatin1(kPesagensDemo);
        planta = std::make_unique<SimulatedPlant>(o);
        QString porque;
        // A failed start ends the host before the suite database is opened, so no terminal row has
        // been touched.
        if (!planta->start(&porque)) {
            std::fprintf(stderr, "pesagem-host: simulators: %s\n", qPrintable(porque));
            return 1;
        }
        // The services' throw-away authority, for the module's client.
        qputenv("VELKO_CA_FILE", QFile::encodeName(planta->caFile()));
        // Each arg() call fills the lowest-numbered markers still left, so the calls must follow
        // the numbers: the scale port is %1, the pair after it %2 and %3, the control port %4, the
        // last pair %5 and %6.
        say(QStringLiteral("simulators: scale TCP 127.0.0.1:%1, scanner %2, services %3 (control http://127.0.0.1:%4), "
                           "label printer %5 (files in %6)")
                .arg(planta->scalePort())
                .arg(planta->scannerDevice(), planta->serviceUrl())
                .arg(planta->serviceControlPort())
                .arg(planta->printerDevice(), o.workDir));
    }

    const QSettings settings;
    suite::Target alvo;
    // The command line wins over the settings file for the connection string.
    const QString pg = cli.isSet(QStringLiteral("postgres")) ? cli.value(QStringLiteral("postgres"))
                                                             : settings.value(QStringLiteral("Database/PostgresConnInfo")).toString();
    // An explicit --sqlite beats both sources of a PostgreSQL string, so a station configured for
    // the server can still open a demo folder. With no string and no --sqlite the host falls back
    // to demo-data/suite under the current directory.
    if (!pg.isEmpty() && !cli.isSet(QStringLiteral("sqlite"))) {
        alvo.engine = db::Engine::PostgreSQL;
        alvo.pgConnInfo = pg;
    } else {
        alvo.engine = db::Engine::SQLite;
        alvo.sqliteDir = QDir(cli.value(QStringLiteral("sqlite")).isEmpty() ? QStringLiteral("demo-data/suite")
                                                                           : cli.value(QStringLiteral("sqlite")))
                             .absolutePath();
    }

    db::Database banco(QStringLiteral("Host"));
    try {
        suite::installRoutines();
        // Only a missing SQLite suite is created; a PostgreSQL one must already exist. A failed
        // creation is thrown as a database error so that it leaves by the same catch as a failed
        // open.
        if (alvo.engine == db::Engine::SQLite && !suite::exists(alvo)) {
            QString porque;
            if (!createDemoSuite(alvo.sqliteDir, &porque))
                throw db::DatabaseError(porque);
            say(QStringLiteral("created demo database %1").arg(alvo.sqliteDir));
        }
        banco.setSettings(suite::connectionSettings(alvo));
        banco.open();
        // The host works in its default company; the module shares that session.
        db::Query empresa(banco.alias());
        empresa.setSql(banco.dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_EMPRESA"), QStringLiteral(":empresa")));
        // A double holds every whole number up to 2147483647 exactly, so the company does not
        // change on the way.
        empresa.paramByName(QStringLiteral("empresa")).setFloat(double(empresaPadrao));
        empresa.open();
        const db::ConnectionSettings &s = banco.settings();
        if (!verifica)  // the check loads no module to take them
            publicaParametros(banco, {QStringLiteral("SERVER NAME=") + s.host, QStringLiteral("USER NAME=") + s.user,
                                      QStringLiteral("DATABASE NAME=") + s.databaseName,
                                      QStringLiteral("LANGUAGE=") + QString::number(idioma),
                                      QStringLiteral("DEFAULT COMPANY=") + QString::number(empresaPadrao)});
        if (planta) {
            // The simulators take over the terminal's devices and the
            // services' addresses: only in a suite made for demonstrations.
            if (!SimulatedPlant::suiteDeDemonstracao(banco)) {
                // The processes are already running at this point and have to be stopped before
                // leaving. The parameter rows written above have not been committed here, since
                // tomadosPeloModulo comes much later.
                planta->stop();
                std::fprintf(stderr,
                             "pesagem-host: --simulators: %s is not a demo suite (one made by \"suitedb create --demo\"); "
                             "the simulators are only pointed at in a demo suite, and nothing was changed\n",
                             qPrintable(alvo.engine == db::Engine::SQLite ? alvo.sqliteDir : banco.settings().databaseName));
                return 2;
            }
            // The terminal name comes from the same function the check uses below, so --check
            // together with --simulators examines the row just pointed at the simulators.
            planta->pointTerminalAt(banco, suite::nomeTerminalLocal(), int(empresaPadrao));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pesagem-host: database: %s\n", e.what());
        return 1;
    }

    // This branch returns without loading the module. It comes after the simulators are pointed
    // at, so it can also test a simulated plant.
    if (verifica) {
        // On the module's own alias, as the station reaches the suite.
        db::Database doModulo(QStringLiteral("Data_Base"));
        doModulo.setSettings(banco.settings());
        bool tudoCerto = true;
        try {
            doModulo.open();
            VerificacaoInstalacao verificacao(doModulo.alias(), int(empresaPadrao), suite::nomeTerminalLocal());
            for (const VerificacaoInstalacao::Item &item : verificacao.executa()) {
                say(VerificacaoInstalacao::linha(item));
                // Once false it stays false, while the loop still prints the remaining items. The
                // last line and the exit code both come from this flag.
                tudoCerto = tudoCerto && item.ok;
            }
        } catch (const std::exception &e) {
            // An exception, such as a connection that cannot be opened, becomes one more FAIL
            // line, so the run still ends with its summary and code 1.
            say(QStringLiteral("FAIL database: %1").arg(QString::fromUtf8(e.what())));
            tudoCerto = false;
        }
        doModulo.close();
        say(tudoCerto ? QStringLiteral("check passed") : QStringLiteral("check failed"));
        banco.close();
        if (planta)
            planta->stop();
        return tudoCerto ? 0 : 1;
    }

    QLibrary modulo(cli.isSet(QStringLiteral("module")) ? cli.value(QStringLiteral("module")) : modulePadrao());
    if (!modulo.load()) {
        std::fprintf(stderr, "pesagem-host: %s\n", qPrintable(modulo.errorString()));
        return 1;
    }
    // The exports are found by name only, and the casts check nothing: the function types at the
    // top of this file must match the module's real signatures, or the calls go wrong at run time.
    auto dbSync = reinterpret_cast<DBSyncFn>(modulo.resolve("DBSync"));
    auto abreTela = reinterpret_cast<AbreTelaFn>(modulo.resolve("Ex_F_PesagemDIF"));
    auto libExit = reinterpret_cast<LibExitFn>(modulo.resolve("LibExit"));
    // All three are required before the first is called, so the module is not started by a host
    // that could not release it.
    if (!dbSync || !abreTela || !libExit) {
        std::fprintf(stderr, "pesagem-host: the module lacks its exports\n");
        return 1;
    }
    say(QStringLiteral("loaded %1").arg(modulo.fileName()));

    // Kept in a named variable because DBSync receives a raw pointer into this buffer; a temporary
    // would be gone before the call. What is passed is the name of the open connection, as
    // zero-terminated UTF-8.
    const QByteArray sessao = banco.session().connectionName().toUtf8();
    try {
        dbSync(nullptr, const_cast<char *>(sessao.constData()), nullptr);
        // Must follow DBSync: committing earlier would let another starting host replace the rows
        // before this module has read them.
        tomadosPeloModulo(banco);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pesagem-host: DBSync: %s\n", e.what());
        return 1;
    }
    say(QStringLiteral("DBSync done"));

    // Set up before the screens open because a modal screen returns only when closed; its own
    // event loop still fires this timer.
    if (fechaApos > 0) {
        // Closes whatever the module shows, again and again, so a test run ends by itself.
        auto *fecha = new QTimer(&app);
        // The timer repeats on purpose. With 2000 ms, the windows visible after 2 s are closed,
        // and a dialog that this brings up is closed at 4 s. Hidden top-level widgets are passed
        // over.
        QObject::connect(fecha, &QTimer::timeout, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                // What the operator saw, in the language the module chose.
                QStringList botoes;
                // Lists the buttons that are not hidden inside this window and have a text, so
                // buttons on a page not shown are left out of the line.
                for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
                    if (b->isVisibleTo(w) && !b->text().isEmpty())
                        botoes << b->text();
                say(QStringLiteral("closing \"%1\" [%2]").arg(w->windowTitle(), botoes.join(QStringLiteral(", "))));
                w->close();
            }
        });
        fecha->start(fechaApos);
    }

    // A failure while opening the screen (the session lost, say) reaches the
    // host; the module is still released and unloaded in order.
    int resultado = 0;
    const bool modal = cli.isSet(QStringLiteral("modal"));
    try {
        // The modal branch opens one screen and waits for it; --screens and --scripted take effect
        // only in the other branch.
        if (modal) {
            abreTela(nullptr, true);
            say(QStringLiteral("screen closed"));
        } else {
            for (int i = 0; i < telas; ++i)
                abreTela(nullptr, false);
            say(QStringLiteral("screens shown: %1").arg(telas));
            if (roteiro) {
                PlantDay::Options o;
                o.carcasses = carcacas;
                // Splits the command into program and arguments, respecting double quotes: restart
                // "my server" gives two parts. Without the option the list is empty.
                o.suiteOutage = QProcess::splitCommand(cli.value(QStringLiteral("suite-outage")));
                o.screenshot = QDir(cli.value(QStringLiteral("simulators"))).absoluteFilePath(QStringLiteral("station.png"));
                PlantDay dia(*planta, banco, o);
                // Connected before run() so that the progress lines of the whole day are printed.
                QObject::connect(&dia, &PlantDay::progresso, [](const QString &linha) { say(linha); });
                PlantDay::Summary resumo;
                // This branch does not reach app.exec(); the windows are closed by hand as soon as
                // run() returns, and the release below follows.
                const bool completo = dia.run(resumo);
                for (QWidget *w : QApplication::topLevelWidgets())
                    w->close();
                // The file is an extra: when it cannot be opened, the summary still goes to stdout
                // and the exit code is unaffected.
                QFile json(QDir(cli.value(QStringLiteral("simulators"))).absoluteFilePath(QStringLiteral("summary.json")));
                if (json.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    json.write(resumo.toJson().toUtf8());
                say(QStringLiteral("plant day %1\n%2").arg(completo ? QStringLiteral("done") : QStringLiteral("stopped"),
                                                            resumo.toText()));
                // A day that reached its end but recorded errors also counts as failed, so a test
                // script can rely on the exit code alone.
                if (!completo || !resumo.errors.isEmpty())
                    resultado = 3;
            } else {
                // The demo's badge scanner reads what is typed here, one badge a line.
                std::unique_ptr<QSocketNotifier> cracha;
                if (planta) {
                    say(QStringLiteral("to scan a badge, type its number here and press Enter (e.g. 1024; "
                                       "1024xxxxxxxxB for half B)"));
                    // Watches standard input from the event loop, so waiting for a typed badge
                    // does not freeze the windows. The notifier lives until app.exec() returns,
                    // which keeps the references captured below valid.
                    cracha = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
                    auto pendente = std::make_shared<QByteArray>();
                    QObject::connect(cracha.get(), &QSocketNotifier::activated, [&planta, &cracha, pendente] {
                        char bloco[512];
                        // One read may bring part of a line or several lines, so the bytes are
                        // gathered in pendente first. If "10" arrives and then "24\n20", badge
                        // 1024 is scanned and "20" waits for its newline.
                        const ssize_t n = ::read(0, bloco, sizeof bloco);
                        // At end of input the descriptor stays readable, and an enabled notifier
                        // would fire without pause and keep the processor busy.
                        if (n <= 0) {
                            cracha->setEnabled(false);   // end of input: the screen stays
                            return;
                        }
                        pendente->append(bloco, n);
                        qsizetype fim;
                        while ((fim = pendente->indexOf('\n')) >= 0) {
                            // Decoded only once the line is complete, so a multi-byte character
                            // cut between two reads is not damaged. Trimming also drops a carriage
                            // return.
                            const QString linha = QString::fromLocal8Bit(pendente->left(fim)).trimmed();
                            // Removed before the test for a blank line; otherwise the continue
                            // would find the same newline forever.
                            pendente->remove(0, fim + 1);
                            if (linha.isEmpty())
                                continue;
                            planta->scanBadge(linha);
                            say(QStringLiteral("scanner: %1").arg(linha));
                        }
                    });
                }
                // Returns when the last window is closed, which is Qt's default.
                app.exec();
            }
            say(QStringLiteral("screen closed"));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pesagem-host: Ex_F_PesagemDIF: %s\n", e.what());
        // Screens opened before the failure are closed here, since their code lives in the library
        // that is about to be unloaded.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        resultado = 1;
    }

    try {
        // Comes before the connection is closed because the module works on that session. If it
        // throws, the host ends with code 1 without unloading the library.
        libExit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pesagem-host: LibExit: %s\n", e.what());
        return 1;
    }
    say(QStringLiteral("LibExit done"));
    banco.close();
    // Stopped only after the module has been released, so the station does not lose its devices
    // while still running.
    if (planta)
        planta->stop();
    // Last of all: after this no code or object of the module may be used, which is why the
    // windows are closed and LibExit has run by now.
    if (!modulo.unload()) {
        std::fprintf(stderr, "pesagem-host: %s\n", qPrintable(modulo.errorString()));
        return 1;
    }
    say(QStringLiteral("unloaded"));
    // Still carries the 1 or 3 set while the station was open, even though the release itself went
    // well.
    return resultado;
}
