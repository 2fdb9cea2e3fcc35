// Several datasets opened or written in one exchange with the server, on
// both engines: the same rows and writes as one by one, and a failure in the
// middle named, undone and leaving the session usable.
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/EngineSession.h"
#include "db/Query.h"

#include <QTest>
#include <limits>
#include <memory>
#include <optional>

using testing_support::TestSuiteDb;
using testing_support::execSql;

namespace {

void cria()
{
    execSql("CREATE TABLE velko.t_lote (id INTEGER PRIMARY KEY, nome VARCHAR(20), peso DOUBLE PRECISION)");
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (1, 'um', 10.5)");
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (2, 'dois', 20)");
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (3, 'tres', 30.25)");
}

QStringList linhas(db::Query &q)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList campos;
        for (int c = 0; c < q.fieldCount(); ++c)
            campos << q.field(c).asString();
        out << campos.join(u'|');
    }
    return out;
}

QStringList tabela()
{
    db::Query q;
    q.setSql("SELECT id, nome, peso FROM velko.t_lote ORDER BY id");
    q.open();
    return linhas(q);
}

const QString kPorId = QStringLiteral("SELECT id, nome, peso FROM velko.t_lote WHERE id = :id");
const QString kAcima = QStringLiteral("SELECT nome FROM velko.t_lote WHERE peso > :peso ORDER BY id");

db::UpdateSql atualizacao()
{
    db::UpdateSql u;
    u.insertSql = {"INSERT INTO velko.t_lote (id, nome, peso) VALUES (:id, :nome, :peso)"};
    u.modifySql = {"UPDATE velko.t_lote SET nome = :nome, peso = :peso WHERE id = :OLD_id"};
    u.deleteSql = {"DELETE FROM velko.t_lote WHERE id = :OLD_id"};
    return u;
}

void abreCache(db::Query &q, db::UpdateSql &u, int id)
{
    q.setSql(kPorId);
    q.setCachedUpdates(true);
    q.setUpdateObject(&u);
    q.paramByName("id").setInteger(id);
    q.open();
}

} // namespace

class TestQueryBatch : public QObject {
    Q_OBJECT
private slots:
    void opensAsOneByOne_data() { testing_support::engineTable(); }
    void opensAsOneByOne();
    void failedReadIsNamedAndSessionGoesOn_data() { testing_support::engineTable(); }
    void failedReadIsNamedAndSessionGoesOn();
    void writesAllOrNothing_data() { testing_support::engineTable(); }
    void writesAllOrNothing();
    void commitsThenReads_data() { testing_support::engineTable(); }
    void commitsThenReads();
    void writesCommitAndReads_data();
    void writesCommitAndReads();
    void manyWriteTextsInOneBatch_data() { testing_support::engineTable(); }
    void manyWriteTextsInOneBatch();
    void genericPlanLeavesSessionAsItWas_data() { testing_support::engineTable(); }
    void genericPlanLeavesSessionAsItWas();
};

void TestQueryBatch::opensAsOneByOne()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    cria();
    db::Query umPorUm, acima, nenhum;
    umPorUm.setSql(kPorId);
    acima.setSql(kAcima);
    nenhum.setSql(kPorId);
    umPorUm.paramByName("id").setInteger(2);
    acima.paramByName("peso").setFloat(15);
    nenhum.paramByName("id").setInteger(99);
    QStringList separados;
    for (db::Query *q : {&umPorUm, &acima, &nenhum}) {
        q->open();
        separados << linhas(*q).join(u';');
    }
    for (int vez = 0; vez < 2; ++vez) {  // statements new to the session, then kept ones
        int avisos = 0;
        acima.afterOpen = [&avisos](db::Query &) { ++avisos; };
        db::Query::openTogether({&umPorUm, &acima, &nenhum}, true);
        QVERIFY(t.database().inTransaction());
        QVERIFY(t.database().engineSession().transactionOpen());
        QCOMPARE(avisos, 1);
        QStringList juntos;
        for (db::Query *q : {&umPorUm, &acima, &nenhum}) {
            QCOMPARE(q->state(), db::Query::State::Browse);
            juntos << linhas(*q).join(u';');
        }
        QCOMPARE(juntos, separados);
        QCOMPARE(nenhum.fieldCount(), 3);
        QVERIFY(nenhum.isEmpty());
        QCOMPARE(umPorUm.fieldByName("peso").asFloat(), 20.0);
        t.database().commit();
    }
    // Without starting a transaction none is opened.
    db::Query::openTogether({&umPorUm, &acima});
    QVERIFY(!t.database().inTransaction());
    QVERIFY(!t.database().engineSession().transactionOpen());
}

void TestQueryBatch::failedReadIsNamedAndSessionGoesOn()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    cria();
    db::Query antes, falha, depois;
    antes.setSql(kPorId);
    antes.paramByName("id").setInteger(1);
    // Fails on both engines only when run, with this value: no prepare catches it.
    falha.setSql("SELECT ABS(CAST(:v AS BIGINT)) AS a FROM DUAL");
    falha.paramByName("v").setInteger(std::numeric_limits<qlonglong>::min());
    depois.setSql(kAcima);
    depois.paramByName("peso").setFloat(0);
    for (int vez = 0; vez < 2; ++vez) {
        try {
            db::Query::openTogether({&antes, &falha, &depois}, true);
            QFAIL("the batch should fail");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("ABS(CAST("), e.what());
        }
        for (db::Query *q : {&antes, &falha, &depois})
            QVERIFY(!q->isActive());
        QVERIFY(t.database().inTransaction());
        t.database().rollback();
        QVERIFY(!t.database().engineSession().transactionOpen());
    }
    // The session is as usable as before, alone and in a batch.
    falha.paramByName("v").setInteger(-7);
    db::Query::openTogether({&antes, &falha, &depois}, true);
    QCOMPARE(falha.field(0).asInteger(), 7);
    QCOMPARE(linhas(depois), (QStringList{"um", "dois", "tres"}));
    t.database().commit();
    QCOMPARE(tabela().size(), 3);
}

void TestQueryBatch::writesAllOrNothing()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    cria();
    const QStringList inicial = tabela();
    db::UpdateSql u = atualizacao();
    db::Query muda, novo, apaga;
    abreCache(muda, u, 1);
    abreCache(novo, u, 99);
    abreCache(apaga, u, 3);
    auto prepara = [&](int idNovo) {
        muda.edit();
        muda.fieldByName("nome").setValue(QStringLiteral("um*"));
        muda.fieldByName("peso").setValue(11.75);
        novo.append();
        novo.fieldByName("id").setValue(qlonglong(idNovo));
        novo.fieldByName("nome").setValue(QStringLiteral("novo"));
        novo.fieldByName("peso").setValue(1.0);
        apaga.deleteRow();
    };

    // A duplicate key in the middle: nothing written, every change pending.
    prepara(2);
    try {
        db::Query::applyTogether({&muda, &novo, &apaga});
        QFAIL("the duplicate key should fail the batch");
    } catch (const db::DatabaseError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("INSERT INTO"), e.what());
    }
    QVERIFY(!t.database().inTransaction());
    QCOMPARE(tabela(), inicial);
    QVERIFY(muda.updatesPending() && novo.updatesPending() && apaga.updatesPending());

    // Another session's delete of a row being changed: refused as a lost edit.
    novo.edit();
    novo.fieldByName("id").setValue(qlonglong(4));
    novo.post();
    execSql("DELETE FROM velko.t_lote WHERE id = 1");
    const QStringList semUm = tabela();
    try {
        db::Query::applyTogether({&novo, &apaga, &muda});
        QFAIL("the lost edit should fail the batch");
    } catch (const db::DatabaseError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains("changed or deleted by another user"), e.what());
    }
    QCOMPARE(tabela(), semUm);
    QVERIFY(muda.updatesPending() && novo.updatesPending() && apaga.updatesPending());

    // Row 1 back: every write lands once, inside the caller's transaction.
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (1, 'um', 10.5)");
    t.database().startTransaction();
    db::Query::applyTogether({&muda, &novo, &apaga});
    QVERIFY(t.database().inTransaction());
    t.database().commit();
    for (db::Query *q : {&muda, &novo, &apaga})
        q->commitUpdates();
    QCOMPARE(tabela(), (QStringList{"1|um*|11.75", "2|dois|20", "4|novo|1"}));
    QVERIFY(!muda.updatesPending() && !novo.updatesPending() && !apaga.updatesPending());
    // Nothing pending: nothing runs.
    db::Query::applyTogether({&muda, &novo, &apaga});
    QCOMPARE(tabela().size(), 3);
}

// A commit and the reads after it in one exchange: the reads see what was
// committed; a failed read does not undo the commit; a failed commit leaves
// the datasets as they were.
void TestQueryBatch::commitsThenReads()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    cria();
    db::Database &banco = t.database();
    db::Query todos, acima;
    todos.setSql("SELECT id, nome, peso FROM velko.t_lote ORDER BY id");
    todos.open();
    acima.setSql(kAcima);
    acima.paramByName("peso").setFloat(25);

    banco.startTransaction();
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (4, 'quatro', 40)");
    QVERIFY(!db::Query::commitAndOpen({&todos, &acima}).has_value());
    QVERIFY(!banco.inTransaction());
    QVERIFY(!banco.engineSession().transactionOpen());
    QCOMPARE(todos.recordCount(), 4);
    QCOMPARE(linhas(acima), (QStringList{"tres", "quatro"}));

    // A read fails after the commit: the commit stays, the dataset keeps its rows.
    db::Query falha;
    falha.setSql("SELECT ABS(CAST(:v AS BIGINT)) AS a FROM DUAL");
    falha.paramByName("v").setInteger(std::numeric_limits<qlonglong>::min());
    banco.startTransaction();
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (5, 'cinco', 50)");
    const std::optional<db::DatabaseError> erro = db::Query::commitAndOpen({&acima, &falha});
    QVERIFY(erro.has_value());
    QVERIFY2(erro->message().contains("ABS(CAST("), qPrintable(erro->message()));
    QVERIFY(!banco.inTransaction());
    QCOMPARE(linhas(acima), (QStringList{"tres", "quatro"}));
    QCOMPARE(tabela().size(), 5);
    if (dbEngine == db::Engine::PostgreSQL) {
        // Both commits ran the one statement the session keeps for it.
        db::Query preparados;
        preparados.setSql("SELECT COUNT(*) AS n FROM pg_prepared_statements WHERE statement = 'COMMIT'");
        preparados.open();
        QCOMPARE(preparados.fieldByName("n").asInteger(), 1);
    }

    // The commit itself fails (a deferred check): it throws, nothing is read.
    execSql("CREATE TABLE velko.t_filho (id INTEGER PRIMARY KEY, lote INTEGER "
            "REFERENCES velko.t_lote (id) DEFERRABLE INITIALLY DEFERRED)");
    banco.startTransaction();
    execSql("INSERT INTO velko.t_filho (id, lote) VALUES (1, 99)");
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (6, 'seis', 60)");
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, (void)db::Query::commitAndOpen({&todos, &acima}));
    QCOMPARE(todos.recordCount(), 4);
    QCOMPARE(linhas(acima), (QStringList{"tres", "quatro"}));
    banco.rollback();
    QVERIFY(!banco.engineSession().transactionOpen());
    QCOMPARE(tabela().size(), 5);
    QVERIFY(!db::Query::commitAndOpen({&acima}).has_value());   // outside a transaction: reads only
    QCOMPARE(linhas(acima), (QStringList{"tres", "quatro", "cinco"}));
}

void TestQueryBatch::writesCommitAndReads_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("modifica");
    const QString simples = atualizacao().modifySql.join(u'\n');
    // A write the server cannot be asked to count is counted by the client.
    const QString comWith =
        QStringLiteral("WITH k AS (SELECT 1 AS um FROM DUAL)\n") + simples;
    for (const auto &[nome, engine] : {std::pair{"sqlite", db::Engine::SQLite}, std::pair{"postgres", db::Engine::PostgreSQL}}) {
        QTest::addRow("%s", nome) << int(engine) << simples;
        QTest::addRow("%s-counted-here", nome) << int(engine) << comWith;
    }
}

// The writes, the commit and the reads after it in one exchange: a lost edit
// stops the commit, whatever was written before it in the batch included.
void TestQueryBatch::writesCommitAndReads()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, modifica);
    TestSuiteDb t(dbEngine);
    cria();
    db::Database &banco = t.database();
    db::UpdateSql u = atualizacao();
    u.modifySql = {modifica};
    db::Query novo, muda, acima;
    abreCache(novo, u, 99);
    abreCache(muda, u, 1);
    acima.setSql(kAcima);
    acima.paramByName("peso").setFloat(25);
    acima.open();
    auto prepara = [&] {
        novo.append();
        novo.fieldByName("id").setValue(qlonglong(7));
        novo.fieldByName("nome").setValue(QStringLiteral("sete"));
        novo.fieldByName("peso").setValue(70.0);
        muda.edit();
        muda.fieldByName("peso").setValue(31.5);
    };

    // Row 1 went meanwhile: the insert before it in the batch is not committed.
    prepara();
    execSql("DELETE FROM velko.t_lote WHERE id = 1");
    const QStringList semUm = tabela();
    banco.startTransaction();
    try {
        (void)db::Query::applyCommitAndOpen({&novo, &muda}, {&acima});
        QFAIL("the lost edit should stop the commit");
    } catch (const db::DatabaseError &e) {
        QVERIFY2(e.message().contains("changed or deleted by another user (0 rows affected"), e.what());
    }
    QVERIFY(banco.inTransaction());
    banco.rollback();
    QCOMPARE(tabela(), semUm);
    QVERIFY(novo.updatesPending() && muda.updatesPending());
    QCOMPARE(linhas(acima), (QStringList{"tres"}));

    // Row 1 back: written, committed, and read after the commit.
    execSql("INSERT INTO velko.t_lote (id, nome, peso) VALUES (1, 'um', 10.5)");
    banco.startTransaction();
    QVERIFY(!db::Query::applyCommitAndOpen({&novo, &muda}, {&acima}).has_value());
    QVERIFY(!banco.inTransaction());
    QVERIFY(!banco.engineSession().transactionOpen());
    for (db::Query *q : {&novo, &muda})
        q->commitUpdates();
    QCOMPARE(tabela(), (QStringList{"1|um|31.5", "2|dois|20", "3|tres|30.25", "7|sete|70"}));
    QCOMPARE(linhas(acima), (QStringList{"um", "tres", "sete"}));

    // A read that fails after a good commit is returned; the commit stays.
    db::Query falha;
    falha.setSql("SELECT ABS(CAST(:v AS BIGINT)) AS a FROM DUAL");
    falha.paramByName("v").setInteger(std::numeric_limits<qlonglong>::min());
    banco.startTransaction();
    muda.edit();
    muda.fieldByName("nome").setValue(QStringLiteral("um!"));
    const std::optional<db::DatabaseError> erro = db::Query::applyCommitAndOpen({&muda}, {&falha});
    QVERIFY(erro.has_value());
    QVERIFY(!banco.inTransaction());
    muda.commitUpdates();
    QCOMPARE(tabela().first(), QStringLiteral("1|um!|31.5"));

    // Reads on another database cannot ride on this commit: refused, nothing run.
    auto outra = t.openAnother(QStringLiteral("Outra"));
    db::Query deOutra(QStringLiteral("Outra"));
    deOutra.setSql(kAcima);
    deOutra.paramByName("peso").setFloat(25);
    banco.startTransaction();
    muda.edit();
    muda.fieldByName("nome").setValue(QStringLiteral("um?"));
    muda.post();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, (void)db::Query::applyCommitAndOpen({&muda}, {&deOutra}));
    QVERIFY(banco.inTransaction());
    banco.rollback();
    QVERIFY(muda.updatesPending());
    QVERIFY(!deOutra.isActive());
    QCOMPARE(tabela().first(), QStringLiteral("1|um!|31.5"));
}

// More write texts new to the session in one batch than the session had
// kept: each is checked and runs, in order.
void TestQueryBatch::manyWriteTextsInOneBatch()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    cria();
    constexpr int kTextos = 150;
    std::vector<db::UpdateSql> us(kTextos, atualizacao());
    std::vector<std::unique_ptr<db::Query>> qs;
    std::vector<db::Query *> todos;
    for (int k = 0; k < kTextos; ++k) {
        us[k].modifySql = {QStringLiteral("UPDATE velko.t_lote /* %1 */ SET nome = :nome, peso = :peso").arg(k),
                           QStringLiteral("WHERE id = :OLD_id")};
        qs.push_back(std::make_unique<db::Query>());
        abreCache(*qs.back(), us[k], 2);
        qs.back()->edit();
        qs.back()->fieldByName("peso").setValue(double(k));
        todos.push_back(qs.back().get());
    }
    t.database().startTransaction();
    QVERIFY(!db::Query::applyCommitAndOpen(todos, {todos.front()}).has_value());
    QCOMPARE(tabela().at(1), QStringLiteral("2|dois|%1").arg(kTextos - 1));
}

void TestQueryBatch::genericPlanLeavesSessionAsItWas()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    cria();
    const bool pg = dbEngine == db::Engine::PostgreSQL;
    auto modo = [] {
        db::Query q;
        q.setSql("SELECT setting FROM pg_settings WHERE name = 'plan_cache_mode'");
        q.open();
        return q.field(0).asString();
    };
    db::Query porId, acima;
    porId.setSql(kPorId);
    porId.setGenericPlan(true);
    acima.setSql(kAcima);
    QStringList lidos;
    for (int id : {3, 1, 2, 1, 3, 2, 1, 3}) {  // more runs than a server plans for their values first
        porId.paramByName("id").setInteger(id);
        porId.open();
        lidos << porId.fieldByName("nome").asString();
    }
    QCOMPARE(lidos, (QStringList{"tres", "um", "dois", "um", "tres", "dois", "um", "tres"}));
    // Among other statements, in and out of a batch.
    porId.paramByName("id").setInteger(2);
    acima.paramByName("peso").setFloat(25);
    db::Query::openTogether({&acima, &porId}, true);
    QCOMPARE(linhas(acima), QStringList{"tres"});
    QCOMPARE(porId.fieldByName("peso").asFloat(), 20.0);
    if (pg) {
        QCOMPARE(modo(), QStringLiteral("auto"));
        db::Query planos;
        planos.setSql("SELECT generic_plans, custom_plans FROM pg_prepared_statements WHERE statement LIKE "
                      "'%FROM velko.t_lote WHERE id = $1%' AND statement NOT LIKE '%pg_prepared_statements%'");
        planos.open();
        QCOMPARE(planos.recordCount(), 1);
        QVERIFY(planos.field(0).asInteger() >= 9);
        QCOMPARE(planos.field(1).asInteger(), 0);
    }
    t.database().rollback();
    // A failure after it in the same batch: the setting goes with the transaction.
    db::Query falha;
    falha.setSql("SELECT ABS(CAST(:v AS BIGINT)) AS a FROM DUAL");
    falha.paramByName("v").setInteger(std::numeric_limits<qlonglong>::min());
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, db::Query::openTogether({&porId, &falha}, true));
    t.database().rollback();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, db::Query::openTogether({&porId, &falha}));
    if (pg)
        QCOMPARE(modo(), QStringLiteral("auto"));
    porId.open();
    QCOMPARE(porId.fieldByName("nome").asString(), QStringLiteral("dois"));
}

QTEST_GUILESS_MAIN(TestQueryBatch)
#include "test_query_batch.moc"
