/*
 * Checks the step that turns named colon parameters in SQL text into positional markers, and the
 * list that holds the bound values. A table row gives an input and the expected output, and Qt
 * Test runs the matching test once per row, fetching the columns by name. The parser tests share
 * no state, while the last test calls reset twice on one list and depends on that order.
 */
#include "db/SqlParameters.h"
#include "db/Param.h"
#include "db/DatabaseError.h"

#include <QTest>

class TestSqlParameters : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void numberedMarkers_data();
    void numberedMarkers();
    void paramListKeepsValuesAcrossReparse();
};

void TestSqlParameters::parse_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("occurrences");

    QTest::newRow("plain") << "select * from t where a = :a and b = :b"
                           << "select * from t where a = ? and b = ?" << QStringList{"a", "b"} << 2;
    // Names match without regard to case and the first spelling is kept: three markers come out,
    // but names holds just Id.
    QTest::newRow("repeated name is one parameter") << "where a = :Id or b = :ID or c = :id"
                                                    << "where a = ? or b = ? or c = ?" << QStringList{"Id"} << 3;
    QTest::newRow("doubled colon is a literal colon") << "select '1' || :x, a::b from t"
                                                      << "select '1' || ?, a:b from t" << QStringList{"x"} << 1;
    // The scan has to leave both literals, one with a doubled quote, at the right place: :no stays
    // text and :yes after them is still found.
    QTest::newRow("inside string literal") << "select ':no', 'it''s :no' from t where a = :yes"
                                           << "select ':no', 'it''s :no' from t where a = ?" << QStringList{"yes"} << 1;
    QTest::newRow("inside quoted identifier") << "select \"a:b\" from t where x = :p"
                                              << "select \"a:b\" from t where x = ?" << QStringList{"p"} << 1;
    QTest::newRow("line comment") << "select 1 -- :hidden\nfrom t where a = :shown"
                                  << "select 1 -- :hidden\nfrom t where a = ?" << QStringList{"shown"} << 1;
    QTest::newRow("block comment keeps tag") << "/* PRG# 7184 :x */ select :y from dual"
                                             << "/* PRG# 7184 :x */ select ? from dual" << QStringList{"y"} << 1;
    QTest::newRow("quoted parameter name") << "set CARCACA1 = :\"Número Carcaça1\", PESO1 = :Peso"
                                           << "set CARCACA1 = ?, PESO1 = ?"
                                           << QStringList{"Número Carcaça1", "Peso"} << 2;
    QTest::newRow("numeric name") << "where K = :1" << "where K = ?" << QStringList{"1"} << 1;
    // The colon of := has no name after it, so it stays in the text while :v is replaced.
    QTest::newRow("assignment is not a parameter") << "begin x := :v; end;" << "begin x := ?; end;"
                                                   << QStringList{"v"} << 1;
    QTest::newRow("OLD_ prefix is part of the name") << "where ID = :OLD_ID and ID2 = :ID"
                                                     << "where ID = ? and ID2 = ?" << QStringList{"OLD_ID", "ID"} << 2;
    QTest::newRow("order of first appearance") << ":c :a :b :a" << "? ? ? ?" << QStringList{"c", "a", "b"} << 4;
    QTest::newRow("unterminated string swallows rest") << "select 'abc :x" << "select 'abc :x" << QStringList{} << 0;
}

void TestSqlParameters::parse()
{
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(int, occurrences);
    const db::ParsedSql p = db::parseSqlParameters(sql);
    QCOMPARE(p.text, text);
    QCOMPARE(p.names, names);
    QCOMPARE(p.occurrences.size(), occurrences);
}

void TestSqlParameters::numberedMarkers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QChar>("prefix");
    QTest::addColumn<QString>("text");

    // Numbers follow first appearance: c is 1, a is 2, b is 3, and :A reuses a's number 2.
    QTest::newRow("dollar, repeated name bound once") << ":c = :a or :b = :A" << QChar(u'$') << "$1 = $2 or $3 = $2";
    QTest::newRow("question mark") << ":c = :a or :b = :A" << QChar(u'?') << "?1 = ?2 or ?3 = ?2";
    // The apostrophe in it's lies inside a comment. Were it taken as an opening quote, that string
    // would end just before :y, and :y would become $2.
    QTest::newRow("comment and string untouched")
        << "SELECT /* :c */ :p AS a -- it's\n, ':y' AS b" << QChar(u'$') << "SELECT /* :c */ $1 AS a -- it's\n, ':y' AS b";
    // Case folding has to reach beyond ASCII, since Í and í must give the same parameter.
    QTest::newRow("quoted name") << "x = :\"Peso Líquido\" + :\"peso líquido\"" << QChar(u'$') << "x = $1 + $1";
}

void TestSqlParameters::numberedMarkers()
{
    QFETCH(QString, sql);
    QFETCH(QChar, prefix);
    QFETCH(QString, text);
    QCOMPARE(db::parseSqlParameters(sql, prefix).text, text);
}

void TestSqlParameters::paramListKeepsValuesAcrossReparse()
{
    db::ParamList list;
    list.reset({"a", "b"});
    list.byName("A").setInteger(7);
    // Values are carried over by name, not by position: a moves from index 0 to index 1 and must
    // still hold the 7 set through A.
    list.reset({"B", "a", "c"});
    QCOMPARE(list.names(), (QStringList{"B", "a", "c"}));
    QCOMPARE(list.byName("a").value().toLongLong(), 7LL);
    QVERIFY(!list.byName("c").isBound());
    try {
        list.byName("missing");
        // QFAIL returns from the test, so the test passes only if byName throws, with a message
        // that names the missing parameter.
        QFAIL("expected an error");
    } catch (const db::DatabaseError &e) {
        QVERIFY(e.message().contains("missing"));
    }
}

QTEST_GUILESS_MAIN(TestSqlParameters)
#include "test_sql_parameters.moc"
