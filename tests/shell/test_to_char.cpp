// The server's TO_CHAR texts for the format models of the suite's layouts.
#include "shell/DecimalRounding.h"
#include "shell/ToCharFormat.h"

#include <QTest>
#include <limits>

// Each kind of model has its own table, and the refused ones share a third. No locale is passed
// anywhere: the comma for D and the point for G are fixed.
class TestToChar : public QObject {
    Q_OBJECT
private slots:
    void numero_data();
    void numero();
    void data_data();
    void data();
    void modelosRecusados_data();
    void modelosRecusados();
};

void TestToChar::numero_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("texto");

    // One position per element and one for the sign, blanks on the left.
    QTest::newRow("9990D00") << 12.5 << "9990D00" << "   12,50";
    // FM removes the blanks in front and the place kept for the sign. Without it, the row above
    // fills eight characters: seven elements and the sign.
    QTest::newRow("FM9990D00") << 12.5 << "FM9990D00" << "12,50";
    // The minus stands next to the first digit and not at the left edge, and the total width of
    // eight does not change.
    QTest::newRow("negative") << -12.5 << "9990D00" << "  -12,50";
    QTest::newRow("FM negative") << -12.5 << "fm9990d00" << "-12,50";
    // The module's rounding: binary rounding would give 2,67 and -2,67.
    QTest::newRow("2.675") << 2.675 << "FM990D00" << "2,68";
    QTest::newRow("-2.675") << -2.675 << "FM990D00" << "-2,68";
    // The mask still has room for the digit gained by the carry, so this is not an overflow.
    QTest::newRow("carries into a new digit") << 9.995 << "FM990D00" << "10,00";
    QTest::newRow("rounds to zero without a sign") << -0.004 << "FM990D00" << "0,00";
    QTest::newRow("integer mask rounds half away") << 2.5 << "FM999" << "3";
    // G prints a point and D a comma; "." and "," print themselves.
    QTest::newRow("G and D") << 1234567.891 << "FM9G999G990D00" << "1.234.567,89";
    // Eight elements and the sign make nine characters; the only blank is the place of the missing
    // minus.
    QTest::newRow("comma and point") << 1234.5 << "9,999.99" << " 1,234.50";
    // With no digit to its left the separator becomes a blank as well, which keeps the six
    // characters: four blanks and 12.
    QTest::newRow("separator without digits on its left") << 12.0 << "9G990" << "    12";
    // 9 leaves leading zeros blank; 0 forces them from its position on.
    QTest::newRow("leading zeros") << 5.0 << "0999" << " 0005";
    // The first 9 is left blank, and from the 0 on every position is filled, giving 005 after two
    // blanks.
    QTest::newRow("zero from the middle") << 5.0 << "9099" << "  005";
    // Without decimals the last 9 prints the zero, or the field would be empty. With decimals, as
    // in the next row, the integer part stays blank.
    QTest::newRow("zero prints its integer zero") << 0.0 << "999" << "   0";
    QTest::newRow("zero with decimals has no integer digit") << 0.0 << "99D99" << "   ,00";
    QTest::newRow("fraction with 9s") << 0.75 << "999.99" << "    .75";
    QTest::newRow("fraction with a 0") << 0.5 << "FM990D00" << "0,50";
    // FM drops the zeros 9 elements leave at the end, never all the digits.
    QTest::newRow("FM trailing 9s") << 12.5 << "FM999D99" << "12,5";
    // Three unused decimals are dropped but the point remains, because it is an element of its
    // own.
    QTest::newRow("FM whole with decimals") << 10.0 << "FM99999.999" << "10.";
    QTest::newRow("FM fraction") << 0.1 << "FM99999.999" << ".1";
    // Nothing would be left but the point, so one zero is put back in front of it.
    QTest::newRow("FM zero") << 0.0 << "FM99999.999" << "0.";
    // The last 0 of the decimals stands in third place and forces every digit up to there,
    // including the one under the 9: 12,500.
    QTest::newRow("FM keeps zeros of 0 elements") << 12.5 << "FM990D090" << "12,500";
    // Too wide for the mask: # in every position.
    QTest::newRow("overflow") << 12345.0 << "999" << "####";
    // The width is that of the mask without FM: four elements and the sign make five marks.
    QTest::newRow("FM overflow") << 99999.09 << "FM9.09" << "#####";
    // Sign elements.
    QTest::newRow("S first") << 12.5 << "S990D00" << " +12,50";
    // S marks the place of the sign and takes over its position, so seven elements give seven
    // characters. For positive values it prints a plus, as the row above shows.
    QTest::newRow("S last negative") << -12.5 << "990D00S" << " 12,50-";
    QTest::newRow("MI negative") << -12.5 << "990D00MI" << " 12,50-";
    // MI prints only a minus; a positive value leaves a blank in its place, which FM removes in
    // the next row.
    QTest::newRow("MI positive") << 12.5 << "990D00MI" << " 12,50 ";
    QTest::newRow("FM MI positive") << 12.5 << "FM990D00MI" << "12,50";
}

void TestToChar::numero()
{
    QFETCH(double, valor);
    QFETCH(QString, mascara);
    QFETCH(QString, texto);
    QCOMPARE(shell::toCharNumber(valor, mascara), texto);
}

void TestToChar::data_data()
{
    QTest::addColumn<QDateTime>("valor");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("texto");
    // One-digit day, hour, minute and second show the padding, and the later two values cover an
    // afternoon hour and the hour after midnight.
    const QDateTime manha(QDate(2026, 12, 5), QTime(7, 4, 9));
    const QDateTime noite(QDate(2026, 1, 31), QTime(19, 0, 0));
    const QDateTime meiaNoite(QDate(2026, 3, 1), QTime(0, 30, 0));

    QTest::newRow("dd/mm/yyyy") << manha << "dd/mm/yyyy" << "05/12/2026";
    QTest::newRow("hh24:mi") << manha << "hh24:mi" << "07:04";
    QTest::newRow("date and time") << manha << "DD/MM/YY HH24:MI:SS" << "05/12/26 07:04:09";
    QTest::newRow("FM drops leading zeros") << manha << "FMDD/MM/YYYY" << "5/12/2026";
    // A second FM switches the effect off again and prints nothing itself.
    QTest::newRow("FM toggles") << manha << "FMDD/FMMM" << "5/12";
    QTest::newRow("12-hour clock") << noite << "HH12:MI PM" << "07:00 PM";
    // On the 12-hour clock 00:30 is 12:30, and the marker keeps the dots of the mask.
    QTest::newRow("hour 0 is 12") << meiaNoite << "HH:MI a.m." << "12:30 a.m.";
    // The marker follows the letter case of the mask, although the other elements are recognised
    // in either case.
    QTest::newRow("AM written lower case") << manha << "hh am" << "07 am";
    // Quoted text is copied without its quotes. 5 December 2026 is day 339, and YYY keeps the last
    // three digits of the year.
    QTest::newRow("quoted text") << manha << "\"Lote\" DDD-YYY" << "Lote 339-026";
    QTest::newRow("quarter, RR and RRRR") << manha << "Q RR RRRR Y" << "4 26 2026 6";
    // 7 hours are 25200 seconds, and 4 minutes and 9 seconds add 249.
    QTest::newRow("seconds past midnight") << manha << "SSSSS" << "25449";
    QTest::newRow("punctuation") << noite << "YYYY.MM.DD;HH24,MI" << "2026.01.31;19,00";
}

void TestToChar::data()
{
    QFETCH(QDateTime, valor);
    QFETCH(QString, mascara);
    QFETCH(QString, texto);
    QCOMPARE(shell::toCharDateTime(valor, mascara), texto);
}

void TestToChar::modelosRecusados_data()
{
    QTest::addColumn<bool>("numero");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("mensagem");
    // The two texts carry the server's own error numbers and are compared in full, so a number
    // mask must not report the date error or the other way round.
    const QString numero = QStringLiteral("ORA-01481: modelo de formato de número inválido");
    const QString data = QStringLiteral("ORA-01821: formato de data não reconhecido");
    QTest::newRow("number: unknown element") << true << "99X9" << numero;
    QTest::newRow("number: two decimal markers") << true << "9D9D9" << numero;
    QTest::newRow("number: group after the decimals") << true << "9D9G9" << numero;
    // A decimal marker alone is not enough: a number mask needs at least one digit element.
    QTest::newRow("number: no digits") << true << "FMD" << numero;
    // Month and day names are refused outright and not passed through as text.
    QTest::newRow("date: month name") << false << "DD MON YYYY" << data;
    QTest::newRow("date: day name") << false << "DY" << data;
    QTest::newRow("date: open quote") << false << "DD \"de" << data;
    QTest::newRow("date: unknown letter") << false << "DD/KK" << data;
}

void TestToChar::modelosRecusados()
{
    QFETCH(bool, numero);
    QFETCH(QString, mascara);
    QFETCH(QString, mensagem);
    try {
        // The value itself is a plain valid one in both branches, so the mask is the only possible
        // cause of an exception.
        if (numero)
            shell::toCharNumber(1, mascara);
        else
            shell::toCharDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), mascara);
        QFAIL("the model was taken");
    } catch (const shell::FormatModelError &e) {
        QCOMPARE(e.message(), mensagem);
    }
    // Infinity has no decimal text whatever the mask.
    if (numero)
        QVERIFY_THROWS_EXCEPTION(shell::NonFiniteValueError,
                                 shell::toCharNumber(std::numeric_limits<double>::infinity(), QStringLiteral("999")));
}

QTEST_APPLESS_MAIN(TestToChar)
#include "test_to_char.moc"
