/*
 * Exercises the data layer against live engines: binding, reading, cached and direct edits,
 * transactions, threads and the statements a session keeps. Apart from the alias and column
 * spelling tests, each test takes its engine from a data row, builds a TestSuiteDb for it and
 * works through the alias "Data_Base", which exec, countRows and a plain db::Query use by default.
 * The scratch tables are created inside the tests, so each database has to start without them.
 * Where it matters what was really stored, a second session, a fresh query or the server's own
 * catalogue is asked instead of the dataset that wrote.
 */
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/DisplayNames.h"
#include "db/EngineSession.h"
#include "db/Query.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <cstring>

using testing_support::TestSuiteDb;

namespace {

// Runs a statement without parameters and lets a DatabaseError escape, so a failing setup
// statement ends the test instead of being passed over. Tests that expect the failure wrap the
// call in errorOf.
void exec(const QString &sql, const QString &alias = QStringLiteral("Data_Base"))
{
    db::Query q(alias);
    q.setSql(sql);
    q.execSql();
}

// The data layer's message of what the call raised; empty when it raised nothing.
template <class F>
QString errorOf(F &&call)
{
    // Only DatabaseError is turned into text; another exception type passes through and fails the
    // test.
    try {
        call();
    } catch (const db::DatabaseError &e) {
        // An error without a message gets a substitute text, so that an empty result can only mean
        // that nothing was raised.
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return {};
}

// Counts on the session that the calling thread has for the alias, so inside an open transaction
// its own uncommitted rows are included. Pass another alias to see what has been committed.
int countRows(const QString &table, const QString &alias = QStringLiteral("Data_Base"))
{
    db::Query q(alias);
    // The table name is appended as it stands, which lets callers add a condition to it:
    // "velko.t_cache WHERE id IN (4, 10)" becomes a complete counting statement.
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
    q.open();
    return int(q.fieldByName("n").asInteger());
}

// Opens a dataset whose edits are kept until applied, written back by upd.
void openCached(db::Query &q, db::UpdateSql &upd, const QString &select)
{
    // The dataset is already in cached mode and has its update object when it opens, so the first
    // edit made after this call is held back and not written at post.
    q.setSql(select);
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    q.open();
}

// Creates t_bind empty, with one column for each bound type, and t_cache with ids 1 to 3. Tests
// rely on exactly these three rows; their weights 10.5, 20.25 and 30 have exact binary forms, so
// comparing them as doubles brings no rounding, and 'três' brings a letter beyond ASCII.
void createScratch()
{
    exec("CREATE TABLE velko.t_bind (id INTEGER, s VARCHAR(60), f DOUBLE PRECISION, d DATE, ts TIMESTAMP, n INTEGER)");
    exec("CREATE TABLE velko.t_cache (id INTEGER PRIMARY KEY, nome VARCHAR(30), peso DOUBLE PRECISION)");
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (1, 'um', 10.5)");
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (2, 'dois', 20.25)");
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (3, 'três', 30)");
}

} // namespace

// Each test slot that has a partner ending in _data runs once for every row the partner adds. Many
// partners are the same one-line call to engineTable, which repeats the test for the engines
// listed there; tests with more columns build their own table and repeat the engine loop
// themselves.
class TestDataLayer : public QObject {
    Q_OBJECT
private slots:
    void aliasRegistryIgnoresCase();
    void columnSpellings_data();
    void columnSpellings();
    void textsTakenInTurn_data() { engineTable(); }
    void textsTakenInTurn();

    void typedBinding_data() { engineTable(); }
    void typedBinding();
    void declaredTypesWin_data() { engineTable(); }
    void declaredTypesWin();
    void unboundParameterIsNamed_data() { engineTable(); }
    void unboundParameterIsNamed();
    void fieldNamesAndNavigation_data() { engineTable(); }
    void fieldNamesAndNavigation();
    void numbersAsTheirText_data() { engineTable(); }
    void numbersAsTheirText();
    void timesReadAgain_data() { engineTable(); }
    void timesReadAgain();
    void namesAsTheEngineGivesThem_data() { engineTable(); }
    void namesAsTheEngineGivesThem();
    void cachedUpdatesApplyInsideTransaction_data() { engineTable(); }
    void cachedUpdatesApplyInsideTransaction();
    void cancelUpdatesRestoresRows_data() { engineTable(); }
    void cancelUpdatesRestoresRows();
    void numbersSetInPlace_data() { engineTable(); }
    void numbersSetInPlace();
    void lostEditIsAnError_data();
    void lostEditIsAnError();
    void updateWithoutColumnIsNamed_data() { engineTable(); }
    void updateWithoutColumnIsNamed();
    void datasetEvents_data() { engineTable(); }
    void datasetEvents();
    void currentRowChanged_data() { engineTable(); }
    void currentRowChanged();
    void transactions_data() { engineTable(); }
    void transactions();
    void transactionThatReadStillWrites_data() { engineTable(); }
    void transactionThatReadStillWrites();
    void otherThreadGetsItsOwnSession_data() { engineTable(); }
    void otherThreadGetsItsOwnSession();
    void dialectClockUserSequence_data() { engineTable(); }
    void dialectClockUserSequence();
    void engineErrorCarriesMessage_data() { engineTable(); }
    void engineErrorCarriesMessage();
    void statementTextReachesEngine_data();
    void statementTextReachesEngine();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void boundValueText_data();
    void boundValueText();
    void equalTextsStayApart_data() { engineTable(); }
    void equalTextsStayApart();
    void failureNamesStatementNotValue_data() { engineTable(); }
    void failureNamesStatementNotValue();
    void preparedOncePerSession_data() { engineTable(); }
    void preparedOncePerSession();
    void serverSeesOneExecutionPerOpen_data() { postgresOnly(); }
    void serverSeesOneExecutionPerOpen();
    void detachedSessionGetsItsStatementsBack_data() { postgresOnly(); }
    void detachedSessionGetsItsStatementsBack();

private:
    // Being a plain private function and not a slot, this is not picked up by Qt Test as a test of
    // its own.
    void engineTable()
    {
        // The qualification is needed: without it the name would find this member first and the
        // call would recurse without end.
        testing_support::engineTable();
    }
    // What only the PostgreSQL server can show.
    void postgresOnly()
    {
        // The column has the same name and type as in the tables that list several engines, so the
        // test bodies fetch their engine in the same way.
        QTest::addColumn<int>("engine");
        QTest::newRow("postgres") << int(db::Engine::PostgreSQL);
    }
};

// Works on a Database that is registered by its constructor but never opened, so the lookup is
// tested without an engine.
void TestDataLayer::aliasRegistryIgnoresCase()
{
    db::Database d(QStringLiteral("Data_Base"));
    // find gives a pointer and byAlias a reference; both must lead to this very object and not to
    // a copy of it. An unknown alias makes byAlias throw.
    QCOMPARE(db::Database::find(QStringLiteral("data_base")), &d);
    QCOMPARE(&db::Database::byAlias(QStringLiteral("DATA_BASE")), &d);
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, db::Database::byAlias(QStringLiteral("other")));
}

// Binds one value of each type, reads the row back through a condition on three of them, and
// checks both the values and the field types reported for the columns.
void TestDataLayer::typedBinding()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();

    const QDate day(2024, 3, 7);
    // The moment has whole seconds, since a date-time is bound as text down to the second and a
    // fraction would not come back.
    const QDateTime moment(QDate(2024, 3, 7), QTime(14, 5, 9));
    db::Query ins;
    ins.setSql({"INSERT INTO velko.t_bind (id, s, f, d, ts, n)", "VALUES (:id, :s, :f, :d, :ts, :n)"});
    // prepare lists the parameters in the order of the text, across both lines of the statement.
    QCOMPARE(ins.prepare(), (QStringList{"id", "s", "f", "d", "ts", "n"}));
    // The text says :id, so this also shows that parameter names are found without regard to case.
    ins.paramByName("ID").setInteger(1);
    // The quote, the semicolon and the comment marks would end the literal or the statement if the
    // value were pasted into the SQL; bound, they are just characters.
    ins.paramByName("s").setString(QStringLiteral("O'Brien; DROP TABLE x --"));
    ins.paramByName("f").setFloat(245.5);
    ins.paramByName("d").setDate(day);
    ins.paramByName("ts").setDateTime(moment);
    // A null is given together with a type, because the value itself says nothing about what the
    // column expects.
    ins.paramByName("n").setNull(db::ParamType::Integer);
    QCOMPARE(ins.execSql(), 1);

    db::Query q;
    // Comparing in the condition shows more than reading back: the bound date, time and text must
    // take the same form as the stored ones, or no row is found.
    q.setSql({"SELECT id, s, f, d, ts, n FROM velko.t_bind", "WHERE d = :d AND ts = :ts AND s = :s"});
    q.paramByName("d").setDate(day);
    q.paramByName("ts").setDateTime(moment);
    q.paramByName("s").setString(QStringLiteral("O'Brien; DROP TABLE x --"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName("ID").asInteger(), 1LL);
    QCOMPARE(q.fieldByName("s").asString(), QStringLiteral("O'Brien; DROP TABLE x --"));
    QCOMPARE(q.fieldByName("f").asFloat(), 245.5);
    QCOMPARE(q.fieldByName("f").def().type, db::FieldType::Float);
    QCOMPARE(q.fieldByName("d").asDate(), day);
    QCOMPARE(q.fieldByName("d").def().type, db::FieldType::Date);
    QCOMPARE(q.fieldByName("ts").asDateTime(), moment);
    QCOMPARE(q.fieldByName("ts").def().type, db::FieldType::DateTime);
    QVERIFY(q.fieldByName("n").isNull());
}

// Checks that a field's type follows the column's declaration and not the look of the value, by
// storing the same date text in a VARCHAR and in a DATE column.
void TestDataLayer::declaredTypesWin()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    exec("CREATE TABLE velko.t_types (codigo VARCHAR(20), obs TEXT, dia DATE, quando TIMESTAMP)");
    exec("INSERT INTO velko.t_types VALUES ('2024-03-07', 'um texto longo', '2024-03-07', '2024-03-07 10:00:00')");
    db::Query q;
    q.setSql("SELECT codigo, obs, dia, quando, codigo AS copia FROM velko.t_types");
    q.open();
    // A text that looks like a date stays text when its column says so.
    QCOMPARE(q.fieldByName("codigo").def().type, db::FieldType::String);
    // The type inside the variant is checked as well, because a QDate in it would still convert to
    // the right text and hide a wrong guess.
    QCOMPARE(q.fieldByName("codigo").value().metaType().id(), int(QMetaType::QString));
    // Both columns hold text, yet TEXT is reported as Memo and VARCHAR as String, so code that
    // tells long texts apart can go by the field type.
    QCOMPARE(q.fieldByName("obs").def().type, db::FieldType::Memo);
    QCOMPARE(q.fieldByName("dia").def().type, db::FieldType::Date);
    QCOMPARE(q.fieldByName("quando").def().type, db::FieldType::DateTime);
    QCOMPARE(q.fieldByName("quando").asDateTime(), QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
}

void TestDataLayer::unboundParameterIsNamed()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    db::Query q;
    // One parameter is bound and the other is not, so the message has to single out the missing
    // one. The search is case-sensitive: the name must appear spelled as in the statement.
    q.setSql("SELECT 1 AS X FROM DUAL WHERE 1 = :um AND 2 = :Esquecido");
    q.paramByName("um").setInteger(1);
    const QString erro = errorOf([&] { q.open(); });
    QVERIFY2(erro.contains("Esquecido"), qPrintable(erro));
}

void TestDataLayer::fieldNamesAndNavigation()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::Query q;
    // The unquoted alias may be folded to lower case by the engine, while the quoted one keeps its
    // case, space and accent. Both must be found in any spelling and shown as the statement wrote
    // them.
    q.setSql({"SELECT id AS Codigo, nome AS \"Número Carcaça1\", peso", "FROM velko.t_cache ORDER BY id"});
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.fieldByName("codigo").def().displayName, QStringLiteral("Codigo"));
    QCOMPARE(q.fieldByName("número carcaça1").def().displayName, QStringLiteral("Número Carcaça1"));
    QCOMPARE(q.fieldByName("CODIGO").def().type, db::FieldType::Integer);
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, q.fieldByName("nope"));

    QStringList seen;
    for (q.first(); !q.eof(); q.next())
        seen << q.fieldByName("Número Carcaça1").asString();
    QCOMPARE(seen, (QStringList{"um", "dois", "três"}));

    // The key is an integer column and the value sought is a double, so locate has to match 2.0
    // with 2 by value and not by variant type.
    QVERIFY(q.locate({"codigo"}, {2.0}));
    QCOMPARE(q.fieldByName("peso").asFloat(), 20.25);
    // With the last argument true, letter case is ignored, for the accented letter too. Record
    // numbers start at zero, so the third row is number 2.
    QVERIFY(q.locate({"Número Carcaça1"}, {"TRÊS"}, true));
    QCOMPARE(q.recNo(), 2);
    // Without that argument the same text must not match, as the stored value is in lower case.
    QVERIFY(!q.locate({"Número Carcaça1"}, {"TRÊS"}));

    // Two names beyond ASCII equal without regard to case: the first is the
    // one found, however the name is spelled.
    db::Query twice;
    // The two columns differ only in case, beyond ASCII, and must resolve to index 0 even when the
    // name asked for is exactly that of the second.
    twice.setSql("SELECT id AS \"Número\", nome AS \"NÚMERO\" FROM velko.t_cache ORDER BY id");
    twice.open();
    QCOMPARE(twice.fieldByName("NÚMERO").index(), 0);
    QCOMPARE(twice.fieldByName("Número").index(), 0);
}

// A number read is the double its decimal text names, to the last bit: the
// short ones a list mostly holds and the long ones alike.
void TestDataLayer::numbersAsTheirText()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    db::Query q;
    q.setSql("SELECT CAST(:t AS NUMERIC) AS n FROM DUAL");
    // The list mixes short numbers with ones that need care: 9007199254740993 is 2 to the 53rd
    // plus one, which no double can hold, and others have more digits than a double keeps.
    for (const char *texto : {"0", "120", "120.5", "-7.25", "-0.001", "0.1", "0.3", "3.14159265358979", "999999999999999",
                              "123456.000001", "1234567890123456789", "9007199254740993", "0.0000000000000000000001",
                              "1.00000000000000000000001", "0.1000000000000000055511151231257827"}) {
        // The number is bound as text and cast by the engine, so that no conversion to double
        // happens on the way in and only the reading is tested.
        q.paramByName("t").setString(QString::fromLatin1(texto));
        q.open();
        const double lido = q.fieldByName("n").asFloat();
        const double esperado = QByteArray(texto).toDouble();
        // Comparing the bytes catches a difference in the last bit or in the sign of zero, which
        // QCOMPARE's fuzzy comparison of doubles would let pass. The message prints 17 significant
        // digits, enough to tell any two doubles apart.
        QVERIFY2(std::memcmp(&lido, &esperado, sizeof lido) == 0,
                 qPrintable(QStringLiteral("%1 read as %2").arg(QLatin1String(texto)).arg(lido, 0, 'g', 17)));
    }
}

// The same times read again and again, in any order and among more than a
// few others: each is the local time its text names, every time.
void TestDataLayer::timesReadAgain()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    QList<QDateTime> momentos;
    // Gives seven different moments over two days that share many of their parts: i = 0 is 7 March
    // 14:05:09, i = 1 is 8 March 14:06:09 and i = 3 is 8 March 14:05:10. A mix-up of date, minute
    // or second between rows would therefore show.
    for (int i = 0; i < 7; ++i)
        momentos << QDateTime(QDate(2024, 3, 7 + i % 2), QTime(14, 5 + i % 3, 9 + i / 2));
    db::Query ins;
    ins.setSql("INSERT INTO velko.t_bind (id, ts) VALUES (:id, :ts)");
    // Each id is the moment's position in the list, so a row read in any order leads back to the
    // value expected for it.
    for (int i = 0; i < momentos.size(); ++i) {
        ins.paramByName("id").setInteger(i);
        ins.paramByName("ts").setDateTime(momentos[i]);
        ins.execSql();
    }
    db::Query q;
    // Ascending, descending and interleaved orders change which time comes before which; the first
    // order is then repeated, when all of the times have been read before.
    for (const char *ordem : {"ORDER BY id", "ORDER BY id DESC", "ORDER BY MOD(id, 3), id", "ORDER BY id"}) {
        q.setSql(QStringLiteral("SELECT id, ts FROM velko.t_bind %1").arg(QLatin1String(ordem)));
        q.open();
        QCOMPARE(q.recordCount(), int(momentos.size()));
        for (q.first(); !q.eof(); q.next()) {
            const QDateTime lido = q.fieldByName("ts").asDateTime();
            QCOMPARE(lido, momentos[q.fieldByName("id").asInteger()]);
            // Two QDateTime values are equal when they name the same instant, even in different
            // time zones. The clock time and the time spec are checked separately so that a UTC
            // value with the same instant does not pass.
            QCOMPARE(lido.time(), momentos[q.fieldByName("id").asInteger()].time());
            QCOMPARE(lido.timeSpec(), Qt::LocalTime);
        }
    }
}

// A column's name is the engine's, whatever it holds (a dot, a double
// quote): a statement around the query refers to the column by that name.
void TestDataLayer::namesAsTheEngineGivesThem()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    // Inside a quoted SQL name a doubled quote stands for one, so the second column is called Nome
    // "apelido" with single quotation marks around the word. The field definitions must give that
    // name, not its escaped form.
    const QString inner = QStringLiteral("SELECT id AS \"Lote.Banda\", nome AS \"Nome \"\"apelido\"\"\" FROM velko.t_cache ORDER BY id");
    db::Query q;
    q.setSql(inner);
    q.open();
    QCOMPARE(q.fieldDefs().size(), size_t(2));
    QCOMPARE(q.fieldDefs()[0].name, QStringLiteral("Lote.Banda"));
    QCOMPARE(q.fieldDefs()[1].name, QStringLiteral("Nome \"apelido\""));
    QCOMPARE(q.fieldByName(QStringLiteral("Nome \"apelido\"")).asString(), QStringLiteral("um"));

    const db::Dialect &d = t.database().dialect();
    db::Query around;
    // quoteIdentifier has to undo what the engine did when it reported the name: the quotes are
    // doubled again and the dot stays inside the quotes, where it does not separate a table from a
    // column. The inner query is repeated as a subquery and the outer one picks the row 'dois', id
    // 2.
    around.setSql(QStringLiteral("SELECT %1 AS n FROM (%2) T WHERE %3 = 'dois'")
                      .arg(d.quoteIdentifier(q.fieldDefs()[0].name), inner, d.quoteIdentifier(q.fieldDefs()[1].name)));
    around.open();
    QCOMPARE(around.recordCount(), 1);
    QCOMPARE(around.fieldByName(QStringLiteral("n")).asInteger(), qlonglong(2));
}

void TestDataLayer::cachedUpdatesApplyInsideTransaction()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();

    db::UpdateSql upd;
    // :id takes the edited value and :OLD_ID the value as read, so a changed key still finds its
    // row. The prefix is followed by the column name, and letter case does not matter: the delete
    // below writes it as OLD_id.
    upd.modifySql = {"UPDATE velko.t_cache SET id = :id, nome = :nome, peso = :peso", "WHERE id = :OLD_ID"};
    upd.insertSql = {"INSERT INTO velko.t_cache (id, nome, peso) VALUES (:id, :nome, :peso)"};
    upd.deleteSql = {"DELETE FROM velko.t_cache WHERE id = :OLD_id"};

    // Leaves one change of each kind pending: row 1 becomes 10 with weight 11.75, row 2 is deleted
    // and row 4 is new. The table itself is untouched until applyUpdates runs.
    auto change = [&](db::Query &q) {
        q.setSql("SELECT id, nome, peso FROM velko.t_cache ORDER BY id");
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
        QVERIFY(q.locate({"id"}, {1}));
        q.edit();
        q.fieldByName("id").setValue(10);  // key change: the row is found by its old key
        q.fieldByName("peso").setValue(11.75);
        q.post();
        QVERIFY(q.locate({"id"}, {2}));
        q.deleteRow();
        q.append();
        q.fieldByName("id").setValue(4);
        q.fieldByName("nome").setValue(QStringLiteral("quatro"));
        q.fieldByName("peso").setValue(40.0);
        q.post();
        QVERIFY(q.updatesPending());
    };

    const auto &database = t.database();
    Q_UNUSED(database);
    {
        // The first round is applied and then rolled back. The count inside the transaction proves
        // that the statements did run, and the counts after it that applyUpdates made no commit of
        // its own. The dataset ends with the block, so the second round starts from a fresh read.
        db::Query q;
        change(q);
        t.database().startTransaction();
        q.applyUpdates();
        QCOMPARE(countRows("velko.t_cache WHERE id IN (4, 10)"), 2);
        t.database().rollback();
    }
    QCOMPARE(countRows("velko.t_cache"), 3);
    QCOMPARE(countRows("velko.t_cache WHERE id IN (1, 2, 3)"), 3);

    db::Query q;
    change(q);
    t.database().startTransaction();
    // The order matters: the changes are applied inside the transaction, the transaction is
    // committed, and only then does commitUpdates drop the pending list. Dropping it earlier would
    // lose the edits if the commit failed.
    q.applyUpdates();
    t.database().commit();
    q.commitUpdates();
    QVERIFY(!q.updatesPending());

    db::Query check;
    check.setSql("SELECT id, peso FROM velko.t_cache ORDER BY id");
    check.open();
    QList<int> ids;
    for (check.first(); !check.eof(); check.next())
        ids << int(check.fieldByName("id").asInteger());
    // Of ids 1, 2 and 3, only 3 was left alone; 1 is now 10, 2 is gone and 4 was added.
    QCOMPARE(ids, (QList<int>{3, 4, 10}));
    QVERIFY(check.locate({"id"}, {10}));
    QCOMPARE(check.fieldByName("peso").asFloat(), 11.75);
}

// Makes an edit, a delete and an insert, then takes all three back at once. The update object has
// no statements, which is enough here because nothing is ever applied.
void TestDataLayer::cancelUpdatesRestoresRows()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::UpdateSql upd;
    db::Query q;
    openCached(q, upd, "SELECT id, nome FROM velko.t_cache ORDER BY id");
    q.edit();
    q.fieldByName("nome").setValue(QStringLiteral("mudou"));
    q.post();
    q.next();
    q.deleteRow();
    q.append();
    q.fieldByName("id").setValue(9);
    q.post();
    q.cancelUpdates();
    QVERIFY(!q.updatesPending());
    // The count alone would also be 3 with the new row kept and the deleted one missing, so the
    // ids 2 and 9 are looked up as well.
    QCOMPARE(q.recordCount(), 3);
    QVERIFY(q.locate({"id"}, {1}));
    QCOMPARE(q.fieldByName("nome").asString(), QStringLiteral("um"));
    QVERIFY(q.locate({"id"}, {2}));
    QVERIFY(!q.locate({"id"}, {9}));
}

// A double or 64-bit integer given to a field is kept in the field's own
// variant: the value as read, a cancel and the update by the old key must not
// see the difference from a value given as a QVariant.
void TestDataLayer::numbersSetInPlace()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    // Two rows without a weight are added: one gets a value in place of its null, the other keeps
    // the null through an update that writes the column.
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (4, 'quatro', NULL)");
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (5, 'cinco', NULL)");
    db::UpdateSql upd;
    upd.modifySql = {"UPDATE velko.t_cache SET id = :id, peso = :peso WHERE id = :OLD_id"};
    db::Query q;
    openCached(q, upd, "SELECT id, nome, peso FROM velko.t_cache ORDER BY id");

    QVERIFY(q.locate({"id"}, {1}));
    // The variant is kept as the field gave it, so the comparisons with oldValue and with the
    // value after cancel include its type and not just the number.
    const QVariant idRead = q.fieldByName("id").value();
    q.edit();
    q.fieldByName("id").setValue(qlonglong(20));
    q.fieldByName("peso").setValue(2.5);
    q.fieldByName("peso").setValue(3.5);  // a second change keeps the value as read
    QCOMPARE(q.fieldByName("peso").value(), QVariant(3.5));
    // After 2.5 and then 3.5 the old value must still be the 10.5 that was read, not the 2.5 in
    // between; a condition on :OLD_peso would otherwise miss the row.
    QCOMPARE(q.fieldByName("peso").oldValue().toDouble(), 10.5);
    QCOMPARE(q.fieldByName("id").value(), QVariant(qlonglong(20)));
    QCOMPARE(q.fieldByName("id").oldValue(), idRead);
    q.cancel();
    QCOMPARE(q.fieldByName("peso").asFloat(), 10.5);
    QCOMPARE(q.fieldByName("id").value(), idRead);
    QVERIFY(!q.updatesPending());

    // The cancel left the cursor on the same row, so the change is made again, this time to be
    // posted. It also shows that a cancelled edit does not disturb the next one.
    q.edit();
    q.fieldByName("id").setValue(qlonglong(20));
    q.fieldByName("peso").setValue(3.5);
    q.post();
    QVERIFY(q.locate({"id"}, {4}));
    QVERIFY(q.fieldByName("peso").isNull());
    q.edit();
    q.fieldByName("peso").setValue(4.25);  // a null number takes a value
    QVERIFY(!q.fieldByName("peso").isNull());
    QCOMPARE(q.fieldByName("peso").value(), QVariant(4.25));
    QVERIFY(q.fieldByName("peso").oldValue().isNull());
    q.post();
    QVERIFY(q.locate({"id"}, {5}));
    q.edit();
    q.fieldByName("id").setValue(qlonglong(50));  // its null number is written as a null
    q.post();
    t.database().startTransaction();
    q.applyUpdates();
    t.database().commit();
    q.commitUpdates();

    db::Query check;
    // Asks for ids 1, 4 and 20 but expects two rows: the row read as 1 has moved to 20, so 1 must
    // no longer exist.
    check.setSql("SELECT id, peso FROM velko.t_cache WHERE id IN (1, 4, 20) ORDER BY id");
    check.open();
    QCOMPARE(check.recordCount(), 2);
    QCOMPARE(check.fieldByName("id").asInteger(), 4);
    QCOMPARE(check.fieldByName("peso").asFloat(), 4.25);
    check.next();
    QCOMPARE(check.fieldByName("id").asInteger(), 20);
    QCOMPARE(check.fieldByName("peso").asFloat(), 3.5);
    QCOMPARE(countRows("velko.t_cache WHERE id = 50 AND peso IS NULL"), 1);
}

// Each case pairs one way of writing, cached or direct, edit or delete, with something another
// session does to the row first, and with the condition by which the write looks for it.
void TestDataLayer::lostEditIsAnError_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("remove");   // delete the row instead of editing it
    QTest::addColumn<QString>("other"); // what another session does after the read
    QTest::addColumn<QString>("where"); // how the write finds the row
    const QString byKey = QStringLiteral("id = :OLD_id");
    const QString deleted = QStringLiteral("DELETE FROM velko.t_cache WHERE id = 1");
    struct Case {
        const char *name;
        bool cached, remove;
        QString other, where;
    };
    // The cases fail for two reasons. The condition finds no row when the row is gone or its
    // weight is now 99 instead of the 10.5 read. It finds two when row 2 is also named 'um' and
    // the condition goes by name alone.
    const Case cases[] = {
        {"cached edit of a deleted row", true, false, deleted, byKey},
        {"cached delete of a deleted row", true, true, deleted, byKey},
        {"posted edit of a deleted row", false, false, deleted, byKey},
        {"direct delete of a deleted row", false, true, deleted, byKey},
        {"posted edit of a changed row", false, false, QStringLiteral("UPDATE velko.t_cache SET peso = 99 WHERE id = 1"),
         QStringLiteral("id = :OLD_id AND peso = :OLD_peso")},
        {"posted edit finding two rows", false, false, QStringLiteral("UPDATE velko.t_cache SET nome = 'um' WHERE id = 2"),
         QStringLiteral("nome = :OLD_nome")},
        {"cached edit finding two rows", true, false, QStringLiteral("UPDATE velko.t_cache SET nome = 'um' WHERE id = 2"),
         QStringLiteral("nome = :OLD_nome")},
    };
    // Every case is run on every engine, with the engine's name in front so that a failing row can
    // be told apart in the output.
    for (db::Engine e : testing_support::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(testing_support::engineName(e)), c.name)
                << int(e) << c.cached << c.remove << c.other << c.where;
}

// Another session deletes or changes the row between the read and the write:
// the write must fail, keep the change pending and leave the table as it was.
void TestDataLayer::lostEditIsAnError()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, cached);
    QFETCH(bool, remove);
    QFETCH(QString, other);
    QFETCH(QString, where);
    TestSuiteDb t(dbEngine);
    createScratch();
    auto outra = t.openAnother(QStringLiteral("Outra"));

    db::UpdateSql upd;
    // The condition of the data row is used in both statements, so the edit and the delete look
    // for the row in the same way.
    upd.modifySql = {"UPDATE velko.t_cache SET nome = :nome WHERE " + where};
    upd.deleteSql = {"DELETE FROM velko.t_cache WHERE " + where};
    db::Query q;
    q.setSql("SELECT id, nome, peso FROM velko.t_cache ORDER BY id");
    q.setCachedUpdates(cached);
    q.setUpdateObject(&upd);
    q.open();
    // Runs after the dataset has read its rows and before it writes, which is the gap the test is
    // about. The dataset still shows row 1 as it was.
    exec(other, QStringLiteral("Outra"));
    // Counted after the other session's change: 2 in the cases that deleted the row and 3 in the
    // others. The failed write must leave this number as it is.
    const int rowsBefore = countRows("velko.t_cache");

    // The cursor is still on the first row, id 1, as the dataset has just been opened. In cached
    // mode this only records the change; in direct mode the post or the delete writes at once and
    // raises the error.
    const auto change = [&] {
        if (remove) {
            q.deleteRow();
        } else {
            q.edit();
            q.fieldByName("nome").setValue(QStringLiteral("editado"));
            q.post();
        }
    };
    QString erro;
    // A cached change fails only when it is applied, so the caller owns the transaction and rolls
    // it back. The change must then still be pending, so that the user can retry or cancel it.
    if (cached) {
        change();
        t.database().startTransaction();
        erro = errorOf([&] { q.applyUpdates(); });
        t.database().rollback();
        QVERIFY(q.updatesPending());
    } else {
        // A direct write fails inside post or deleteRow. The dataset must stay as before the
        // write: the row is still there after a failed delete, and an edit stays open with its
        // values.
        erro = errorOf(change);
        if (remove)
            QCOMPARE(q.recordCount(), 3);
        else
            QCOMPARE(q.state(), db::Query::State::Edit);
    }
    // No row found and two rows found must give the same message, since in both cases the row that
    // was read can no longer be identified.
    QVERIFY2(erro.contains(QStringLiteral("changed or deleted by another user")), qPrintable(erro));
    QVERIFY(!t.database().inTransaction());
    // Asked through the other session, which sees committed data only, so a change left inside an
    // open transaction could not pass for one that was undone, nor one that was kept go unseen.
    QCOMPARE(countRows("velko.t_cache", QStringLiteral("Outra")), rowsBefore);
    QCOMPARE(countRows("velko.t_cache WHERE nome = 'editado'", QStringLiteral("Outra")), 0);
}

// The update statement names a parameter that matches no column of the dataset. The edit and its
// post pass, because the statement is first used by applyUpdates, and the error has to name the
// parameter.
void TestDataLayer::updateWithoutColumnIsNamed()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::UpdateSql upd;
    upd.modifySql = {"UPDATE velko.t_cache SET nome = :apelido WHERE id = :OLD_id"};
    db::Query q;
    openCached(q, upd, "SELECT id, nome FROM velko.t_cache ORDER BY id");
    q.edit();
    q.fieldByName("nome").setValue(QStringLiteral("x"));
    q.post();
    const QString erro = errorOf([&] { q.applyUpdates(); });
    QVERIFY2(erro.contains("apelido"), qPrintable(erro));
}

// Records the events as they fire while a row is inserted, refused, inserted again and another one
// deleted. The dataset is not cached, so post and deleteRow write to the table directly.
void TestDataLayer::datasetEvents()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::UpdateSql upd;
    upd.insertSql = {"INSERT INTO velko.t_cache (id, nome, peso) VALUES (:id, :nome, :peso)"};
    upd.deleteSql = {"DELETE FROM velko.t_cache WHERE id = :OLD_id"};
    db::Query q;
    q.setSql("SELECT id, nome, peso FROM velko.t_cache ORDER BY id");
    q.setUpdateObject(&upd);
    QStringList seen;
    q.afterOpen = [&](db::Query &d) { seen << QStringLiteral("open %1").arg(d.recordCount()); };
    q.afterInsert = [&](db::Query &d) {
        seen << QStringLiteral("insert");
        d.fieldByName("peso").setValue(0.5);  // defaults of a new row are set here
    };
    // Throwing from beforePost is how a check refuses a row: the exception reaches the caller of
    // post and nothing is written.
    q.beforePost = [&](db::Query &d) {
        seen << QStringLiteral("post %1").arg(d.fieldByName("id").asInteger());
        if (d.fieldByName("nome").isNull())
            throw db::DatabaseError(QStringLiteral("nome obrigatório"));
    };
    q.afterDelete = [&](db::Query &d) { seen << QStringLiteral("delete %1").arg(d.recordCount()); };
    q.open();
    q.append();
    q.fieldByName("id").setValue(7);
    // A failing check before posting keeps the row being inserted.
    QCOMPARE(errorOf([&] { q.post(); }), QStringLiteral("nome obrigatório"));
    // The refused row stays in Insert state with its id, so filling in the name and posting again
    // is enough; no second append is needed.
    QCOMPARE(q.state(), db::Query::State::Insert);
    QCOMPARE(countRows("velko.t_cache"), 3);
    q.fieldByName("nome").setValue(QStringLiteral("sete"));
    q.post();
    QCOMPARE(countRows("velko.t_cache WHERE id = 7 AND peso = 0.5"), 1);
    QVERIFY(q.locate({"id"}, {2}));
    q.deleteRow();
    QCOMPARE(countRows("velko.t_cache WHERE id = 2"), 0);
    // "post 7" is there twice because the refused attempt fired the event too. "insert" is there
    // once, and the delete reports 3 rows: three read, one added, one removed.
    QCOMPARE(seen, (QStringList{"open 3", "insert", "post 7", "post 7", "delete 3"}));
}

// Follows currentRowChanged through the states of a dataset: it compares the fields with the
// values as read, so it is not enough that a field was assigned to.
void TestDataLayer::currentRowChanged()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::UpdateSql upd;
    db::Query q;
    q.setSql("SELECT id, nome, peso FROM velko.t_cache ORDER BY id");
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    QVERIFY(!q.currentRowChanged());  // closed
    q.open();
    QVERIFY(!q.currentRowChanged());  // browsing
    q.edit();
    QVERIFY(!q.currentRowChanged());
    q.fieldByName("peso").setValue(10.5);  // same value
    QVERIFY(!q.currentRowChanged());
    q.fieldByName("nome").setValue(QStringLiteral("outro"));
    QVERIFY(q.currentRowChanged());
    q.cancel();
    QCOMPARE(q.fieldByName("nome").asString(), QStringLiteral("um"));
    // Values compare as text.
    QVERIFY(q.locate({"id"}, {3}));
    q.edit();
    // Clearing a weight of 30 counts as a change, but setting 30 again takes that back, which
    // shows that the answer is worked out from the values and not kept as a flag.
    q.fieldByName("peso").clear();  // 30 -> null
    QVERIFY(q.currentRowChanged());
    q.fieldByName("peso").setValue(30.0);  // back to what was read
    QVERIFY(!q.currentRowChanged());
    q.cancel();
    {
        // The row is inserted after q was opened and q is not read again, so it is seen only by
        // the second dataset; this is why q still has 3 rows at the end.
        exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (4, NULL, 4)");
        db::Query n;
        n.setSql("SELECT id, nome FROM velko.t_cache WHERE id = 4");
        n.setCachedUpdates(true);
        n.setUpdateObject(&upd);
        n.open();
        n.edit();
        n.fieldByName("nome").setValue(QStringLiteral(""));  // null and empty text read the same
        QVERIFY(!n.currentRowChanged());
        n.fieldByName("nome").setValue(QStringLiteral("x"));
        QVERIFY(n.currentRowChanged());
    }
    // A row just appended counts as unchanged until a field gets a value, so an empty new row can
    // be given up without asking. Cancelling removes it from the dataset.
    q.append();
    QVERIFY(!q.currentRowChanged());
    q.fieldByName("peso").setValue(1.0);
    QVERIFY(q.currentRowChanged());
    q.cancel();
    QCOMPARE(q.recordCount(), 3);
}

void TestDataLayer::transactions()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    auto other = t.openAnother(QStringLiteral("Outra"));

    db::Database &d = t.database();
    QVERIFY(!d.inTransaction());
    d.startTransaction();
    // The starts are not counted: after two of them a single rollback ends the transaction, as the
    // check below it shows.
    d.startTransaction();  // already open: no error
    QVERIFY(d.inTransaction());
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (50, 'x', 1)");
    // The session sees its own uncommitted row, hence 4; after the rollback it is back to 3.
    QCOMPARE(countRows("velko.t_cache"), 4);
    d.rollback();
    QVERIFY(!d.inTransaction());
    QCOMPARE(countRows("velko.t_cache"), 3);

    // Outside an explicit transaction each statement commits by itself.
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (51, 'y', 1)");
    // Asking the second session proves the commit, since the first one would see the row either
    // way. The alias is written in lower case here and in capitals below, and both must find
    // "Outra".
    QCOMPARE(countRows("velko.t_cache", "outra"), 4);

    d.startTransaction();
    exec("DELETE FROM velko.t_cache WHERE id = 51");
    d.commit();
    QCOMPARE(countRows("velko.t_cache", "OUTRA"), 3);
}

// The station's transaction reads when a carcass is identified and writes when
// it is weighed; another session (the label thread) commits in between. The
// station's writes must still go through, and a reader is never kept waiting.
void TestDataLayer::transactionThatReadStillWrites()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    // Starting and then reading puts the session in the state in question: a transaction that has
    // read but not yet written when someone else writes.
    t.database().startTransaction();
    QCOMPARE(countRows("velko.t_cache"), 3);

    // Released by the other thread after its read and just before its write, so this thread goes
    // on to its own write only when the two are about to meet.
    QSemaphore aboutToWrite;
    QString otherError;
    int otherSawBeforeItsWrite = -1;
    QThread *other = QThread::create([&] {
        try {
            otherSawBeforeItsWrite = countRows("velko.t_cache");  // a read never waits
            aboutToWrite.release();
            exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (70, 'etiqueta', 1)");
        } catch (const std::exception &e) {
            otherError = QString::fromUtf8(e.what());
            // Needed here too: if the read fails before the first release, the acquire below would
            // otherwise wait for ever.
            aboutToWrite.release();
        }
    });
    other->start();
    aboutToWrite.acquire();
    // The semaphore only says that the write is about to start; the pause makes it likely, without
    // guaranteeing it, that it has reached the engine. The checks hold in either order.
    QThread::msleep(200);  // let the other session's write reach the database first
    exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (71, 'pesagem', 2)");
    // The commit comes before the wait for the thread. Should the other write be held up by this
    // transaction, waiting first would leave each side waiting for the other.
    t.database().commit();
    // The other thread writes its results into locals of this function, so they are read only
    // after it has ended; the limit of 60 seconds keeps a deadlock from hanging the run.
    QVERIFY(other->wait(60000));
    delete other;
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    QCOMPARE(otherSawBeforeItsWrite, 3);
    QCOMPARE(countRows("velko.t_cache WHERE id IN (70, 71)"), 2);
}

// Uses one alias from two threads and compares the names of the connections behind it. The
// worker's connection must be its own, see the same data, and be gone from QSqlDatabase when the
// thread has ended.
void TestDataLayer::otherThreadGetsItsOwnSession()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    const QString mine = t.database().session().connectionName();

    QString theirs;
    int count = -1;
    QString error;
    QThread *worker = QThread::create([&] {
        // Everything is caught inside the thread, because an exception that leaves a thread's
        // function would end the whole program; the text is checked after the wait instead.
        try {
            theirs = db::Database::byAlias(QStringLiteral("data_base")).session().connectionName();
            count = countRows("velko.t_cache");
            exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (60, 'thread', 2)");
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!theirs.isEmpty());
    QVERIFY(theirs != mine);
    QCOMPARE(count, 3);
    // Counting 4 from the main thread shows that the worker's insert was committed, although its
    // session no longer exists.
    QCOMPARE(countRows("velko.t_cache"), 4);
    // The worker's session went away with the thread.
    QVERIFY(!QSqlDatabase::contains(theirs));
}

void TestDataLayer::dialectClockUserSequence()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    const db::Dialect &dia = t.database().dialect();

    db::Query q;
    // Clock, user and day come from one statement, so the day can be compared with the clock's own
    // date. The aliases Data and USER are quoted to keep their spelling, and USER is also a
    // reserved word in PostgreSQL.
    q.setSql(QStringLiteral("SELECT %1 AS \"Data\", %2 AS \"USER\", %3 AS HOJE FROM DUAL")
                 .arg(dia.serverClock(), dia.sessionUser(), dia.truncDate(dia.serverClock())));
    q.open();
    const QDateTime server = q.fieldByName("Data").asDateTime();
    QVERIFY(server.isValid());
    // The clock is the server's, so it may differ from this machine's; two minutes are allowed,
    // which still catches a time given in another zone.
    QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);
    QCOMPARE(q.fieldByName("HOJE").asDate(), server.date());
    const QString user = q.fieldByName("USER").asString();
    QVERIFY(!user.isEmpty());
    QCOMPARE(user, user.toUpper());

    // Draws the next number of a sequence with the dialect's expression. Each call uses the number
    // up, so two calls must not give the same one.
    auto next = [&](const QString &seq) {
        db::Query s;
        s.setSql(QStringLiteral("SELECT %1 AS SEQUENCIAL FROM DUAL").arg(dia.nextValue(seq)));
        s.open();
        return s.fieldByName("SEQUENCIAL").asFloat();
    };
    const double a = next(QStringLiteral("VELKO_PEC.SQ_CARCACA_PESAGEM"));
    // The same sequence in another letter case: the number must be greater than the one before,
    // which a separate sequence of that spelling would not ensure.
    const double b = next(QStringLiteral("velko_pec.sq_carcaca_pesagem"));
    QVERIFY(b > a);
    // A well-formed name that does not exist fails when the statement runs, and the message must
    // name it. The letter case is ignored, as an engine may report it folded.
    const QString erro = errorOf([&] { next(QStringLiteral("VELKO_PEC.SQ_NAO_EXISTE")); });
    QVERIFY2(erro.contains(QStringLiteral("sq_nao_existe"), Qt::CaseInsensitive), qPrintable(erro));
    // A text that is no name is refused by nextValue itself, before there is any statement,
    // because the name becomes part of the SQL and cannot be bound.
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, dia.nextValue(QStringLiteral("x'); DROP TABLE y; --")));
}

// Inserts a key that exists already. Both engines use the word "unique" for this, in different
// letter case, so finding it shows that the engine's own text was passed on.
void TestDataLayer::engineErrorCarriesMessage()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    const QString erro = errorOf([&] { exec("INSERT INTO velko.t_cache (id, nome, peso) VALUES (1, 'dup', 0)"); });
    QVERIFY2(erro.contains(QStringLiteral("unique"), Qt::CaseInsensitive), qPrintable(erro));
}

void TestDataLayer::statementTextReachesEngine_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("b");
    for (db::Engine e : testing_support::engines()) {
        const QString name = testing_support::engineName(e);
        // The :c stands inside a comment and is no parameter; if it were taken for one, it would
        // be reported by prepare and then be missing a value.
        QTest::addRow("%s parameter inside a block comment", qPrintable(name))
            << int(e) << QStringLiteral("SELECT /* :c */ :p AS a, 'b' AS b FROM DUAL") << QStringLiteral("b");
        // The apostrophe must not open a string, or everything after it would be misread. The
        // comment ends at the line break, and ':y' after it is a string that must come back
        // unchanged.
        QTest::addRow("%s quote in a line comment", qPrintable(name))
            << int(e) << QStringLiteral("SELECT :p AS a -- it's\n, ':y' AS b FROM DUAL") << QStringLiteral(":y");
        // :p and :P are one parameter, bound once and used in two places. The strings 'v?1' and
        // '$1' look like an engine's markers and must not be renumbered or replaced.
        QTest::addRow("%s one name twice", qPrintable(name))
            << int(e) << QStringLiteral("SELECT :p AS a, CASE WHEN :P = 'v?1' THEN '$1' END AS b FROM DUAL")
            << QStringLiteral("$1");
    }
}

// Comments, strings and marker-like text reach the engine as written; only the
// named parameters become the engine's markers.
void TestDataLayer::statementTextReachesEngine()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, sql);
    QFETCH(QString, b);
    TestSuiteDb t(dbEngine);
    db::Query q;
    q.setSql(sql);
    QCOMPARE(q.prepare(), QStringList{"p"});
    // The value holds a question mark and equals the string compared in the "one name twice" case,
    // so column b is filled there only if both uses got the same value.
    q.paramByName("p").setString(QStringLiteral("v?1"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName("a").asString(), QStringLiteral("v?1"));
    QCOMPARE(q.fieldByName("b").asString(), b);
}

void TestDataLayer::valuesRoundTrip_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("refused");   // what the refusal names; empty: the value goes in
    // The zero character is added on its own between two readable parts, so a text that was cut at
    // it would come back as "antes" only.
    QString nul = QStringLiteral("antes");
    nul += QChar(0);
    nul += QStringLiteral("depois'; --");
    // Two million characters with a quote near the start and a two-byte letter at the very end: in
    // UTF-8 the text is one byte longer than its character count, so a length taken from the wrong
    // one loses part of the last letter.
    QString big(2 * 1024 * 1024, u'x');
    big[1000] = u'\'';
    big[big.size() - 1] = QChar(0x00E7);  // ç
    // The length is given because the data starts with a zero byte, at which a constructor without
    // it would stop and yield an empty array.
    QByteArray bytes("\0\x01\xff'\\x", 6);
    QByteArray bigBytes(2 * 1024 * 1024, '\0');
    // Writes i modulo 256 at every seventh position. As 7 and 256 have no common factor, all byte
    // values occur, with zeros between them.
    for (int i = 0; i < bigBytes.size(); i += 7)
        bigBytes[i] = char(i);
    // A lone half of a UTF-16 surrogate pair is no character: an engine would
    // merge it with the next one or replace it.
    const QString high = QStringLiteral("antes") + QChar(0xD83D) + QStringLiteral("depois");
    const QString low = QStringLiteral("antes") + QChar(0xDE00);
    const QString swapped = QStringLiteral("x") + QChar(0xDE00) + QChar(0xD83D) + QStringLiteral("y");
    const QString pair = QStringLiteral("antes ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" depois");
    for (db::Engine e : testing_support::engines()) {
        const QString name = testing_support::engineName(e);
        const bool postgres = e == db::Engine::PostgreSQL;
        // Only PostgreSQL refuses a NUL in a text; its text type cannot hold one. The same zero
        // byte inside binary data, two rows down, is accepted by both.
        QTest::addRow("%s text with NUL", qPrintable(name)) << int(e) << QVariant(nul) << (postgres ? "NUL" : "");
        QTest::addRow("%s 2 MiB text", qPrintable(name)) << int(e) << QVariant(big) << "";
        QTest::addRow("%s bytes with NUL", qPrintable(name)) << int(e) << QVariant(bytes) << "";
        QTest::addRow("%s 2 MiB bytes", qPrintable(name)) << int(e) << QVariant(bigBytes) << "";
        QTest::addRow("%s surrogate pair", qPrintable(name)) << int(e) << QVariant(pair) << "";
        QTest::addRow("%s lone high surrogate", qPrintable(name)) << int(e) << QVariant(high) << "surrogate";
        QTest::addRow("%s lone low surrogate at the end", qPrintable(name)) << int(e) << QVariant(low) << "surrogate";
        QTest::addRow("%s surrogates in the wrong order", qPrintable(name)) << int(e) << QVariant(swapped) << "surrogate";
    }
}

// A value goes in and comes back byte for byte, and finds its row when bound
// in a condition. A text that the engine cannot hold as it is (a NUL on
// PostgreSQL, a lone surrogate on either) is refused naming the parameter,
// never cut short or changed.
void TestDataLayer::valuesRoundTrip()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QVariant, value);
    QFETCH(QString, refused);
    TestSuiteDb t(dbEngine);
    // The variant's type decides the column type, so bytes are stored as binary data and not
    // converted to text.
    const bool bytes = value.metaType().id() == QMetaType::QByteArray;
    exec(QStringLiteral("CREATE TABLE velko.t_big (id INTEGER, v %1)")
             .arg(bytes ? (dbEngine == db::Engine::PostgreSQL ? "BYTEA" : "BLOB") : "TEXT"));
    db::Query ins;
    ins.setSql("INSERT INTO velko.t_big (id, v) VALUES (1, :valor)");
    ins.paramByName("valor").setValue(value);
    if (!refused.isEmpty()) {
        const QString erro = errorOf([&] { ins.execSql(); });
        // The message must name the parameter and the reason, but not the value itself, which the
        // next check ensures by looking for the start of the text.
        QVERIFY2(erro.contains("valor") && erro.contains(refused), qPrintable(erro));
        QVERIFY2(!erro.contains("antes"), qPrintable(erro));
        // No row at all may be there: a refused value must not be stored in a shortened or altered
        // form.
        QCOMPARE(countRows("velko.t_big"), 0);
        // Bound as a text parameter of its own type, too.
        db::Query sel;
        sel.setSql("SELECT id FROM velko.t_big WHERE v = :valor");
        sel.paramByName("valor").setString(value.toString());
        const QString erroSel = errorOf([&] { sel.open(); });
        QVERIFY2(erroSel.contains("valor") && erroSel.contains(refused), qPrintable(erroSel));
        return;
    }
    QCOMPARE(ins.execSql(), 1);
    db::Query q;
    q.setSql("SELECT id, v FROM velko.t_big WHERE v = :valor");
    q.paramByName("valor").setValue(value);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    // Compares the variants, so the type has to match along with the content: bytes must not come
    // back as text.
    QCOMPARE(q.fieldByName("v").value(), value);
}

void TestDataLayer::boundValueText_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    for (db::Engine e : testing_support::engines()) {
        const QString name = testing_support::engineName(e);
        // The year 999 needs a leading zero, giving "0999-03-04"; without it the text would not
        // have the form that an engine reads and sorts as a date.
        for (const QDate &d : {QDate(999, 3, 4), QDate(2024, 3, 7), QDate(9999, 12, 31)})
            QTest::addRow("%s date %s", qPrintable(name), qPrintable(d.toString(Qt::ISODate)))
                << int(e) << QVariant(d) << int(db::ParamType::Date) << d.toString(QStringLiteral("yyyy-MM-dd"));
        // The first moment has 890 milliseconds that are not part of the expected text: it is
        // bound as "0987-03-04 05:06:07".
        for (const QDateTime &dt : {QDateTime(QDate(987, 3, 4), QTime(5, 6, 7, 890)),
                                    QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))})
            QTest::addRow("%s date-time %s", qPrintable(name), qPrintable(dt.toString(Qt::ISODate)))
                << int(e) << QVariant(dt) << int(db::ParamType::DateTime)
                << dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The engine's own numbers on SQLite: the text shows on the server only.
        if (e != db::Engine::PostgreSQL)
            continue;
        // Whole numbers, a fraction, a very large and a very small value and a negative zero are
        // covered, since the shortest form may be written with or without an exponent. The
        // expected text comes from Qt's own conversion.
        for (double v : {120.0, -7.0, 99999.0, 100000.0, 123450.0, 12345678901.0, 1e20, 0.5, -0.0, 2.5e-7})
            QTest::addRow("%s number %g", qPrintable(name), v)
                << int(e) << QVariant(v) << int(db::ParamType::Float)
                << QString::fromLatin1(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
    }
}

// Dates, date-times and numbers reach the engine as the text QDate,
// QDateTime and QByteArray::number write (shortest form for a number): a
// value bound where text is expected is that text.
void TestDataLayer::boundValueText()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(QString, text);
    TestSuiteDb t(dbEngine);
    db::Query q;
    // A mark after it: a text shaped as a date is read back as a date on SQLite.
    q.setSql("SELECT CAST(:v AS VARCHAR(40)) || '|' AS t FROM DUAL");
    db::Param &p = q.paramByName("v");
    // Each type goes through its own setter, since that is what chooses the text form; setValue
    // with the variant would leave the choice to the layer.
    switch (db::ParamType(type)) {
    case db::ParamType::Date: p.setDate(value.toDate()); break;
    case db::ParamType::DateTime: p.setDateTime(value.toDateTime()); break;
    default: p.setFloat(value.toDouble()); break;
    }
    q.open();
    QCOMPARE(q.fieldByName("t").asString(), text + u'|');
}

// Rows read with the same text in a column are each their own: editing one
// leaves the others as read, and the write goes to that row only.
void TestDataLayer::equalTextsStayApart()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    // Gives all three rows the same name, so values that are shared between rows with equal text
    // would be changed together by one edit.
    exec("UPDATE velko.t_cache SET nome = 'igual'");
    db::Query q;
    db::UpdateSql upd;
    upd.modifySql = {"UPDATE velko.t_cache SET nome = :nome WHERE id = :OLD_id"};
    openCached(q, upd, "SELECT id, nome FROM velko.t_cache ORDER BY id");
    // Record numbers start at zero, so this is the row with id 2.
    q.setRecNo(1);
    q.edit();
    q.fieldByName("nome").setValue(QStringLiteral("outro"));
    q.post();
    QStringList held;
    for (q.first(); !q.eof(); q.next())
        held << q.fieldByName("nome").asString();
    QCOMPARE(held, (QStringList{"igual", "outro", "igual"}));
    q.applyUpdates();
    q.commitUpdates();
    // Read again with a new query, because the dataset's own rows were already right before
    // anything was written.
    db::Query check;
    check.setSql("SELECT nome FROM velko.t_cache ORDER BY id");
    check.open();
    QStringList stored;
    for (check.first(); !check.eof(); check.next())
        stored << check.field(0).asString();
    QCOMPARE(stored, (QStringList{"igual", "outro", "igual"}));
}

void TestDataLayer::failureNamesStatementNotValue()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::Query q;
    // The statement carries a comment with a mark in it, which must be part of the text quoted in
    // the error, so that the failing statement can be found.
    q.setSql({"/* PRG# 7184 */ INSERT INTO velko.t_cache (id, nome, peso)", "VALUES (:id, :nome, :peso)"});
    q.paramByName("id").setInteger(1);
    // Both values are easy to recognise in a message. The number is searched for by its first
    // digits only, so it is noticed however the fraction is written.
    q.paramByName("nome").setString(QStringLiteral("Bound-Secret'42"));
    q.paramByName("peso").setFloat(987654.25);
    const QString erro = errorOf([&] { q.execSql(); });
    QVERIFY2(erro.contains(QStringLiteral("unique"), Qt::CaseInsensitive), qPrintable(erro));
    // Named as the engine received it (SQLite's file names the schema's tables its own way).
    QVERIFY2(erro.contains(QStringLiteral("PRG# 7184 */ INSERT INTO ")), qPrintable(erro));
    QVERIFY2(erro.contains(QStringLiteral("t_cache"), Qt::CaseInsensitive), qPrintable(erro));
    QVERIFY2(!erro.contains(QStringLiteral("Bound-Secret")) && !erro.contains(QStringLiteral("987654")), qPrintable(erro));
}

// Every open of a text, by any dataset, runs the one statement prepared for it
// on the session; a session of another thread has its own and gives them up
// when the thread ends.
void TestDataLayer::preparedOncePerSession()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::EngineSession &session = t.database().engineSession();
    const QString sql = QStringLiteral("SELECT nome FROM velko.t_cache WHERE id = :id");
    // The first open prepares the statement, so the count taken after it already includes it. Any
    // rise during the loop would be a second copy.
    db::Query warm;
    warm.setSql(sql);
    warm.paramByName("id").setInteger(1);
    warm.open();
    const int kept = session.keptStatements();
    QStringList seen;
    // A new dataset for each id shows that the statement belongs to the session and not to the
    // dataset, while the different results show that each open still binds its own value.
    for (int id = 1; id <= 3; ++id) {
        db::Query q;
        q.setSql(sql);
        q.paramByName("id").setInteger(id);
        q.open();
        seen << q.fieldByName("nome").asString();
    }
    QCOMPARE(seen, (QStringList{"um", "dois", "três"}));
    QCOMPARE(session.keptStatements(), kept);

    int keptByThread = -1;
    QThread *worker = QThread::create([&] {
        db::Query q;
        q.setSql(sql);
        q.paramByName("id").setInteger(2);
        q.open();
        keptByThread = db::Database::byAlias(QStringLiteral("Data_Base")).engineSession().keptStatements();
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    // The worker ran one text on its own session, so that session keeps one statement, whatever
    // the main thread's session holds.
    QCOMPARE(keptByThread, 1);
    // A kept statement holds no cursor once its rows are read: SQLite refuses
    // to drop a table that a statement of the session is still reading.
    QCOMPARE(errorOf([&] { exec("DROP TABLE velko.t_cache"); }), QString());
}

namespace {

// The server's process of the calling thread's session.
int backendPid()
{
    // Must be called on the thread whose session is meant, since another thread would get the
    // process of its own session.
    db::Query q;
    q.setSql("SELECT pg_backend_pid() AS pid");
    q.open();
    return int(q.fieldByName("pid").asInteger());
}

} // namespace

// What PostgreSQL itself records: the statement is prepared once at the
// protocol level and executed once per open, the text it runs is the written
// one with its markers, and no value is spliced into it.
void TestDataLayer::serverSeesOneExecutionPerOpen()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    // Taken before the opens, because the server reports a session's latest statement and this
    // query would otherwise take the place of the one examined.
    const int pid = backendPid();
    const QString sql = QStringLiteral("SELECT nome /* PRG #8214 */ FROM velko.t_cache WHERE id = :id OR nome = :id2");
    // The same text with $1 and $2 for the named parameters; the comment and its number sign must
    // arrive untouched. It is compared whole, so an added or lost space would show.
    const QString engineText = QStringLiteral("SELECT nome /* PRG #8214 */ FROM velko.t_cache WHERE id = $1 OR nome = $2");
    constexpr int kOpens = 5;
    for (int i = 0; i < kOpens; ++i) {
        db::Query q;
        q.setSql(sql);
        q.paramByName("id").setInteger(i);
        q.paramByName("id2").setString(QStringLiteral("Bound-Secret'42"));
        q.open();
    }
    auto outra = t.openAnother(QStringLiteral("Outra"));
    // The activity is read from the second session: asked from the first, the question itself
    // would be that session's current statement.
    db::Query activity(QStringLiteral("Outra"));
    activity.setSql("SELECT query FROM pg_stat_activity WHERE pid = :pid");
    activity.paramByName("pid").setInteger(pid);
    activity.open();
    QCOMPARE(activity.fieldByName("query").asString(), engineText);

    db::Query prepared;
    // This view lists only the statements of the session that asks, so the question goes back to
    // the first one. Generic and custom plans together count the runs, five here, and from_sql is
    // false when a statement was prepared through the protocol and not by a PREPARE command.
    prepared.setSql({"SELECT count(*) AS statements, sum(generic_plans + custom_plans) AS runs,",
                     "bool_or(from_sql) AS from_sql FROM pg_prepared_statements WHERE statement = :text"});
    prepared.paramByName("text").setString(engineText);
    prepared.open();
    QCOMPARE(prepared.fieldByName("statements").asInteger(), 1LL);
    QCOMPARE(prepared.fieldByName("runs").asInteger(), qlonglong(kOpens));
    QCOMPARE(prepared.fieldByName("from_sql").value().toBool(), false);
    db::Query anySplice;
    anySplice.setSql("SELECT count(*) AS n FROM pg_prepared_statements WHERE statement LIKE :pattern");
    // The pattern is bound, not written into the query: this query is itself a prepared statement,
    // and with the pattern in its text it would find itself.
    anySplice.paramByName("pattern").setString(QStringLiteral("%Bound-Secret%"));
    anySplice.open();
    QCOMPARE(anySplice.fieldByName("n").asInteger(), 0LL);
}

// The host's session outlives the module's use of it: detaching gives back the
// statements prepared on it.
void TestDataLayer::detachedSessionGetsItsStatementsBack()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    const QString hostName = t.database().session().connectionName();
    const auto preparedOnHost = [&] {
        // A plain QSqlQuery on the host's connection bypasses the layer, so the counting adds no
        // kept statement of its own. The false asks for the connection as it is, without opening
        // it.
        QSqlQuery q(QSqlDatabase::database(hostName, false));
        // Only statements with the layer's name prefix are counted. On a failure the result is -1,
        // which matches neither of the expected counts.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'velko%'")) || !q.next())
            return -1;
        return q.value(0).toInt();
    };
    {
        db::Database module(QStringLiteral("Modulo"));
        module.attach(hostName);
        for (int id = 1; id <= 3; ++id) {
            db::Query q(QStringLiteral("Modulo"));
            // The number is written into the text as "1 = 1", "2 = 2" and "3 = 3", making three
            // different texts and therefore three prepared statements; with one text there would
            // be a single one.
            q.setSql(QStringLiteral("SELECT nome FROM velko.t_cache WHERE id = :id AND %1 = %1").arg(id));
            q.paramByName("id").setInteger(id);
            q.open();
        }
        QCOMPARE(preparedOnHost(), 3);
        // Closed by hand while the object still exists, so the count below shows the effect of
        // close itself. That the host can still be queried shows that its connection stayed open.
        module.close();
        QCOMPARE(preparedOnHost(), 0);
    }
}

// A cached dataset read now through one text, now through another with its
// columns in another order: each run binds its own parameters and each write
// takes the values of the columns the rows came with.
void TestDataLayer::textsTakenInTurn()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createScratch();
    db::UpdateSql upd;
    upd.modifySql = {"UPDATE velko.t_cache SET nome = :nome, peso = :peso WHERE id = :OLD_id"};
    db::Query q;
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    // The two texts return the same three columns in opposite order and have different parameters,
    // so positions or bindings remembered from one would give wrong results with the other.
    const QString porPeso = QStringLiteral("SELECT id, nome, peso FROM velko.t_cache WHERE peso > :minimo ORDER BY id");
    const QString porId = QStringLiteral("SELECT peso, nome, id FROM velko.t_cache WHERE id = :id");
    for (int volta = 0; volta < 3; ++volta) {
        q.setSql(porPeso);
        q.paramByName("minimo").setFloat(15);
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.field(0).name().toLower(), QStringLiteral("id"));
        // A name in another spelling finds the field of this text's columns.
        QCOMPARE(q.fieldByName("ID").asInteger(), 2LL);
        // Each round reads what the one before wrote: 20.25 in the first, 20.25 again in the
        // second because the first added zero, and 21.25 in the third.
        QCOMPARE(q.fieldByName("PESO").asFloat(), 20.25 + std::max(volta - 1, 0));
        q.edit();
        q.fieldByName("peso").setValue(20.25 + volta);
        q.post();
        q.applyUpdates();
        q.commitUpdates();

        q.setSql(porId);
        // Setting a new text replaces the parameter list; "minimo" from the first text must not
        // remain and ask for a value.
        QCOMPARE(q.params().names(), QStringList{"id"});
        q.paramByName("id").setInteger(3);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(0).name().toLower(), QStringLiteral("peso"));
        QCOMPARE(q.fieldByName("ID").asInteger(), 3LL);
        QCOMPARE(q.fieldByName("PESO").asFloat(), 30.0);
        q.edit();
        // Only the name is edited, but the update writes the weight too, which is now in the first
        // column. A wrong column order would put another value in place of the 30.
        q.fieldByName("nome").setValue(QStringLiteral("três %1").arg(volta));
        q.post();
        q.applyUpdates();
        q.commitUpdates();
    }
    db::Query check;
    check.setSql("SELECT id, nome, peso FROM velko.t_cache ORDER BY id");
    check.open();
    QStringList rows;
    for (check.first(); !check.eof(); check.next())
        rows << QStringLiteral("%1|%2|%3").arg(check.field(0).asInteger()).arg(check.field(1).asString())
                    .arg(check.field(2).asFloat());
    // Row 1 was never selected, row 2 holds the last weight, 20.25 plus 2, and row 3 the name of
    // the last round with its weight unchanged.
    QCOMPARE(rows, (QStringList{"1|um|10.5", "2|dois|22.25", "3|três 2|30"}));
}

void TestDataLayer::columnSpellings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("engineName");  // as an engine that folds names gives it
    QTest::addColumn<QString>("shown");
    QTest::newRow("alias") << "SELECT x AS Peso FROM t" << "peso" << "Peso";
    // The alias wins even though the engine's exact spelling stands earlier in the text.
    QTest::newRow("alias after the same spelling") << "SELECT peso, x AS Peso FROM t" << "peso" << "Peso";
    QTest::newRow("alias over lines and tabs") << "SELECT x as\n\tPesoTotal FROM t" << "pesototal" << "PesoTotal";
    QTest::newRow("alias of another name first") << "SELECT a AS Pesos, PESO FROM t" << "peso" << "PESO";
    // Without an alias the engine's own spelling is preferred, if it occurs, over a different one
    // that comes later.
    QTest::newRow("same spelling before another") << "SELECT peso, PESO FROM t" << "peso" << "peso";
    QTest::newRow("the last one seen") << "SELECT PESO, t.Peso FROM t" << "peso" << "Peso";
    // Underscore, dollar and number sign count as parts of a name, so the first three are other
    // names and only the last one matches.
    QTest::newRow("not inside a longer name") << "SELECT PESO_TOTAL, $PESO, PESO#, Peso FROM t" << "peso" << "Peso";
    QTest::newRow("HAS is no AS") << "SELECT x HAS Peso, PESO FROM t" << "peso" << "PESO";
    QTest::newRow("AS inside a name is no AS") << "SELECT x_AS Peso, PESO FROM t" << "peso" << "PESO";
    // A name that the text does not contain, as with a star or a computed column, is shown as the
    // engine gave it.
    QTest::newRow("not in the text") << "SELECT 1 FROM DUAL" << "peso" << "peso";
    QTest::newRow("accented") << "SELECT d AS Descrição FROM t" << "descrição" << "Descrição";
    QTest::newRow("quoted name as given") << "SELECT n AS \"Número Carcaça1\" FROM t" << "Número Carcaça1" << "Número Carcaça1";
    // With nothing before or after the name, the search for its borders has to stop at both ends
    // of the text.
    QTest::newRow("at the very start and end") << "Peso" << "peso" << "Peso";
}

// How a column is shown when the engine folds its name: an alias after AS
// first, then the spelling the engine gave, then the last one in the text.
void TestDataLayer::columnSpellings()
{
    // The spelling is worked out from the statement's text alone, so this test needs no database.
    QFETCH(QString, text);
    QFETCH(QString, engineName);
    QFETCH(QString, shown);
    QCOMPARE(db::DisplayNames(text).spelling(engineName), shown);
}

// Runs with a QCoreApplication and without a GUI, so the tests also work on a machine with no
// display.
QTEST_GUILESS_MAIN(TestDataLayer)
#include "test_data_layer.moc"
