#pragma once

#include "EngineSession.h"

#include <QPointer>
#include <QSqlDriver>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// SQLite through its own API: statements prepared once (persistent) and bound
// with sqlite3_bind_*, reset as soon as their rows are read.
class SqliteEngineSession : public EngineSession {
public:
    SqliteEngineSession(const QSqlDatabase &session, const Dialect &dialect);
    ~SqliteEngineSession() override;

    void run(const StatementText &text, const std::vector<BindValue> &values, bool keep, StatementResult &out) override;
    void exec(const QString &text) override;
    bool transactionOpen() override;
    int keptStatements() const override { return m_cache.size(); }

private:
    struct Entry {
        sqlite3_stmt *stmt = nullptr;
        std::shared_ptr<const std::vector<ResultColumn>> columns;
        // Told by the text, so the same for as long as the statement lives.
        int parameters = 0;
        bool readOnly = false;
    };
    Entry prepareEntry(const QString &text);
    // Binds, steps and resets a prepared statement.
    void execute(Entry &entry, const QString &text, const std::vector<BindValue> &values, StatementResult &out);
    // Reads the rows of a statement that stepped onto its first; returns the last step's code.
    static int readRows(sqlite3_stmt *st, const std::vector<ResultColumn> &cols, StatementResult &out);
    [[noreturn, gnu::cold]] static void wrongParameterCount(const Entry &entry, const QString &text, size_t given);
    sqlite3 *handle();
    sqlite3_stmt *prepare(const QString &text);
    void bindOther(sqlite3_stmt *st, int index, const BindValue &v, const QString &text);
    [[noreturn, gnu::cold]] void fail(const QString &text);

    const Dialect &m_dialect;
    QPointer<QSqlDriver> m_driver;
    sqlite3 *m_db = nullptr;
    StatementCache<Entry> m_cache;
};

} // namespace db
