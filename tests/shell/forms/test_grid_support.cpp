/*
 * Checks three helpers behind grids: number masks, the text of a value by field type, and the
 * rewriting of a query's ORDER BY. Qt Test calls a slot ending in _data first to build a table,
 * then runs the slot of the same base name once per row. The two are tied only by column name and
 * type, so a column renamed or retyped in one has to change in the other. The cases need no
 * database; the SQL is handled purely as a list of lines.
 */
#include "shell/forms/DisplayFormat.h"
#include "shell/forms/OrderByClause.h"

#include <QTest>

using shell::formatNumber;
using shell::formatValue;

class TestGridSupport : public QObject {
    Q_OBJECT
private slots:
    void numberMasks_data();
    void numberMasks();
    void valuesByType_data();
    void valuesByType();
    void orderByClause_data();
    void orderByClause();
};

void TestGridSupport::numberMasks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The comma and point in the mask mark positions and the locale supplies the characters. One
    // decimal position turns 1234567.89 into 1234567.9, written 1.234.567,9 for Brazil and
    // 1,234,567.9 on the next row.
    QTest::newRow("weight, Brazil") << 1234567.89 << "##,###,##0.0" << br << "1.234.567,9";
    QTest::newRow("weight, US") << 1234567.89 << "##,###,##0.0" << us << "1,234,567.9";
    QTest::newRow("small weight keeps one decimal") << 0.04 << "##,###,##0.0" << br << "0,0";
    // The sign has to be decided after rounding: -0.04 at one decimal is 0.0, and a sign taken
    // from the input would print -0,0.
    QTest::newRow("negative rounding to zero has no sign") << -0.04 << "##,###,##0.0" << br << "0,0";
    // 251.25 lies exactly on the half, so this row fixes the direction of ties: away from zero, to
    // -251,3.
    QTest::newRow("negative weight") << -251.25 << "##,###,##0.0" << br << "-251,3";
    // Text in front of the digits is copied as it is. A comma turns grouping on even right before
    // the only digit position, and digits beyond the mask's positions are still printed.
    QTest::newRow("footer count") << 1234.0 << "Total:,0" << br << "Total:1.234";
    QTest::newRow("footer count, few rows") << 3.0 << "Total:,0" << br << "Total:3";
    QTest::newRow("optional decimals dropped") << 12.5 << "0.##" << br << "12,5";
    // With no optional decimal left to print, the decimal separator goes too: 12 and not "12,".
    QTest::newRow("optional decimals all zero") << 12.0 << "0.##" << br << "12";
    QTest::newRow("no grouping without comma") << 1234567.0 << "0.00" << us << "1234567.00";
    // The C locale leaves out group separators by default, so a formatter that relied on the
    // locale's own options would give 1234.5 here.
    QTest::newRow("C locale still groups when asked") << 1234.5 << "#,##0.0" << QLocale::c() << "1,234.5";
}

void TestGridSupport::numberMasks()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, mask, locale), expected);
}

void TestGridSupport::valuesByType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    // The enum travels through the table as int, and valuesByType() casts it back, so both ends
    // must keep the same conversion.
    const auto t = [](db::FieldType f) { return int(f); };
    QTest::newRow("date") << QVariant(QDate(2026, 3, 7)) << t(db::FieldType::Date) << QString() << "07/03/2026";
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9))) << t(db::FieldType::DateTime)
                               << QString() << "07/03/2026 08:05:09";
    // A time of exactly 00:00 is left out, so a date-time column that holds plain days reads as
    // dates.
    QTest::newRow("date-time at midnight") << QVariant(QDateTime(QDate(2026, 3, 7), QTime(0, 0)))
                                           << t(db::FieldType::DateTime) << QString() << "07/03/2026";
    // Null is tested before the mask is applied; otherwise the mask 0.0 would turn a missing
    // weight into 0,0.
    QTest::newRow("null") << QVariant() << t(db::FieldType::Float) << "0.0" << QString();
    QTest::newRow("float with mask") << QVariant(251.26) << t(db::FieldType::Float) << "##,###,##0.0" << "251,3";
    QTest::newRow("float without mask") << QVariant(251.26) << t(db::FieldType::Float) << QString() << "251,26";
    QTest::newRow("integer") << QVariant(qlonglong(12345)) << t(db::FieldType::Integer) << QString() << "12345";
    // Strings are not trimmed: the blank on either side of A1 survives.
    QTest::newRow("text stays") << QVariant(QStringLiteral(" A1 ")) << t(db::FieldType::String) << QString() << " A1 ";
}

void TestGridSupport::valuesByType()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, db::FieldType(type), mask, QLocale(QLocale::Portuguese, QLocale::Brazil)), expected);
}

void TestGridSupport::orderByClause_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("after");

    const QString where = QStringLiteral("/* Clausula WHERE */");
    const QString marker = QStringLiteral("/* Clausula ORDER BY */");
    // Without a usable marker, both marker lines are appended before the ORDER BY, which leaves
    // the query ready for the next change of order.
    QTest::newRow("no marker: WHERE marker added")
        << QStringList{"SELECT *", "FROM T"} << "NOME"
        << QStringList{"SELECT *", "FROM T", where, marker, "ORDER BY \"NOME\""};
    // What follows the marker is replaced, so sorting again does not pile up ORDER BY lines. The
    // WHERE marker above it stays and is not added twice.
    QTest::newRow("marker replaced with what follows")
        << QStringList{"SELECT *", "FROM T", where, marker, "ORDER BY \"NOME\""} << "ID"
        << QStringList{"SELECT *", "FROM T", where, marker, "ORDER BY \"ID\""};
    // Only the text after the last marker goes, and all of it: both "ORDER BY X" and "DESC"
    // disappear, while the earlier marker is kept as ordinary text.
    QTest::newRow("last marker counts")
        << QStringList{"SELECT *", marker, "FROM T", marker, "ORDER BY X", "DESC"} << "ID"
        << QStringList{"SELECT *", marker, "FROM T", marker, "ORDER BY \"ID\""};
    QTest::newRow("marker inside a longer line")
        << QStringList{"SELECT *", "FROM T  " + marker + " ORDER BY 1"} << "ID"
        << QStringList{"SELECT *", marker, "ORDER BY \"ID\""};
    // A marker on the first line is treated as absent, because replacing from there would remove
    // the SELECT itself. The list therefore grows just as in the first row.
    QTest::newRow("marker on the first line does not count")
        << QStringList{marker + " SELECT *", "FROM T"} << "ID"
        << QStringList{marker + " SELECT *", "FROM T", where, marker, "ORDER BY \"ID\""};
    // The field name is written as a quoted identifier, where an inner quote is doubled: Peso "Kg"
    // becomes "Peso ""Kg""".
    QTest::newRow("inner quotes doubled")
        << QStringList{"SELECT *", "FROM T"} << "Peso \"Kg\""
        << QStringList{"SELECT *", "FROM T", where, marker, "ORDER BY \"Peso \"\"Kg\"\"\""};
}

void TestGridSupport::orderByClause()
{
    QFETCH(QStringList, before);
    QFETCH(QString, field);
    QFETCH(QStringList, after);
    // The list is rewritten in place, so from here on "before" holds the result. QFETCH made a
    // local copy, which leaves the table row untouched.
    shell::setOrderByField(before, field);
    QCOMPARE(before, after);
}

QTEST_MAIN(TestGridSupport)
#include "test_grid_support.moc"
