// Several datasets' statements in one exchange with the server: what a
// caller that knows it needs them all saves in waiting on the network.
#include "Database.h"
#include "DatabaseError.h"
#include "EngineSession.h"
#include "Query.h"

namespace db {

namespace {

// Runs the statements of several datasets as one batch on the session of the database they share.
// For reads, readBatch binds each dataset and takeAll hands out the rows once the whole batch has
// succeeded; for writes, writeBatch turns pending rows into statements, and commitThenRead can put
// a COMMIT and further reads behind them. Batch entries hold only pointers to texts, values and
// results, so what they point to must neither move nor die before runBatch returns. The session's
// in-transaction flag decides which path is taken and is corrected after a failure.
Database &sharedDatabase(const std::vector<Query *> &datasets)
{
    if (datasets.empty())
        throw DatabaseError(QStringLiteral("A batch needs a dataset"));
    Database &db = (*datasets.begin())->database();
    for (Query *q : datasets)
        if (&q->database() != &db)
            throw DatabaseError(QStringLiteral("The datasets of one batch must use one database"));
    return db;
}

} // namespace

void Query::openTogether(const std::vector<Query *> &datasets, bool startTransaction)
{
    if (datasets.empty())
        return;
    Database &db = sharedDatabase(datasets);
    EngineSession &session = db.engineSession();
    const bool begins = startTransaction && !session.inTransaction();
    const StatementText begin(begins ? db.dialect().beginStatement() : QString());
    std::vector<StatementResult> results(datasets.size());
    std::vector<BatchStatement> batch = readBatch(datasets, results);
    if (begins)
        batch.insert(batch.begin(), BatchStatement{&begin, nullptr, nullptr});
    if (begins)
        session.setInTransaction(true);
    try {
        session.runBatch(batch);
    } catch (...) {
        // A failed begin leaves no transaction, so the flag is taken back; when a later read
        // failed, the transaction is still open and the flag stays for the caller's rollback.
        if (begins && !session.transactionOpen())
            session.setInTransaction(false);
        throw;
    }
    takeAll(datasets, results);
}

std::optional<DatabaseError> Query::commitAndOpen(const std::vector<Query *> &datasets)
{
    Database &db = sharedDatabase(datasets);
    EngineSession &session = db.engineSession();
    // A DatabaseError from the reads is returned here, as it is after a commit, so callers handle
    // both cases alike. An empty list has already thrown above.
    if (!session.inTransaction()) {  // nothing to commit: the reads alone
        try {
            openTogether(datasets);
        } catch (const DatabaseError &e) {
            return e;
        }
        return std::nullopt;
    }
    return commitThenRead(session, {}, datasets);
}

std::optional<DatabaseError> Query::commitThenRead(EngineSession &session, std::vector<BatchStatement> batch,
                                                   const std::vector<Query *> &readers)
{
    const StatementText commit(QStringLiteral("COMMIT"));
    StatementResult committed;
    committed.affected = -1;  // stays so unless the commit ran
    std::vector<StatementResult> results(readers.size());
    // The commit runs only when everything before it went well, and the
    // reads only after a commit that went through: a failure skips the rest
    // of the batch (its reads would be dropped anyway). One group, so the
    // server sends every result at once rather than the commit's first.
    batch.push_back({&commit, nullptr, &committed});
    // Binding happens before anything is sent: if it throws, the transaction and its flag are as
    // they were.
    const std::vector<BatchStatement> reads = readBatch(readers, results);
    batch.insert(batch.end(), reads.begin(), reads.end());
    try {
        session.runBatch(batch);
    } catch (const DatabaseError &e) {
        // Tells on which side of the commit the batch failed. With two writes, the commit and one
        // read, a failing second write leaves -1 and is thrown; a failing read finds the count set
        // by the commit and is returned.
        if (committed.affected < 0) {
            // A failed COMMIT may itself have ended the transaction, so the flag follows what the
            // session reports.
            session.setInTransaction(session.transactionOpen());
            throw;
        }
        session.setInTransaction(false);
        return e;
    }
    session.setInTransaction(false);
    takeAll(readers, results);
    return std::nullopt;
}

// Results must already have one element per dataset and must not be resized until the batch has
// run, since each entry keeps the address of its own.
std::vector<BatchStatement> Query::readBatch(const std::vector<Query *> &datasets,
                                             std::vector<StatementResult> &results)
{
    std::vector<BatchStatement> batch;
    // The extra place is for the begin statement openTogether puts in front.
    batch.reserve(datasets.size() + 1);
    size_t i = 0;
    for (Query *q : datasets) {
        q->ensureParsed();
        q->bindForRun();
        batch.push_back({&q->m_executable, &q->m_values, &results[i++], q->m_genericPlan});
    }
    return batch;
}

void Query::takeAll(const std::vector<Query *> &datasets, std::vector<StatementResult> &results)
{
    // Only now are the rows held before let go: a failure leaves them.
    size_t i = 0;
    for (Query *q : datasets) {
        if (q->isActive())
            q->close();
        q->takeRows(results[i++]);
    }
}

Query::WriteStatement &Query::writeStatementFor(const QStringList &statement)
{
    for (WriteStatement &kept : m_writes)
        if (kept.source == &statement && kept.lines == statement)
            return kept;
    return writeStatement(statement);
}

// Values and results pair with statements by index, and the statements point into both.
struct Query::WriteBatch {
    std::vector<std::vector<BindValue>> values;
    std::vector<StatementResult> results;
    std::vector<BatchStatement> statements;
};

void Query::writeBatch(const std::vector<Query *> &datasets, WriteBatch &out)
{
    struct Write {
        Query *q;
        const Row *row;
        const QStringList *statement;
    };
    std::vector<Write> writes;
    for (Query *q : datasets) {
        // A row still being edited is posted first, so that its change is among the pending ones.
        if (q->m_state == State::Edit || q->m_state == State::Insert)
            q->post();
        const auto add = [&](const Row &row) {
            if (row.status == RowStatus::Unchanged)
                return;
            // Reached only for a changed row: a dataset without changes needs no update object.
            if (!q->m_update)
                throw DatabaseError(QStringLiteral("No update object"));
            const UpdateSql &u = *q->m_update;
            writes.push_back({q, &row,
                              row.status == RowStatus::Inserted   ? &u.insertSql
                              : row.status == RowStatus::Modified ? &u.modifySql
                                                                  : &u.deleteSql});
        };
        // Deletes go before the held rows' writes, so a new row may reuse the key of a deleted
        // one: with key 5 deleted and inserted again, the delete runs first.
        for (const Row &r : q->m_deleted)
            add(r);
        for (const Row &r : q->m_rows)
            add(r);
    }
    // Every statement parsed before any is taken: parsing one may move the
    // others a dataset keeps.
    for (const Write &w : writes)
        w.q->writeStatementFor(*w.statement);
    // Sized once here, because the addresses of the elements are taken in the loop below.
    out.values.resize(writes.size());
    out.results.resize(writes.size());
    out.statements.resize(writes.size());
    for (size_t k = 0; k < writes.size(); ++k) {
        const WriteStatement &s = writes[k].q->writeStatementFor(*writes[k].statement);
        bindWrite(s, *writes[k].row, out.values[k]);
        // A modify or delete is of a row that was read: it must find exactly it.
        out.statements[k] = {&s.engineText, &out.values[k], &out.results[k]};
        out.statements[k].oneRow = writes[k].row->status != RowStatus::Inserted;
    }
}

void Query::applyTogether(const std::vector<Query *> &datasets)
{
    if (datasets.empty())
        return;
    Database &db = sharedDatabase(datasets);
    WriteBatch writes;
    writeBatch(datasets, writes);
    // With nothing pending, no transaction is started.
    if (writes.statements.empty())
        return;
    EngineSession &session = db.engineSession();
    const bool own = !session.inTransaction();
    if (own)
        db.startTransaction();
    try {
        session.runBatch(writes.statements);
    } catch (...) {
        if (own) {
            // A rollback that fails too is swallowed, so the caller gets the error that stopped
            // the writes.
            try {
                db.rollback();
            } catch (...) {
            }
        }
        throw;
    }
    if (own)
        db.commit();
}

std::optional<DatabaseError> Query::applyCommitAndOpen(const std::vector<Query *> &writers,
                                                       const std::vector<Query *> &readers)
{
    Database &db = sharedDatabase(writers);
    if (&sharedDatabase(readers) != &db)
        throw DatabaseError(QStringLiteral("The datasets of one batch must use one database"));
    EngineSession &session = db.engineSession();
    // applyTogether commits its own transaction here, so commitAndOpen is left with only the
    // reads.
    if (!session.inTransaction()) {
        applyTogether(writers);
        return commitAndOpen(readers);
    }
    WriteBatch writes;
    writeBatch(writers, writes);
    // Only the statement list is moved; the values and results it points to stay in writes, which
    // outlives the call.
    return commitThenRead(session, std::move(writes.statements), readers);
}

} // namespace db
