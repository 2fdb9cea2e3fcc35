/*
 * Checks how ValorComoTexto picks a text from the type held in a QVariant: nothing for null, a
 * fixed day/month/year layout for dates, the locale's decimal separator for numbers, and strings
 * unchanged. The locale is passed in each row so that dates and numbers can be seen to react to it
 * differently.
 */
#include "shell/FormatoValor.h"

#include <QDateTime>
#include <QTest>

// Values written without a mask, as labels and messages show them.
class TestFormatoValor : public QObject {
    Q_OBJECT
private slots:
    void valor_data();
    void valor();
};

void TestFormatoValor::valor_data()
{
    const QLocale portugues(QLocale::Portuguese, QLocale::Brazil);
    const QLocale c(QLocale::C);
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("texto");
    // This null still carries the type Double, and converting it would give 0. The null test
    // therefore has to come before the choice by type.
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << portugues << "";
    QTest::newRow("invalid") << QVariant() << portugues << "";
    QTest::newRow("date") << QVariant(QDate(2026, 12, 17)) << portugues << "17/12/2026";
    // The date layout stays the same under the C locale, and the 300 milliseconds are dropped.
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 12, 17), QTime(14, 6, 52, 300))) << c << "17/12/2026 14:06:52";
    QTest::newRow("date-time in the morning") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))) << c << "02/01/2026 03:04:05";
    // Midnight counts as "no time given", so the text is the day alone.
    QTest::newRow("date-time at midnight is a day") << QVariant(QDateTime(QDate(2026, 12, 17), QTime(0, 0))) << c << "17/12/2026";
    QTest::newRow("weight, Portuguese") << QVariant(230.3) << portugues << "230,3";
    QTest::newRow("weight, C") << QVariant(230.3) << c << "230.3";
    QTest::newRow("whole weight") << QVariant(252.0) << portugues << "252";
    QTest::newRow("large number, no grouping") << QVariant(1234567.25) << portugues << "1234567,25";
    // The sixteenth digit, a 5, rounds the fifteenth from 8 to 9.
    QTest::newRow("rounded half up at 15 digits") << QVariant(29277.00900931385) << portugues << "29277,0090093139";
    QTest::newRow("integer") << QVariant(qlonglong(1234567)) << portugues << "1234567";
    // This variant holds an int while the row above holds a qlonglong; both must be written as
    // whole numbers.
    QTest::newRow("negative integer") << QVariant(-12) << portugues << "-12";
    // The stored type decides, not the look of the content: a string of digits keeps its point
    // even under a locale that writes a comma.
    QTest::newRow("text stays") << QVariant(QStringLiteral("230.3")) << portugues << "230.3";
    QTest::newRow("text that looks like a date stays") << QVariant(QStringLiteral("2026-12-17")) << portugues << "2026-12-17";
}

void TestFormatoValor::valor()
{
    QFETCH(QVariant, valor);
    QFETCH(QLocale, local);
    QFETCH(QString, texto);
    QCOMPARE(shell::ValorComoTexto(valor, local), texto);
}

QTEST_APPLESS_MAIN(TestFormatoValor)
#include "test_formato_valor.moc"
