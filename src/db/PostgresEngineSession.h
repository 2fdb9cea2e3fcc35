#pragma once

#include "DatabaseError.h"
#include "EngineSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <array>

struct pg_conn;
struct pg_result;

namespace db {

// PostgreSQL through libpq's extended protocol: a statement is prepared once
// per session and text, then every run is one round trip that carries the
// values apart from the text.
class PostgresEngineSession : public EngineSession {
public:
    PostgresEngineSession(const QSqlDatabase &session, const Dialect &dialect);
    ~PostgresEngineSession() override;

    void run(const StatementText &text, const std::vector<BindValue> &values, bool keep, StatementResult &out) override;
    void exec(const QString &text) override;
    // One pipeline: every statement sent, then every result read.
    void runBatch(std::span<const BatchStatement> batch) override;
    bool transactionOpen() override;
    int keptStatements() const override { return m_cache.size(); }
    void closing() override;
    qintptr socket() const override;
    bool readIdle() override;
    std::function<bool()> serverProbe() const override;

    // The local times of the last few timestamp texts read (see of()).
    class LocalTimes {
    public:
        QDateTime of(const char *text, int length);

    private:
        struct Kept {
            QByteArray text;
            QDateTime time;
        };
        std::array<Kept, 4> m_kept;
        size_t m_next = 0;
    };

private:
    struct Entry {
        QByteArray name;  // of the prepared statement on the server
        std::shared_ptr<const std::vector<ResultColumn>> columns;
    };
    // A statement's values as libpq takes them.
    struct Bound {
        std::vector<QByteArray> data;
        std::vector<const char *> ptrs;
        std::vector<int> lengths;
        std::vector<int> formats;
    };
    Bound bind(const std::vector<BindValue> &values, const QString &text);
    // The session's prepared statement of this text, prepared now if new.
    Entry &prepared(const StatementText &statement, int parameters);
    pg_conn *handle();
    void deallocate(const QByteArray &names);
    // A failed statement's error; marked as a lost connection when it is one.
    DatabaseError error(const QString &message, const QString &text, const QString &code = {});
    // Throws unless the result is one of the good ones.
    void check(pg_result *res, const QString &text);
    void read(pg_result *res, Entry *entry, StatementResult &out);
    // A text value in the server's encoding; a NUL character or a lone surrogate is refused.
    static QByteArray textValue(const QString &s, const QString &name, const QString &text);

    // The text that checks on the server that a write changed exactly one
    // row (BatchStatement::oneRow); empty when the text is not one the check
    // can wrap. Shared: the cache may let it go while a batch still runs it.
    std::shared_ptr<const StatementText> checkedOneRow(const StatementText &write);

    const Dialect &m_dialect;
    QHash<QString, std::shared_ptr<const StatementText>> m_checkedOneRow;
    QPointer<QSqlDriver> m_driver;
    pg_conn *m_conn = nullptr;
    StatementCache<Entry> m_cache;
    LocalTimes m_times;
};

} // namespace db
