// Bringing a suite database of an earlier layout up to this version's.
#include "SuiteBuilder.h"

#include "PgConnection.h"
#include "SchemaScript.h"
#include "SuiteFiles.h"
#include "db/DatabaseError.h"
#include "db/SqliteDialect.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <vector>

namespace suite {

namespace {

// What a layout adds to the one before it. Statements name the suite's tables
// as the schema does; on SQLite a sequence is a row of the sequences file.
struct Passo {
    // The layout a database has once this step is done. SQLite stores it as user_version;
    // PostgreSQL stores no number and uses it only in the report.
    int layout;
    const char *oQue;
    // Split at single spaces, so each part, the type included, must be one word.
    QStringList colunas;   // "SCHEMA.TABLE COLUMN TYPE" (types of the schema description)
    // Schema-qualified, as "SCHEMA.SEQUENCE".
    QStringList sequencias;
};

// Steps in ascending order of layout: upgradeSqlite takes the first one's layout minus 1 as the
// oldest it accepts, and runs them in this order. A step numbered above kLayoutVersion would stamp
// a file that the next run refuses as too new.
const std::vector<Passo> &passos()
{
    static const std::vector<Passo> p{
        {3, "the order of the DIF weighings (CARCACA_PESAGEM.ORDEM_PESAGEM1/2, SQ_ORDEM_PESAGEM)",
         {QStringLiteral("VELKO_PEC.CARCACA_PESAGEM ORDEM_PESAGEM1 NUMBER"),
          QStringLiteral("VELKO_PEC.CARCACA_PESAGEM ORDEM_PESAGEM2 NUMBER")},
         {QStringLiteral("VELKO_PEC.SQ_ORDEM_PESAGEM")}},
    };
    return p;
}

// Goes by the file's user_version: each step above it runs in a transaction that also raises the
// number, so a later run resumes after the last step committed.
QStringList upgradeSqlite(const Target &target)
{
    const QString mainFile = sqliteMainFile(target.sqliteDir);
    const QString seqFile = db::SqliteDialect::sequenceFile(mainFile);
    for (const QString &f : {mainFile, seqFile})
        if (!QFileInfo(f).isFile())
            throw db::DatabaseError(QStringLiteral("%1 is missing: there is no suite database to upgrade").arg(f));
    sqlite3 *h = nullptr;
    QStringList feito;
    try {
        if (sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw db::DatabaseError(QStringLiteral("Cannot open %1: %2").arg(mainFile, QString::fromUtf8(sqlite3_errmsg(h))));
        // Waits up to 15 seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(h, 15000);
        const auto pragma = [h](const char *nome) {
            sqlite3_stmt *st = nullptr;
            int v = -1;
            if (sqlite3_prepare_v2(h, QByteArray("PRAGMA main.").append(nome).constData(), -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                v = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return v;
        };
        if (pragma("application_id") != db::SqliteDialect::kApplicationId)
            throw db::DatabaseError(QStringLiteral("%1 is not a suite database").arg(mainFile));
        const int de = pragma("user_version");
        // With the first step at layout 3, the oldest file accepted has layout 2, since that step
        // starts from it. A file already at kLayoutVersion passes, and the loop then finds nothing
        // to do.
        if (de > db::SqliteDialect::kLayoutVersion || de < passos().front().layout - 1)
            throw db::DatabaseError(QStringLiteral("%1 is a suite database of layout %2, which this version cannot "
                                                   "upgrade (it opens layout %3)")
                                        .arg(mainFile)
                                        .arg(de)
                                        .arg(db::SqliteDialect::kLayoutVersion));
        QString seqPath = seqFile;
        // The path goes into a quoted SQL literal, so a quote in a folder name is doubled: d'or
        // becomes d''or.
        seqPath.replace(u'\'', QLatin1String("''"));
        files::exec(h, QStringLiteral("ATTACH DATABASE '%1' AS seq").arg(seqPath));
        for (const Passo &p : passos()) {
            // A file of layout 2 runs step 3; one of layout 3 skips it.
            if (p.layout <= de)
                continue;
            // The sequences first and idempotent: the two files do not commit
            // as one, and a step cut short is simply run again.
            QString script = QStringLiteral("BEGIN IMMEDIATE;\n");
            // The name is stored as data, whole and in upper case, as in
            // VELKO_PEC.SQ_ORDEM_PESAGEM, so it does not pass through mapNames as the table names
            // below do. OR IGNORE keeps the current value of a row that already exists.
            for (const QString &sq : p.sequencias)
                script += QStringLiteral("INSERT OR IGNORE INTO seq.suite_sequence (name, last_value, increment_by) "
                                         "VALUES ('%1', 0, 1);\n")
                              .arg(sq.toUpper());
            for (const QString &c : p.colunas) {
                // "VELKO_PEC.CARCACA_PESAGEM ORDEM_PESAGEM1 NUMBER" gives the table with its
                // schema, the column and the type, which columnType turns into the engine's own.
                const QStringList partes = c.split(u' ');
                script += db::SqliteDialect::mapNames(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;\n")
                                                          .arg(partes[0], partes[1],
                                                               columnType(partes[2], db::Engine::SQLite)));
            }
            // Set in the same transaction as the new columns. ADD COLUMN has no IF NOT EXISTS in
            // SQLite, so a number lagging behind the columns would make the next run fail on a
            // duplicate column.
            script += QStringLiteral("PRAGMA main.user_version = %1;\nCOMMIT;\n").arg(p.layout);
            try {
                files::exec(h, script);
            } catch (...) {
                // sqlite3_exec stops at the failing statement and can leave the transaction open.
                // The rollback's own result is ignored, so the first error is the one reported.
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            // Added only after the commit, so the report lists finished steps alone.
            feito << QStringLiteral("layout %1: %2").arg(p.layout).arg(QLatin1String(p.oQue));
        }
        sqlite3_close_v2(h);
    } catch (...) {
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that one must be
        // closed too.
        if (h)
            sqlite3_close_v2(h);
        throw;
    }
    return feito;
}

// Goes by the catalog instead of a layout number: a step runs when at least one of its columns or
// sequences is absent, and IF NOT EXISTS passes over those already there.
QStringList upgradePostgres(const Target &target)
{
    PgConnection c(connectionSettings(target));
    if (!c.ok())
        throw db::DatabaseError(c.error().text(), c.error().nativeErrorCode());
    if (!pgSuiteExists(c))
        throw db::DatabaseError(QStringLiteral("There is no suite database to upgrade in PostgreSQL database %1")
                                    .arg(connectionSettings(target).databaseName));
    QStringList feito;
    QSqlDatabase db = c.db();
    for (const Passo &p : passos()) {
        bool faltava = false;
        for (const QString &col : p.colunas) {
            // Here the schema is needed apart from the table, so the dot is split as well: four
            // parts, VELKO_PEC, CARCACA_PESAGEM, ORDEM_PESAGEM1 and NUMBER. The catalog is asked
            // in lower case because PostgreSQL folds unquoted names that way. Once something is
            // found missing, the remaining queries are skipped.
            const QStringList partes = col.split(u'.').join(u' ').split(u' ');
            faltava = faltava
                      || c.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = '%1' "
                                                 "AND table_name = '%2' AND column_name = '%3'")
                                      .arg(partes[0].toLower(), partes[1].toLower(), partes[2].toLower()))
                                 .toInt() == 0;
        }
        for (const QString &sq : p.sequencias) {
            const QStringList partes = sq.toLower().split(u'.');
            faltava = faltava
                      || c.scalar(QStringLiteral("SELECT count(*) FROM information_schema.sequences WHERE "
                                                 "sequence_schema = '%1' AND sequence_name = '%2'")
                                      .arg(partes[0], partes[1]))
                                 .toInt() == 0;
        }
        if (!faltava)
            continue;
        // PostgreSQL's DDL is transactional, so a failure in a step undoes its sequences and
        // columns together.
        if (!db.transaction())
            throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
        try {
            for (const QString &sq : p.sequencias)
                c.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1").arg(sq));
            for (const QString &col : p.colunas) {
                const QStringList partes = col.split(u' ');
                c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3")
                           .arg(partes[0], partes[1], columnType(partes[2], db::Engine::PostgreSQL)));
            }
            if (!db.commit())
                throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
        } catch (...) {
            db.rollback();
            throw;
        }
        feito << QStringLiteral("layout %1: %2").arg(p.layout).arg(QLatin1String(p.oQue));
    }
    return feito;
}

} // namespace

// When a step throws, the steps before it stay committed but their report lines are lost with the
// exception; running the upgrade again skips them.
QStringList upgrade(const Target &target)
{
    return target.engine == db::Engine::SQLite ? upgradeSqlite(target) : upgradePostgres(target);
}

} // namespace suite
