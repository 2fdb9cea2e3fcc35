// Rows a dataset holds, dropped or read again in place, on both engines.
#include "TestSuiteDb.h"
#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QTest>

using testing_support::TestSuiteDb;

namespace {

void exec(const QString &sql)
{
    db::Query q;
    q.setSql(sql);
    q.execSql();
}

void insere(int id, int grupo, const char *quando, const char *nome)
{
    db::Query q;
    q.setSql("INSERT INTO velko.t_lista (id, grupo, quando, nome) VALUES (:id, :grupo, :quando, :nome)");
    q.paramByName("id").setInteger(id);
    q.paramByName("grupo").setInteger(grupo);
    q.paramByName("quando").setDateTime(QDateTime::fromString(QString::fromLatin1(quando), Qt::ISODate));
    q.paramByName("nome").setString(QString::fromUtf8(nome));
    q.execSql();
}

const QString kTodos = QStringLiteral("SELECT id, grupo, quando, nome FROM velko.t_lista ORDER BY quando DESC");

// The list table with its group column of the type given, one row in each of
// the groups 10, 20 and 30 (newest last); the dataset reads them all.
void listaDeTres(const char *tipoGrupo, db::Query &lista)
{
    exec(QStringLiteral("CREATE TABLE velko.t_lista (id INTEGER PRIMARY KEY, grupo %1, quando TIMESTAMP, nome VARCHAR(20))")
             .arg(QLatin1String(tipoGrupo)));
    insere(1, 10, "2026-03-01T08:00:00", "a1");
    insere(2, 20, "2026-03-01T09:00:00", "b1");
    insere(3, 30, "2026-03-01T10:00:00", "c1");
    lista.setSql(kTodos);
    lista.open();
}
const QString kDoGrupo =
    QStringLiteral("SELECT id, grupo, quando, nome FROM velko.t_lista WHERE grupo = :grupo ORDER BY quando DESC");

QStringList nomes(db::Query &q)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName("nome").asString();
    return out;
}

} // namespace

class TestQueryHeldRows : public QObject {
    Q_OBJECT
private slots:
    void renewsInPlace_data() { testing_support::engineTable(); }
    void renewsInPlace();
    void renewsByNumberKey_data() { testing_support::engineTable(); }
    void renewsByNumberKey();
    void discardsRows_data() { testing_support::engineTable(); }
    void discardsRows();
    void refusesPendingOrOtherColumns_data() { testing_support::engineTable(); }
    void refusesPendingOrOtherColumns();
};

void TestQueryHeldRows::renewsInPlace()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    db::Query lista;
    listaDeTres("INTEGER", lista);
    QCOMPARE(nomes(lista), (QStringList{"c1", "b1", "a1"}));

    // Group 10 gets a second, newer row and its first row changes; group 20 is gone.
    exec("UPDATE velko.t_lista SET nome = 'a1*' WHERE id = 1");
    insere(4, 10, "2026-03-01T09:30:00", "a2");
    exec("DELETE FROM velko.t_lista WHERE grupo = 20");
    db::Query grupo;
    grupo.setSql(kDoGrupo);
    auto renova = [&](int g) {
        grupo.close();
        grupo.paramByName("grupo").setInteger(g);
        grupo.open();
        lista.renewRows("GRUPO", QVariant(double(g)), grupo, "quando", true);   // a key of another number type
    };
    renova(10);
    QCOMPARE(nomes(lista), (QStringList{"c1", "a2", "b1", "a1*"}));
    renova(20);
    QCOMPARE(lista.recNo(), 0);   // on the first row, as after an open
    QCOMPARE(lista.fieldByName("nome").asString(), QStringLiteral("c1"));
    QCOMPARE(nomes(lista), (QStringList{"c1", "a2", "a1*"}));
    QVERIFY(!lista.updatesPending());
    // The same as reading everything again.
    db::Query tudo;
    tudo.setSql(kTodos);
    tudo.open();
    QCOMPARE(nomes(lista), nomes(tudo));

    // A row of equal order goes before the rows held; the rows read again keep their own order.
    insere(5, 50, "2026-03-01T10:00:00", "e1");
    renova(50);
    QCOMPARE(nomes(lista), (QStringList{"e1", "c1", "a2", "a1*"}));
    // Ascending order, into an empty dataset.
    db::Query vazia;
    vazia.setSql("SELECT id, grupo, quando, nome FROM velko.t_lista WHERE grupo = 0 ORDER BY quando");
    vazia.open();
    grupo.close();
    grupo.paramByName("grupo").setInteger(10);
    grupo.open();
    vazia.renewRows("grupo", 10, grupo, "quando", false);
    QCOMPARE(nomes(vazia), (QStringList{"a1*", "a2"}));
}

// Keys held as the engine's numbers (a suite's keys are NUMERIC), given as
// any number type: the rows of the key are replaced, never kept beside the new.
void TestQueryHeldRows::renewsByNumberKey()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    db::Query lista;
    listaDeTres("NUMERIC(18, 0)", lista);
    db::Query grupo;
    grupo.setSql(kDoGrupo);
    int versao = 0;
    for (const QVariant &chave : {QVariant(qlonglong(20)), QVariant(int(20)), QVariant(20.0)}) {
        exec(QStringLiteral("UPDATE velko.t_lista SET nome = 'b%1' WHERE id = 2").arg(++versao));
        grupo.close();
        grupo.paramByName("grupo").setInteger(20);
        grupo.open();
        lista.renewRows("grupo", chave, grupo, "quando", true);
        QCOMPARE(nomes(lista), (QStringList{"c1", QStringLiteral("b%1").arg(versao), "a1"}));
    }
}

void TestQueryHeldRows::discardsRows()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    exec("CREATE TABLE velko.t_lista (id INTEGER PRIMARY KEY, grupo INTEGER, quando TIMESTAMP, nome VARCHAR(20))");
    insere(1, 10, "2026-03-01T08:00:00", "a1");
    db::UpdateSql upd;
    upd.insertSql = {"INSERT INTO velko.t_lista (id, grupo, quando, nome) VALUES (:id, :grupo, :quando, :nome)"};
    db::Query lista;
    lista.setSql(kTodos);
    lista.setCachedUpdates(true);
    lista.setUpdateObject(&upd);
    lista.open();
    lista.discardRows();
    QVERIFY(lista.isActive() && lista.isEmpty() && lista.eof() && lista.bof());
    QCOMPARE(lista.fieldCount(), 4);
    // Rows go in as into a dataset opened empty.
    lista.append();
    lista.fieldByName("id").setValue(2);
    lista.fieldByName("grupo").setValue(20);
    lista.fieldByName("nome").setValue(QStringLiteral("b1"));
    lista.post();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, lista.discardRows());   // a change pending
    lista.applyUpdates();
    lista.commitUpdates();
    lista.open();
    QCOMPARE(nomes(lista).size(), 2);
    lista.close();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, lista.discardRows());   // closed
}

void TestQueryHeldRows::refusesPendingOrOtherColumns()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    exec("CREATE TABLE velko.t_lista (id INTEGER PRIMARY KEY, grupo INTEGER, quando TIMESTAMP, nome VARCHAR(20))");
    insere(1, 10, "2026-03-01T08:00:00", "a1");
    db::Query lista;
    lista.setSql(kTodos);
    lista.open();
    db::Query outra;
    outra.setSql("SELECT id, grupo, nome, quando FROM velko.t_lista");
    outra.open();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, lista.renewRows("grupo", 10, outra, "quando", true));
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, lista.renewRows("nada", 10, lista, "quando", true));
    lista.setCachedUpdates(true);
    lista.edit();
    lista.fieldByName("nome").setValue(QStringLiteral("x"));
    lista.post();
    db::Query grupo;
    grupo.setSql(kDoGrupo);
    grupo.paramByName("grupo").setInteger(10);
    grupo.open();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, lista.renewRows("grupo", 10, grupo, "quando", true));
    QCOMPARE(nomes(lista), QStringList{"x"});   // untouched
}

QTEST_GUILESS_MAIN(TestQueryHeldRows)
#include "test_query_held_rows.moc"
