/*
 * Checks number texts in two forms: through a mask with FormatFloat, and without one through
 * FloatToStr, which keeps at most fifteen significant digits. The locale is an argument in both,
 * so results do not depend on the machine's settings. Portuguese and C rows are mixed to show that
 * only the separators change, never the digits.
 */
#include "shell/FormatoNumero.h"

#include <QTest>

class TestFormatoNumero : public QObject {
    Q_OBJECT
private slots:
    void mascara_data();
    void mascara();
    void semMascara_data();
    void semMascara();
};

namespace {
const QLocale kPortugues(QLocale::Portuguese, QLocale::Brazil);
const QLocale kC(QLocale::C);
} // namespace

void TestFormatoNumero::mascara_data()
{
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("texto");

    // A 0 position prints even without a digit to fill it, so 123 is padded to the eight positions
    // of the mask.
    QTest::newRow("box number") << "00000000" << 123.0 << kC << "00000123";
    // The mask sets a minimum width, not a limit: the ninth digit is printed and not cut off.
    QTest::newRow("box number wider than the mask") << "00000000" << 123456789.0 << kC << "123456789";
    QTest::newRow("factory code") << "000" << 7.0 << kC << "007";
    // The three 0 decimals are always filled, and the text after the digits, blank included, is
    // copied.
    QTest::newRow("weight with unit") << "0.000 Kg" << 12.5 << kPortugues << "12,500 Kg";
    QTest::newRow("weight rounded half away from zero") << "0.000 Kg" << 1.0005 << kC << "1.001 Kg";
    // A # position without a digit prints nothing, so 1234.5 gets no leading blanks or zeros; the
    // single 0 before the point keeps the zero of 0.25 in the next row.
    QTest::newRow("balance") << "#####0.00" << 1234.5 << kPortugues << "1234,50";
    QTest::newRow("balance below one") << "#####0.00" << 0.25 << kC << "0.25";
    QTest::newRow("grouped") << "#,##0.000" << 1234567.5 << kPortugues << "1.234.567,500";
    QTest::newRow("grouped small") << "#,##0.000" << 12.0 << kC << "12.000";
    // The separators follow the digits and the sign stands outside the groups. The C locale has to
    // group here because the mask asks for it.
    QTest::newRow("negative") << "#,##0.000" << -1500.25 << kC << "-1,500.250";
    QTest::newRow("optional decimals") << "0.##" << 2.5 << kC << "2.5";
    QTest::newRow("optional decimals whole") << "0.##" << 2.0 << kC << "2";
    QTest::newRow("two digits") << "00" << 3.0 << kC << "03";
    QTest::newRow("prefix") << "Total: 0" << 4.4 << kC << "Total: 4";
}

void TestFormatoNumero::mascara()
{
    QFETCH(QString, mascara);
    QFETCH(double, valor);
    QFETCH(QLocale, local);
    QFETCH(QString, texto);
    QCOMPARE(shell::FormatFloat(mascara, valor, local), texto);
}

void TestFormatoNumero::semMascara_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("texto");
    QTest::newRow("whole") << 10.0 << kPortugues << "10";
    QTest::newRow("fraction") << 0.25 << kPortugues << "0,25";
    QTest::newRow("fraction C") << 1234.5 << kC << "1234.5";
    QTest::newRow("negative") << -3.0 << kC << "-3";
    // Exponents are written without a plus sign, and with at least two digits, as 1E-05 in the
    // next row shows.
    QTest::newRow("large") << 1.5e20 << kC << "1.5E20";
    QTest::newRow("small") << 1e-5 << kC << "1E-05";
    // Fifteen significant digits, rounded from the decimal text half away
    // from zero (the binary value lies just below the half: 29277.00900931384999...).
    QTest::newRow("15 digits rounded half up") << 29277.00900931385 << kPortugues << "29277,0090093139";
    // Leading zeros do not count as significant. The sixteen digits 4588189546311525 are cut to
    // fifteen, and the final 5 lifts the last digit from 2 to 3.
    QTest::newRow("15 digits rounded half up below one") << 0.004588189546311525 << kC << "0.00458818954631153";
    QTest::newRow("15 digits rounded half away from zero") << -0.02071212801033185 << kC << "-0.0207121280103319";
    // The choice of notation has to follow rounding: fifteen digits of 999999999999999.5 carry to
    // a one with fifteen zeros, which is then written as 1E15.
    QTest::newRow("15 digits carried to the next power") << 999999999999999.5 << kC << "1E15";
}

void TestFormatoNumero::semMascara()
{
    QFETCH(double, valor);
    QFETCH(QLocale, local);
    QFETCH(QString, texto);
    QCOMPARE(shell::FloatToStr(valor, local), texto);
}

QTEST_APPLESS_MAIN(TestFormatoNumero)
#include "test_formato_numero.moc"
