// Several datasets' statements in one exchange with the server: what a
// caller that knows it needs them all saves in waiting on the network.
#include "Database.h"
#include "DatabaseError.h"
#include "EngineSession.h"
#include "Query.h"

namespace db {

namespace {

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
    std::vector<BatchStatement> batch = readBatch(datasets, results, begins ? &begin : nullptr, nullptr);
    if (begins)
        session.setInTransaction(true);
    try {
        session.runBatch(batch);
    } catch (...) {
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
    if (!session.inTransaction()) {  // nothing to commit: the reads alone
        try {
            openTogether(datasets);
        } catch (const DatabaseError &e) {
            return e;
        }
        return std::nullopt;
    }
    const StatementText commit(QStringLiteral("COMMIT"));
    StatementResult committed;
    committed.affected = -1;  // stays so unless the commit ran
    std::vector<StatementResult> results(datasets.size());
    std::vector<BatchStatement> batch = readBatch(datasets, results, &commit, &committed);
    batch.front().groupEnd = true;  // the reads run whatever becomes of the commit
    try {
        session.runBatch(batch);
    } catch (const DatabaseError &e) {
        if (committed.affected < 0) {
            session.setInTransaction(session.transactionOpen());
            throw;
        }
        session.setInTransaction(false);
        return e;
    }
    session.setInTransaction(false);
    takeAll(datasets, results);
    return std::nullopt;
}

std::vector<BatchStatement> Query::readBatch(const std::vector<Query *> &datasets,
                                             std::vector<StatementResult> &results, const StatementText *first,
                                             StatementResult *firstOut)
{
    std::vector<BatchStatement> batch;
    batch.reserve(datasets.size() + 1);
    if (first)
        batch.push_back({first, nullptr, firstOut});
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

void Query::applyTogether(const std::vector<Query *> &datasets)
{
    if (datasets.empty())
        return;
    Database &db = sharedDatabase(datasets);
    struct Write {
        Query *q;
        const Row *row;
        const QStringList *statement;
    };
    std::vector<Write> writes;
    for (Query *q : datasets) {
        if (q->m_state == State::Edit || q->m_state == State::Insert)
            q->post();
        const auto add = [&](const Row &row) {
            if (row.status == RowStatus::Unchanged)
                return;
            if (!q->m_update)
                throw DatabaseError(QStringLiteral("No update object"));
            const UpdateSql &u = *q->m_update;
            writes.push_back({q, &row,
                              row.status == RowStatus::Inserted   ? &u.insertSql
                              : row.status == RowStatus::Modified ? &u.modifySql
                                                                  : &u.deleteSql});
        };
        for (const Row &r : q->m_deleted)
            add(r);
        for (const Row &r : q->m_rows)
            add(r);
    }
    if (writes.empty())
        return;
    // Every statement parsed before any is taken: parsing one may move the
    // others a dataset keeps.
    for (const Write &w : writes)
        w.q->writeStatementFor(*w.statement);
    std::vector<std::vector<BindValue>> values(writes.size());
    std::vector<StatementResult> results(writes.size());
    std::vector<BatchStatement> batch(writes.size());
    for (size_t k = 0; k < writes.size(); ++k) {
        const WriteStatement &s = writes[k].q->writeStatementFor(*writes[k].statement);
        bindWrite(s, *writes[k].row, values[k]);
        batch[k] = {&s.engineText, &values[k], &results[k]};
    }

    EngineSession &session = db.engineSession();
    const bool own = !session.inTransaction();
    if (own)
        db.startTransaction();
    try {
        session.runBatch(batch);
        for (size_t k = 0; k < writes.size(); ++k)
            if (writes[k].row->status != RowStatus::Inserted)
                requireOneRow(int(results[k].affected));
    } catch (...) {
        if (own) {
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

} // namespace db
