#pragma once

#include "db/Database.h"
#include "suite/SuiteDatabase.h"

#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// The engines a database test runs on. PostgreSQL joins when VELKO_TEST_PG holds
// a libpq connection string to a server where the tests may create databases
// (scripts/test.sh starts one).
QList<db::Engine> engines();
QString engineName(db::Engine e);

// Adds one row per engine to the current _data() table, under the column
// "engine" (db::Engine as int), named "sqlite" / "postgres" plus a suffix.
void addEngineRows(const char *suffix = "");
// A _data() table of just the column "engine" and one row per engine.
void engineTable();

// A fresh suite database for one test, opened as a db::Database under an alias
// ("Data_Base" by default). Dropped again when the object goes away.
class TestSuiteDb {
public:
    // On PostgreSQL the database is made on the server of pgServer (a libpq
    // connection string), by default the one VELKO_TEST_PG names.
    explicit TestSuiteDb(db::Engine engine, bool demo = false, const QString &alias = QStringLiteral("Data_Base"),
                         const QDate &date = QDate(), const QString &pgServer = QString());
    ~TestSuiteDb();

    db::Database &database() { return *m_db; }
    const suite::Target &target() const { return m_target; }
    db::Engine engine() const { return m_target.engine; }

    // Opens another connection on the same database under another alias.
    std::unique_ptr<db::Database> openAnother(const QString &alias) const;

private:
    suite::Target m_target;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pgAdmin;    // connection string of the server's maintenance database
    QString m_pgDbName;
    std::unique_ptr<db::Database> m_db;
};

// Skips (or, with VELKO_REQUIRE_PG set, fails) a PostgreSQL row when no server is configured.
bool engineAvailable(db::Engine e);

// Runs a statement that returns no rows on "Data_Base".
void execSql(const QString &sql);

} // namespace testing_support

// Declares `dbEngine` from the "engine" column; skips the row when the engine is
// not configured, or fails it when VELKO_REQUIRE_PG says it must be.
#define VELKO_FETCH_ENGINE()                                                          \
    QFETCH(int, engine);                                                              \
    const db::Engine dbEngine = static_cast<db::Engine>(engine);                      \
    if (!testing_support::engineAvailable(dbEngine)) {                                \
        if (qEnvironmentVariableIsSet("VELKO_REQUIRE_PG"))                             \
            QFAIL("PostgreSQL required but VELKO_TEST_PG is not set");                \
        QSKIP("PostgreSQL not configured (VELKO_TEST_PG); scripts/test.sh starts one"); \
    }

// Skips (or, with VELKO_REQUIRE_PG set, fails) a test that needs a
// PostgreSQL server when none is configured.
#define VELKO_NEEDS_POSTGRES()                                                          \
    do {                                                                                \
        if (!testing_support::engineAvailable(db::Engine::PostgreSQL)) {                \
            if (qEnvironmentVariableIsSet("VELKO_REQUIRE_PG"))                           \
                QFAIL("PostgreSQL required but VELKO_TEST_PG is not set");              \
            QSKIP("PostgreSQL not configured (VELKO_TEST_PG); scripts/test.sh starts one"); \
        }                                                                               \
    } while (false)
