/*
 * Checks that rounding works on the decimal digits of a number as they are written, with halves
 * going away from zero, instead of on its binary value. Each row goes through both the text
 * function and the numeric one, so the two cannot drift apart. Infinities and NaN have no decimal
 * digits and must raise an exception in both.
 */
#include "shell/DecimalRounding.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestDecimalRounding : public QObject {
    Q_OBJECT
private slots:
    void roundsTheDecimalText_data();
    void roundsTheDecimalText();
    void nonFiniteValuesFail_data();
    void nonFiniteValuesFail();
};

void TestDecimalRounding::roundsTheDecimalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // Binary rounding gives 2.67, 1.00, 0.01, 0.04, -2.67, 9999999.99 and 123456789.12 here.
    QTest::newRow("2.675") << 2.675 << 2 << "2.68";
    // The double nearest to 1.005 lies slightly below it, so arithmetic on the binary value sees
    // less than a half. The written digits end in 5 and round up.
    QTest::newRow("1.005") << 1.005 << 2 << "1.01";
    QTest::newRow("0.015") << 0.015 << 2 << "0.02";
    QTest::newRow("0.045") << 0.045 << 2 << "0.05";
    QTest::newRow("-2.675") << -2.675 << 2 << "-2.68";
    // The carry runs through all the nines and adds an integer digit: seven become eight.
    QTest::newRow("9999999.995 carries into a new digit") << 9999999.995 << 2 << "10000000.00";
    QTest::newRow("0.005") << 0.005 << 2 << "0.01";
    // A number this small is usually written with an exponent, which has to be expanded before
    // digits are cut; here nothing but zeros remains.
    QTest::newRow("1e-7") << 1e-7 << 2 << "0.00";
    QTest::newRow("123456789.125") << 123456789.125 << 2 << "123456789.13";
    QTest::newRow("-0.004 is zero without a sign") << -0.004 << 2 << "0.00";
    QTest::newRow("-0.0") << -0.0 << 2 << "0.00";
    QTest::newRow("just below half") << 2.6749 << 2 << "2.67";
    QTest::newRow("245.5 padded") << 245.5 << 2 << "245.50";
    QTest::newRow("whole") << 3.0 << 2 << "3.00";
    QTest::newRow("no decimals, half up") << 2.5 << 0 << "3";
    QTest::newRow("no decimals, negative half") << -2.5 << 0 << "-3";
    QTest::newRow("three decimals") << 1.0005 << 3 << "1.001";
    // Large values are also written out in full, padded with zeros and without an exponent.
    QTest::newRow("large exponent") << 1.5e20 << 1 << "150000000000000000000.0";
    // Expanded, the value is 0.000000125; the ninth decimal is the 5 that lifts the eighth from 2
    // to 3.
    QTest::newRow("tiny value, many decimals") << 1.25e-7 << 8 << "0.00000013";
}

void TestDecimalRounding::roundsTheDecimalText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(shell::roundedDecimalText(value, decimals), text);
    QCOMPARE(shell::roundedDecimal(value, decimals), text.toDouble());
}

void TestDecimalRounding::nonFiniteValuesFail_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "infinite";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "infinite";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "not a number";
}

void TestDecimalRounding::nonFiniteValuesFail()
{
    QFETCH(double, value);
    QFETCH(QString, message);
    try {
        shell::roundedDecimalText(value, 2);
        // Reached only when nothing was thrown. Another exception type would pass the handler
        // below and also end the test as a failure.
        QFAIL("a non-finite value was written as a decimal");
    } catch (const shell::NonFiniteValueError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
    QVERIFY_THROWS_EXCEPTION(shell::NonFiniteValueError, shell::roundedDecimal(value, 2));
}

QTEST_GUILESS_MAIN(TestDecimalRounding)
#include "test_decimal_rounding.moc"
