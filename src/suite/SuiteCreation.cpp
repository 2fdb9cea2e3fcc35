// Creating a suite database: on SQLite a folder, on PostgreSQL the schemas of
// a database (made when missing).
#include "SuiteBuilder.h"

#include "DemoData.h"
#include "FolderLock.h"
#include "PgConnection.h"
#include "SchemaScript.h"
#include "SqliteRoutines.h"
#include "SuiteFiles.h"
#include "TerminalName.h"
#include "db/DatabaseError.h"
#include "db/SqliteDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>
#include <unistd.h>

namespace suite {

namespace {

QString demoTerminal(const CreateOptions &o)
{
    return o.terminalName.trimmed().isEmpty() ? nomeTerminalLocal() : o.terminalName;
}

QDate demoDate(const CreateOptions &o)
{
    return o.date.isValid() ? o.date : QDate::currentDate();
}

// ------------------------------------------------------------------ SQLite

// Files under temporary names left by a creation that was cut short. Only
// called while the folder's lock is held, so no other creation is writing them.
void removeLeftovers(const QDir &dir, const QString &mainFile, const QString &seqFile)
{
    const QStringList left = dir.entryList({QFileInfo(mainFile).fileName() + QStringLiteral(".creating*"),
                                            QFileInfo(seqFile).fileName() + QStringLiteral(".creating*")},
                                           QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &f : left)
        if (!QFile::remove(dir.filePath(f)))
            throw db::DatabaseError(QStringLiteral("Cannot remove %1, left from an earlier creation").arg(dir.filePath(f)));
    // Logs left beside the final names would be read as the new files' own.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        for (const QString &f : {mainFile + QLatin1String(suffix), seqFile + QLatin1String(suffix)})
            if (QFileInfo::exists(f) && !QFile::remove(f))
                throw db::DatabaseError(QStringLiteral("Cannot remove %1, left from an earlier database").arg(f));
    }
}

void createSqlite(const Target &target, const CreateOptions &options)
{
    if (target.sqliteDir.trimmed().isEmpty())
        throw db::DatabaseError(QStringLiteral("No folder given for the SQLite suite database"));
    db::SqliteDialect::addSchemas(schemaNames());
    const QDir dir(QDir(target.sqliteDir).absolutePath());
    const QString mainFile = sqliteMainFile(dir.path());
    const QString seqFile = db::SqliteDialect::sequenceFile(mainFile);
    const auto alreadyThere = [&] {
        return db::DatabaseError(
            QStringLiteral("A suite database already exists in %1 (%2)").arg(dir.path(), QFileInfo(mainFile).fileName()));
    };
    if (QFileInfo::exists(mainFile))
        throw alreadyThere();
    // One creation at a time in a folder: a second one is refused while the
    // first runs, and finds the suite afterwards.
    const FolderLock lock(dir.path(), QStringLiteral("creating a suite database"));
    if (QFileInfo::exists(mainFile))
        throw alreadyThere();
    removeLeftovers(dir, mainFile, seqFile);

    // Built under temporary names of this creation's own and renamed when
    // complete, the main file last: a creation cut short leaves no suite
    // database behind, and the next one starts afresh.
    const QString tag = QStringLiteral(".creating.%1-%2")
                            .arg(::getpid())
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString buildMain = mainFile + tag;
    const QString buildSeq = seqFile + tag;
    sqlite3 *h = nullptr;
    try {
        files::createPrivate(buildMain);
        files::createPrivate(buildSeq);
        if (sqlite3_open_v2(buildMain.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw db::DatabaseError(QStringLiteral("Cannot create %1: %2").arg(mainFile, QString::fromUtf8(sqlite3_errmsg(h))));
        QString seqPath = buildSeq;
        seqPath.replace(u'\'', QLatin1String("''"));
        // One file for every schema, in WAL mode: a session's open transaction
        // does not block another session's reads, and a commit over several
        // schemas is one commit of one file. The sequences live apart: their
        // values are committed on a connection of their own.
        files::exec(h, QStringLiteral("PRAGMA main.application_id = %1;\nPRAGMA main.user_version = %2;\n"
                                      "PRAGMA main.journal_mode = WAL;\nPRAGMA main.synchronous = OFF;\n"
                                      "ATTACH DATABASE '%3' AS seq;\nPRAGMA seq.synchronous = OFF;\n"
                                      "PRAGMA foreign_keys = ON;\n")
                           .arg(db::SqliteDialect::kApplicationId)
                           .arg(db::SqliteDialect::kLayoutVersion)
                           .arg(seqPath));
        // The functions the triggers and demo statements may call.
        registerSqliteRoutines(h);
        QString script = QStringLiteral("BEGIN;\n") + schemaScript(db::Engine::SQLite) + routinesScript(db::Engine::SQLite);
        if (options.demo)
            script += demoScript(db::Engine::SQLite, demoDate(options), demoTerminal(options));
        script += QStringLiteral("COMMIT;\n");
        try {
            files::exec(h, db::SqliteDialect::mapNames(script));
        } catch (...) {
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (sqlite3_close(h) != SQLITE_OK)
            throw db::DatabaseError(QStringLiteral("Cannot close %1: %2").arg(buildMain, QString::fromUtf8(sqlite3_errmsg(h))));
        h = nullptr;
        files::syncToDisk(buildSeq);
        files::syncToDisk(buildMain);
        files::putInPlace(buildSeq, seqFile);
        files::putInPlace(buildMain, mainFile);
        files::syncToDisk(dir.path());
    } catch (...) {
        if (h)
            sqlite3_close_v2(h);
        for (const QString &f : {buildMain, buildSeq}) {
            try {
                files::removeWithCompanions(f);
            } catch (const db::DatabaseError &) {
                // The original failure is the one to report.
            }
        }
        throw;
    }
}

// -------------------------------------------------------------- PostgreSQL

db::DatabaseError pgAlreadyThere(const db::ConnectionSettings &settings)
{
    return db::DatabaseError(
        QStringLiteral("A suite database already exists in PostgreSQL database %1").arg(settings.databaseName));
}

void fillPostgres(const db::ConnectionSettings &settings, const CreateOptions &options)
{
    PgConnection c(settings);
    if (!c.ok())
        throw db::DatabaseError(c.error().text(), c.error().nativeErrorCode());
    if (pgSuiteExists(c))
        throw pgAlreadyThere(settings);
    QSqlDatabase db = c.db();
    if (!db.transaction())
        throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
    try {
        // One creation at a time in a database: a second one waits here for
        // the first to end, then finds its schemas and is refused.
        c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('velko suite creation'))"));
        if (pgSuiteExists(c))
            throw pgAlreadyThere(settings);
        // The whole schema in a few round trips.
        c.exec(schemaScript(db::Engine::PostgreSQL));
        c.exec(routinesScript(db::Engine::PostgreSQL));
        if (options.demo)
            c.exec(demoScript(db::Engine::PostgreSQL, demoDate(options), demoTerminal(options)));
        if (!db.commit())
            throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
    } catch (...) {
        db.rollback();
        throw;
    }
    // Statistics of what was just loaded: without them the planner takes
    // every table for nearly empty and joins the station's lists row by row.
    c.exec(QStringLiteral("ANALYZE"));
}

void createPostgres(const Target &target, const CreateOptions &options)
{
    const db::ConnectionSettings settings = connectionSettings(target);
    if (settings.databaseName.isEmpty())
        throw db::DatabaseError(QStringLiteral("No dbname in the PostgreSQL connection string"));
    db::ConnectionSettings admin = settings;
    admin.databaseName = QStringLiteral("postgres");
    bool createdHere = false;
    {
        PgConnection probe(settings);
        if (!probe.ok()) {
            if (!missingDatabase(probe.error()))
                throw db::DatabaseError(probe.error().text(), probe.error().nativeErrorCode());
            // A database that does not exist yet is created on the server's maintenance database.
            static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (!ident.match(settings.databaseName).hasMatch())
                throw db::DatabaseError(probe.error().text(), probe.error().nativeErrorCode());
            PgConnection a(admin);
            if (!a.ok())
                throw db::DatabaseError(a.error().text(), a.error().nativeErrorCode());
            try {
                a.exec(QStringLiteral("CREATE DATABASE %1").arg(settings.databaseName));
                createdHere = true;
            } catch (const db::DatabaseError &) {
                // Another creation may have made it just now: then the
                // schemas' lock decides which of the two fills it.
                if (!PgConnection(settings).ok())
                    throw;
            }
        }
    }
    try {
        fillPostgres(settings, options);
    } catch (...) {
        // A database made for this suite goes again with the failure, unless
        // another creation has filled it meanwhile.
        if (createdHere) {
            try {
                const bool filledByAnother = [&] {
                    PgConnection c(settings);
                    return c.ok() && pgSuiteExists(c);
                }();
                PgConnection a(admin);
                if (!filledByAnother && a.ok())
                    a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(settings.databaseName));
            } catch (const db::DatabaseError &) {
                // The original failure is the one to report.
            }
        }
        throw;
    }
}

} // namespace

void create(const Target &target, const CreateOptions &options)
{
    if (target.engine == db::Engine::SQLite)
        createSqlite(target, options);
    else
        createPostgres(target, options);
}

} // namespace suite
