// suitedb: creates a suite database (schemas, tables, sequences, server
// routines and, on request, one demo slaughter day), or brings one of an
// earlier layout up to this version's.
#include "db/DatabaseError.h"
#include "suite/SuiteBuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Only prints and returns the exit code; it does not end the program, so callers must write
// "return fail(...)". Using stderr keeps messages apart from the results on stdout.
int fail(const QString &message)
{
    QTextStream(stderr) << "suitedb: " << message << Qt::endl;
    return 1;
}

} // namespace

// Checks the whole command line before touching a database, then runs either the upgrade or the
// create branch. Exit code is 0 on success or help, 1 on failure.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("suitedb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a suite database, or upgrades one of an earlier layout.\n"
        "  suitedb create --sqlite DIR [--demo] [--date YYYY-MM-DD] [--terminal NAME]\n"
        "  suitedb create --postgres CONNINFO [--demo] [--date YYYY-MM-DD] [--terminal NAME]\n"
        "  suitedb upgrade --sqlite DIR | --postgres CONNINFO"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("create or upgrade"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Folder of the SQLite database."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption postgres(QStringLiteral("postgres"), QStringLiteral("libpq connection string."),
                                      QStringLiteral("CONNINFO"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Add the data of one slaughter day."));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Slaughter day of the demo data (default today)."),
                                  QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption terminal(QStringLiteral("terminal"),
                                      QStringLiteral("Terminal whose parameters the demo fills (default this workstation)."),
                                      QStringLiteral("NAME"));
    parser.addOptions({sqlite, postgres, demo, date, terminal});
    // parse() reports errors by its return value, whereas process() would end the program itself.
    // In exchange, --help has to be handled by hand below.
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText());
    // Tested before the command is checked, so "suitedb --help" works without one.
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    // The size test comes first because first() must not be called on an empty list.
    const bool atualiza = args.size() == 1 && args.first() == QLatin1String("upgrade");
    if (args.size() != 1 || (args.first() != QLatin1String("create") && !atualiza))
        return fail(QStringLiteral("expected the command \"create\" or \"upgrade\" (see --help)"));
    // Equal flags mean both options were given or neither was, so one comparison refuses both
    // cases.
    if (parser.isSet(sqlite) == parser.isSet(postgres))
        return fail(QStringLiteral("give exactly one of --sqlite DIR and --postgres CONNINFO"));

    // Only the field belonging to the chosen engine is filled.
    suite::Target target;
    if (parser.isSet(sqlite)) {
        target.engine = db::Engine::SQLite;
        target.sqliteDir = parser.value(sqlite);
    } else {
        target.engine = db::Engine::PostgreSQL;
        target.pgConnInfo = parser.value(postgres);
    }
    suite::CreateOptions options;
    options.demo = parser.isSet(demo);
    // Without --date the value set by CreateOptions stays. A day that does not exist, such as 30
    // February, gives an invalid QDate and is refused.
    if (parser.isSet(date)) {
        options.date = QDate::fromString(parser.value(date), QStringLiteral("yyyy-MM-dd"));
        if (!options.date.isValid())
            return fail(QStringLiteral("invalid date \"%1\" (expected YYYY-MM-DD)").arg(parser.value(date)));
    }
    // Empty when --terminal is not given, since the option has no default value.
    options.terminalName = parser.value(terminal);

    if (atualiza) {
        // These options matter only to create, so they are refused here instead of being silently
        // ignored.
        if (parser.isSet(demo) || parser.isSet(date) || parser.isSet(terminal))
            return fail(QStringLiteral("upgrade takes only --sqlite DIR or --postgres CONNINFO"));
        try {
            // Nothing is printed until upgrade() returns, so when it throws the user sees only the
            // error. An empty list means there was nothing to change.
            const QStringList feito = suite::upgrade(target);
            QTextStream out(stdout);
            for (const QString &linha : feito)
                out << "upgraded: " << linha << Qt::endl;
            if (feito.isEmpty())
                out << "suite database already up to date" << Qt::endl;
        } catch (const db::DatabaseError &e) {
            return fail(e.message());
        } catch (const std::exception &e) {
            // what() returns raw bytes, decoded here as UTF-8. An exception that got past main
            // would abort the program instead of giving exit code 1.
            return fail(QString::fromUtf8(e.what()));
        }
        return 0;
    }

    try {
        // Inside the try, so a failure here is reported like one of create() and stops before
        // create() is called.
        suite::installRoutines();
        suite::create(target, options);
    } catch (const db::DatabaseError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // Reached only when nothing was thrown. The folder is named for SQLite, but the PostgreSQL
    // connection string is left out, as it can contain a password.
    QTextStream(stdout) << "suite database created"
                        << (target.engine == db::Engine::SQLite ? QStringLiteral(" in ") + target.sqliteDir
                                                                 : QString())
                        << Qt::endl;
    return 0;
}
