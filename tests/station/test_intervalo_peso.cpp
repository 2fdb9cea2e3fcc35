// The scale interval, the weight corrections and the weight masks, computed by
// the program; the interval against the suite's own statement on both engines.
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "shell/DecimalRounding.h"
#include "station/CorrecaoPeso.h"
#include "station/FormatoPeso.h"
#include "station/IntervaloPeso.h"

#include <QLocale>
#include <QTest>

using station::AplicaIntervaloPeso;
using station::AplicaIntervaloPesoPorTexto;
using station::CorrigePeso;
using station::FatoresPesagem;
using station::FormataPeso;

namespace {

// The interval statement of the suite, as its server runs it (decode as a
// case, no dual); the weight and the interval go in as decimal text.
QString comandoIntervalo(int intervalo)
{
    const QString peso = QStringLiteral("CAST(:peso AS NUMERIC)");
    const QString decimais = QStringLiteral("CAST(:decimais AS INTEGER)");
    const QString fator = QStringLiteral("CAST(:fator_intervalo AS NUMERIC)");
    const QString arredondado = QStringLiteral("round(%1,%2)").arg(peso, decimais);
    const QString senao = intervalo == 5
                              ? QStringLiteral("case %1 when 1 then round(%2) else round(%2, (%1 - 1)) end").arg(decimais, peso)
                              : QStringLiteral("%1 + mod(%1,%2)").arg(arredondado, fator);
    return QStringLiteral("select case when mod(%1,%2) = 0 then %1 else %3 end peso").arg(arredondado, fator, senao);
}

// The shortest decimal text of a double.
QString texto(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

double pelaBase(double peso, int decimais, int intervalo)
{
    db::Query q;
    q.setSql(comandoIntervalo(intervalo));
    q.paramByName(QStringLiteral("peso")).setString(texto(peso));
    q.paramByName(QStringLiteral("decimais")).setInteger(decimais);
    double fator = intervalo;
    for (int i = 0; i < decimais; ++i)
        fator /= 10;
    q.paramByName(QStringLiteral("fator_intervalo")).setString(texto(fator));
    q.open();
    // SQLite adds the remainder in binary (99.95 + 0.01 = 99.96000000000001);
    // a sum of numbers of `decimais` places has that many, so the statement's
    // decimal result is its value at `decimais` places on either engine.
    return shell::roundedDecimal(q.fieldByName(QStringLiteral("peso")).asFloat(), decimais);
}

struct Caso {
    double peso;
    int decimais;
    int intervalo;
};

// Weights as the scale gives them and as the corrections leave them, on each
// side of the halves, for each interval that rounds.
QList<Caso> casos()
{
    QList<Caso> lista;
    const double pesos[] = {123.46, 123.26, 123.3, 123.4, 123.45, 123.449, 123.25, 123.75, 99.95, 999.95, 1000.05,
                            0.05, 2.675, 245.5, 121.4, 117.23, 197.0, 1234.5678, 0.0049, 59.99, 5.0};
    for (double p : pesos)
        for (int i : {1, 2, 5})
            for (int d : {0, 1, 2, 3})
                if (i != 5 || d >= 1)
                    lista << Caso{p, d, i};
    return lista;
}

} // namespace

class TestIntervaloPeso : public QObject {
    Q_OBJECT
private slots:
    void exemplos_data();
    void exemplos();
    void semIntervalo_data();
    void semIntervalo();
    void porUnidadesComoPorTexto();
    void comoABase_data() { testing_support::engineTable(); }
    void comoABase();
    void correcao_data();
    void correcao();
    void mascaras_data();
    void mascaras();
};

void TestIntervaloPeso::exemplos_data()
{
    QTest::addColumn<double>("peso");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<int>("intervalo");
    QTest::addColumn<double>("esperado");
    QTest::newRow("5: rounds onto a 5") << 123.46 << 1 << 5 << 123.5;
    QTest::newRow("5: whole units with 1 decimal") << 123.26 << 1 << 5 << 123.0;
    QTest::newRow("5: one decimal fewer") << 123.237 << 2 << 5 << 123.2;
    QTest::newRow("2: odd raised") << 123.3 << 1 << 2 << 123.4;
    QTest::newRow("2: even kept") << 123.4 << 1 << 2 << 123.4;
    QTest::newRow("2: carry") << 9.9 << 1 << 2 << 10.0;
    QTest::newRow("2: whole units") << 245.0 << 0 << 2 << 246.0;
    QTest::newRow("1: rounded half away from zero") << 2.675 << 2 << 1 << 2.68;
    QTest::newRow("1: thousands") << 1234.56 << 1 << 1 << 1234.6;
    QTest::newRow("2: negative away from zero") << -123.3 << 1 << 2 << -123.4;
}

void TestIntervaloPeso::exemplos()
{
    QFETCH(double, peso);
    QFETCH(int, decimais);
    QFETCH(int, intervalo);
    QFETCH(double, esperado);
    QCOMPARE(AplicaIntervaloPeso(decimais, intervalo, peso), esperado);
}

void TestIntervaloPeso::semIntervalo_data()
{
    QTest::addColumn<int>("decimais");
    QTest::addColumn<int>("intervalo");
    QTest::newRow("no interval") << 1 << 0;
    QTest::newRow("interval 3") << 1 << 3;
    QTest::newRow("interval 10") << 1 << 10;
    QTest::newRow("5 without decimals") << 0 << 5;
    QTest::newRow("5 with 4 decimals") << 4 << 5;
    QTest::newRow("negative decimals") << -1 << 1;
}

// Any other combination leaves the weight exactly as it came.
void TestIntervaloPeso::semIntervalo()
{
    QFETCH(int, decimais);
    QFETCH(int, intervalo);
    for (double p : {123.456789, 0.1 + 0.2, 1000.05})
        QCOMPARE(AplicaIntervaloPeso(decimais, intervalo, p), p);
}

// Weights as the scale sends them (whole units over 10^d) and as the
// corrections leave them: the whole-number decision gives what writing the
// weight out with the rounding routine gives.
void TestIntervaloPeso::porUnidadesComoPorTexto()
{
    int diferentes = 0;
    for (int d = 0; d <= 3; ++d) {
        double escala = 1;
        for (int k = 0; k < d; ++k)
            escala *= 10;
        for (int i : {1, 2, 5}) {
            for (qint64 n = -2003; n < 2000000; n += 37) {
                const double w = double(n) / escala;
                for (double p : {w, w - 2, w * 0.95, w + 0.3, w - 10 * 0.5 / 100 * w}) {
                    if (AplicaIntervaloPeso(d, i, p) != AplicaIntervaloPesoPorTexto(d, i, p) && ++diferentes < 10)
                        qWarning("%s d=%d i=%d", qPrintable(texto(p)), d, i);
                }
            }
        }
    }
    QCOMPARE(diferentes, 0);
}

// Every case gives what the suite's statement gives on the engine.
void TestIntervaloPeso::comoABase()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine);
    int diferentes = 0;
    for (const Caso &c : casos()) {
        const double programa = AplicaIntervaloPeso(c.decimais, c.intervalo, c.peso);
        const double base = pelaBase(c.peso, c.decimais, c.intervalo);
        if (programa != base) {
            ++diferentes;
            qWarning("%s d=%d i=%d: program %s, statement %s", qPrintable(texto(c.peso)), c.decimais, c.intervalo,
                     qPrintable(texto(programa)), qPrintable(texto(base)));
        }
    }
    QCOMPARE(diferentes, 0);
}

void TestIntervaloPeso::correcao_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("fator");
    QTest::addColumn<double>("k");
    QTest::addColumn<QString>("sexo");
    QTest::addColumn<double>("bruto");
    QTest::addColumn<double>("corrigido");
    QTest::newRow("K: 6 is not below 5") << "K" << 2 << 0.0 << "M" << 5.0 << 5.0;
    QTest::newRow("K: subtracted") << "K" << 2 << 0.0 << "M" << 123.4 << 121.4;
    QTest::newRow("K: zero untouched") << "K" << 2 << 0.0 << "M" << 0.0 << 0.0;
    QTest::newRow("P: percent of k") << "P" << 10 << 0.5 << "F" << 200.0 << 190.0;
    QTest::newRow("P: a third or more does nothing") << "P" << 34 << 0.5 << "F" << 200.0 << 200.0;
    QTest::newRow("A: male") << "A" << 10 << 0.0 << "M" << 200.0 << 197.0;
    QTest::newRow("A: female") << "A" << 10 << 0.0 << "F" << 200.0 << 196.0;
    QTest::newRow("A: no sex is female") << "A" << 10 << 0.0 << "" << 200.0 << 196.0;
    QTest::newRow("A: a third or more does nothing") << "A" << 40 << 0.0 << "M" << 200.0 << 200.0;
    QTest::newRow("unknown kind") << "X" << 10 << 0.5 << "M" << 200.0 << 200.0;
}

void TestIntervaloPeso::correcao()
{
    QFETCH(QString, tipo);
    QFETCH(int, fator);
    QFETCH(double, k);
    QFETCH(QString, sexo);
    QFETCH(double, bruto);
    QFETCH(double, corrigido);
    const FatoresPesagem f{tipo, fator, k, 1.5, 2.0};
    QCOMPARE(CorrigePeso(bruto, f, sexo), corrigido);
}

void TestIntervaloPeso::mascaras_data()
{
    QTest::addColumn<QString>("localidade");
    QTest::addColumn<double>("peso");
    QTest::addColumn<int>("inteiros");
    QTest::addColumn<QString>("texto");
    QTest::newRow("comma") << "pt_BR" << 123.4 << 4 << "0123,4";
    QTest::newRow("point") << "C" << 123.4 << 4 << "0123.4";
    QTest::newRow("negative tare as net") << "pt_BR" << -1.5 << 4 << "-0001,5";
    QTest::newRow("thousands, no separator") << "pt_BR" << 1234.56 << 4 << "1234,6";
    QTest::newRow("tare") << "C" << 1.5 << 1 << "1.5";
    QTest::newRow("half away from zero") << "C" << 0.25 << 1 << "0.3";
}

void TestIntervaloPeso::mascaras()
{
    QFETCH(QString, localidade);
    QFETCH(double, peso);
    QFETCH(int, inteiros);
    QFETCH(QString, texto);
    const QLocale antes;
    QLocale::setDefault(QLocale(localidade));
    const QString obtido = FormataPeso(peso, inteiros);
    QLocale::setDefault(antes);
    QCOMPARE(obtido, texto);
}

QTEST_GUILESS_MAIN(TestIntervaloPeso)
#include "test_intervalo_peso.moc"
