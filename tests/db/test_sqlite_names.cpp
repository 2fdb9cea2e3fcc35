// Schema-qualified names on SQLite: the suite's schemas are tables of one file.
#include "db/SqliteDialect.h"

#include <QTest>
#include <QVariant>

// Covers two conversions of the SQLite dialect: schema.table in a statement becomes one quoted
// table name, and a text read back becomes a date when its shape and its calendar value allow it.
class TestSqliteNames : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test. The schemas are registered through a static
    // function, so dialect objects created later know them. They are given in upper case while
    // most rows write them in lower case, so the lookup must ignore case.
    void initTestCase() { db::SqliteDialect::addSchemas({QStringLiteral("VELKO"), QStringLiteral("VELKO_PEC")}); }
    void mapsOnlyNamesInStatementText_data();
    void mapsOnlyNamesInStatementText();
    void readsOnlyExactDateShapes_data();
    void readsOnlyExactDateShapes();
};

void TestSqliteNames::mapsOnlyNamesInStatementText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("table") << "SELECT * FROM velko_pec.registro_abate r WHERE r.id = ?"
                           << "SELECT * FROM \"velko_pec.registro_abate\" r WHERE r.id = ?";
    QTest::newRow("case kept") << "UPDATE VELKO_PEC.Registro_Abate SET x = 1" << "UPDATE \"VELKO_PEC.Registro_Abate\" SET x = 1";
    // In a three-part name the quotes close after the table: velko.dual_x is one name and .col
    // stays outside it as the column.
    QTest::newRow("column of a qualified table") << "SELECT velko.dual_x.col FROM velko.dual_x"
                                                 << "SELECT \"velko.dual_x\".col FROM \"velko.dual_x\"";
    QTest::newRow("join of two schemas") << "SELECT 1 FROM velko.a JOIN velko_pec.b ON velko.a.id=velko_pec.b.id"
                                         << "SELECT 1 FROM \"velko.a\" JOIN \"velko_pec.b\" ON \"velko.a\".id=\"velko_pec.b\".id";
    QTest::newRow("string") << "SELECT 'velko_pec.registro_abate' FROM velko.t"
                            << "SELECT 'velko_pec.registro_abate' FROM \"velko.t\"";
    // After the doubled quote the scan is still in the literal, so velko.t there is kept, while
    // the same name after the closing quote is mapped.
    QTest::newRow("doubled quote in string") << "SELECT 'it''s velko.t', velko.t.c FROM velko.t"
                                             << "SELECT 'it''s velko.t', \"velko.t\".c FROM \"velko.t\"";
    QTest::newRow("quoted name") << "SELECT \"velko.t\", \"x\"\"velko.y\" FROM velko.t"
                                 << "SELECT \"velko.t\", \"x\"\"velko.y\" FROM \"velko.t\"";
    QTest::newRow("line comment") << "SELECT 1 -- velko.t\nFROM velko.t" << "SELECT 1 -- velko.t\nFROM \"velko.t\"";
    QTest::newRow("block comment") << "/* PRG# 7184 velko.t */ DELETE FROM velko.t"
                                   << "/* PRG# 7184 velko.t */ DELETE FROM \"velko.t\"";
    // main was not registered, and in x.velko the schema name stands after the dot, so the text
    // comes back unchanged.
    QTest::newRow("unknown schema and alias") << "SELECT r.id, main.dual.dummy FROM main.dual, x.velko r"
                                              << "SELECT r.id, main.dual.dummy FROM main.dual, x.velko r";
    QTest::newRow("schema name as last part") << "SELECT t.velko.x FROM t" << "SELECT t.velko.x FROM t";
    // The dots in 1.5 and 2.0 belong to numbers and must not be read as name separators.
    QTest::newRow("number") << "SELECT 1.5, velko.t.v*2.0 FROM velko.t" << "SELECT 1.5, \"velko.t\".v*2.0 FROM \"velko.t\"";
    // A schema must match a whole identifier: velkox and xvelko merely contain one.
    QTest::newRow("longer name") << "SELECT 1 FROM velkox.t, xvelko.t" << "SELECT 1 FROM velkox.t, xvelko.t";
    QTest::newRow("unterminated string") << "SELECT 'velko.t" << "SELECT 'velko.t";
}

void TestSqliteNames::mapsOnlyNamesInStatementText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const db::SqliteDialect dialect;
    QCOMPARE(dialect.mapStatementText(text), expected);
    // Again, from the cache.
    QCOMPARE(dialect.mapStatementText(text), expected);
    // The static function has to give the same result as the member function for the same text.
    QCOMPARE(db::SqliteDialect::mapNames(text), expected);
}

// Dates come back from the file as texts: only the exact shapes this layer
// writes, with real calendar values, become dates; anything else stays text.
void TestSqliteNames::readsOnlyExactDateShapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("declared");
    QTest::addColumn<QVariant>("expected");
    // The enum values travel through the table as int, to fit the declared column, and are cast
    // back in the test.
    const int unknown = int(db::FieldType::Unknown), date = int(db::FieldType::Date), dateTime = int(db::FieldType::DateTime);
    QTest::newRow("date") << "2024-03-07" << date << QVariant(QDate(2024, 3, 7));
    // The declared type decides between QDate and QDateTime here: a text without a time becomes
    // midnight of that day.
    QTest::newRow("date as date-time") << "2024-03-07" << dateTime << QVariant(QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    QTest::newRow("date-time") << "2024-03-07 14:05:09" << dateTime << QVariant(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
    // With an unknown declared type, the shape of the text alone decides which kind of date it
    // becomes.
    QTest::newRow("expression") << "2024-12-31 23:59:59" << unknown << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    QTest::newRow("leap day") << "2024-02-29" << unknown << QVariant(QDate(2024, 2, 29));
    // 2023 is not a leap year, so the shape fits but the day does not exist, and the text is
    // returned as it was.
    QTest::newRow("no such day") << "2023-02-29" << unknown << QVariant(QStringLiteral("2023-02-29"));
    QTest::newRow("month 13") << "2024-13-07 10:00:00" << unknown << QVariant(QStringLiteral("2024-13-07 10:00:00"));
    // Hours end at 23, so even a column declared as date-time gives back the text.
    QTest::newRow("hour 24") << "2024-03-07 24:00:00" << dateTime << QVariant(QStringLiteral("2024-03-07 24:00:00"));
    QTest::newRow("letter") << "2024-03-0x" << unknown << QVariant(QStringLiteral("2024-03-0x"));
    QTest::newRow("sign") << "2024-03-07 1-:00:00" << unknown << QVariant(QStringLiteral("2024-03-07 1-:00:00"));
    QTest::newRow("other separator") << "2024/03/07" << unknown << QVariant(QStringLiteral("2024/03/07"));
    QTest::newRow("T separator") << "2024-03-07T10:00:00" << unknown << QVariant(QStringLiteral("2024-03-07T10:00:00"));
    // Eleven characters with dashes where a date has them: a value that merely resembles a date
    // must stay text.
    QTest::newRow("badge") << "1007-77-000" << unknown << QVariant(QStringLiteral("1007-77-000"));
}

void TestSqliteNames::readsOnlyExactDateShapes()
{
    QFETCH(QString, text);
    QFETCH(int, declared);
    QFETCH(QVariant, expected);
    const QVariant got = db::SqliteDialect().fromDriver(QVariant(text), db::FieldType(declared));
    // The type is checked apart from the value, so a QDate returned where a QDateTime at midnight
    // is expected fails here.
    QCOMPARE(got.metaType(), expected.metaType());
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestSqliteNames)
#include "test_sqlite_names.moc"
