// ZPL layouts filled from their statements and sent to a printer device, on
// both database engines.
#include "DispositivoFifo.h"
#include "EtiquetasDb.h"

#include "labels/ErroEtiqueta.h"
#include "labels/TParametrosEtiqueta.h"
#include "shell/U_Global_Library.h"

#include <QTemporaryDir>
#include <QTest>

using namespace labels;
using testing_support::DispositivoFifo;
using testing_support::EtiquetasDb;

namespace {

// The placeholders between << and >> are named after columns of the statement, so this layout
// needs a row with both CRACHA and LADO.
const QString kModelo = QStringLiteral("^XA^FO50,50^A0N,40,40^FD<<CRACHA>>^FS^FO50,100^A0N,30,30^FD<<LADO>>^FS^XZ");
// With CRACHA as '0417' and BANDA as 1 this yields one row, '0417' and 'Banda 1'. The same text
// has to run on both engines, FROM DUAL included.
const QString kSqlCarcaca = QStringLiteral("SELECT :CRACHA AS CRACHA, 'Banda ' || :BANDA AS LADO FROM DUAL");

// Appends to the list without clearing it, so pass a new list for each use: a second BANDA would
// not replace the first. A caller overrides banda to supply a value that does not fit ftInteger,
// as falhas does with "A".
void parametrosCarcaca(TParametrosEtiquetaList &lista, const QVariant &banda = 1)
{
    // The badge goes in as text so that its leading zero survives to the label, which must read
    // 0417.
    lista.Add(QStringLiteral("CRACHA"), ftString, QStringLiteral("0417"));
    lista.Add(QStringLiteral("BANDA"), ftInteger, banda);
}

// Runs f and turns the outcome into a string, so that a test can compare the exact error text with
// one QCOMPARE. Exceptions not derived from std::exception pass through and fail the test by
// themselves.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return textoDoErro(e);
    }
    // A marker instead of an empty string: when an expected error does not come, the failed
    // comparison shows plainly that nothing was thrown.
    return QStringLiteral("<no error>");
}

} // namespace

// Qt Test runs init and cleanup around every test function and, for a data-driven one, around each
// of its rows. Each engine and case therefore starts with an empty device. A slot ending in _data
// supplies the rows of the slot with the same name.
class TestZpl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lista();
    void exemploDaCarcaca_data() { testing_support::engineTable(); }
    void exemploDaCarcaca();
    void umaEtiquetaPorLinha_data();
    void umaEtiquetaPorLinha();
    void resolucao_data() { testing_support::engineTable(); }
    void resolucao();
    void falhas_data() { testing_support::engineTable(); }
    void falhas();
    void marcadores_data() { testing_support::engineTable(); }
    void marcadores();
    void valoresComoAEstacaoEscreve_data();
    void valoresComoAEstacaoEscreve();
    void caracteresDeComando_data();
    void caracteresDeComando();

private:
    // Declared before m_lp, whose path lies inside this directory. Members are destroyed in
    // reverse order, so the device goes first even if cleanup did not run.
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<DispositivoFifo> m_lp;
};

void TestZpl::init()
{
    // valoresComoAEstacaoEscreve changes the default locale and does not put it back. Setting it
    // here keeps that change from reaching the decimal separator expected by a later test.
    QLocale::setDefault(QLocale::c());
    m_pasta = std::make_unique<QTemporaryDir>();
    m_lp = std::make_unique<DispositivoFifo>(m_pasta->filePath(QStringLiteral("lp0")));
}

void TestZpl::cleanup()
{
    // The device is released while the directory holding its path still exists; the order must
    // stay the reverse of init.
    m_lp.reset();
    m_pasta.reset();
}

// Pins the lookup rules the printing tests lean on. Add returns the new entry's index and keeps
// duplicates, GetParam ignores case, and Get takes a zero-based index.
void TestZpl::lista()
{
    TParametrosEtiquetaList lista;
    QCOMPARE(lista.Add(QStringLiteral("Cracha"), ftString, QStringLiteral("1")), 0);
    QCOMPARE(lista.Add(QStringLiteral("CRACHA"), ftString, QStringLiteral("2")), 1);
    // Stored in lower case and looked up below as AÇÃO, which shows that case is ignored for
    // accented letters too, not just for ASCII.
    QCOMPARE(lista.Add(QStringLiteral("ação"), ftInteger, 3), 2);
    QCOMPARE(lista.GetParam(QStringLiteral("cracha"))->valor, QVariant(QStringLiteral("1")));  // the first match
    QCOMPARE(lista.GetParam(QStringLiteral("AÇÃO"))->valor, QVariant(3));
    QVERIFY(!lista.GetParam(QStringLiteral("LOTE")));
    QCOMPARE(lista.Get(1).valor, QVariant(QStringLiteral("2")));
    // Three entries occupy indexes 0 to 2, so 3 is the first one past the end. A bad index throws,
    // whereas an unknown name gives GetParam's null result.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, lista.Get(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, lista.Get(-1));
}

// The plain path from start to end: store a layout, print it by its id, then check both the bytes
// the device received and the stamps left in the database.
void TestZpl::exemploDaCarcaca()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    suite.insereLayout(12, kSqlCarcaca, kModelo);
    suite.defineResolucao(QStringLiteral("1"));

    TParametrosEtiquetaList lista;
    parametrosCarcaca(lista);
    // The arguments are the device path, a fixed statement, a resolution code and the layout id.
    // With the middle two empty, the layout's own statement and the station's code apply.
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    // The filled layout arrives otherwise unchanged, followed by a CR LF pair that is not part of
    // the stored text.
    QCOMPARE(m_lp->recebido(), QByteArray("^XA^FO50,50^A0N,40,40^FD0417^FS^FO50,100^A0N,30,30^FDBanda 1^FS^XZ\r\n"));
    QCOMPARE(suite.carimbos(12), 1);

    // The same column as UTF-16 hexadecimal digits.
    m_lp->limpa();
    suite.insereLayout(13, QStringLiteral("SELECT :LADO AS LADO FROM DUAL"), QStringLiteral("^XA^FD<<UNICODE LADO>>^FS^XZ"));
    TParametrosEtiquetaList unicode;
    // Four digits per UTF-16 unit, low byte first: 4300 is U+0043 (C), 6100 is a, 7200 is r and
    // E700 is U+00E7 (ç). The device then receives the text as UTF-8, not as these units.
    unicode.Add(QStringLiteral("LADO"), ftString, QStringLiteral("430061007200E700"));
    QVERIFY(unicode.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 13));
    QCOMPARE(m_lp->recebido(), QStringLiteral("^XA^FDCarç^FS^XZ\r\n").toUtf8());
}

void TestZpl::umaEtiquetaPorLinha_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<QByteArray>>("esperadas");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // A statement that returns no rows is not an error: the call still returns true, with no
        // label sent and no stamp made.
        QTest::addRow("%s no rows", nome.constData())
            << int(e) << QStringLiteral("SELECT :CRACHA AS CRACHA, 'x' AS LADO FROM DUAL WHERE 1 = 0") << QList<QByteArray>{};
        // UNION ALL promises no row order, so the extra column O fixes it through the outer ORDER
        // BY. O has no placeholder in the layout and does not reach the label.
        QTest::addRow("%s three rows", nome.constData())
            << int(e)
            << QStringLiteral("SELECT CRACHA, LADO FROM (SELECT :CRACHA AS CRACHA, 'A' AS LADO, 1 AS O FROM DUAL UNION ALL "
                              "SELECT '0418', 'B', 2 FROM DUAL UNION ALL SELECT '0419', 'C', 3 FROM DUAL) T ORDER BY O")
            << QList<QByteArray>{"^FD0417-A^XZ", "^FD0418-B^XZ", "^FD0419-C^XZ"};
    }
}

void TestZpl::umaEtiquetaPorLinha()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, sql);
    QFETCH(QList<QByteArray>, esperadas);
    EtiquetasDb suite(dbEngine);
    suite.insereLayout(12, sql, QStringLiteral("^FD<<CRACHA>>-<<LADO>>^XZ"));
    TParametrosEtiquetaList lista;
    // This also supplies BANDA, which neither statement names; a surplus parameter does no harm.
    parametrosCarcaca(lista);
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    QCOMPARE(m_lp->etiquetas(), esperadas);
    // One stamp per label, not per call: 0 for the empty result and 3 for the three rows, all from
    // a single print.
    QCOMPARE(suite.carimbos(12), int(esperadas.size()));
}

void TestZpl::resolucao()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    // The three layouts are passed in the order 203, 300 and 600 dpi, and each prints its own
    // number, so the output tells which one was chosen.
    suite.insereLayout(12, QStringLiteral("SELECT :CRACHA AS CRACHA FROM DUAL"), QStringLiteral("^XA^FD203 <<CRACHA>>^XZ"),
                       QStringLiteral("^XA^FD300 <<CRACHA>>^XZ"), QStringLiteral("^XA^FD600 <<CRACHA>>^XZ"));
    TParametrosEtiquetaList lista;
    parametrosCarcaca(lista);
    // Clears the device first so that the result holds this print alone. Without an argument the
    // resolution is empty, which leaves the choice to the station's row.
    auto imprime = [&](const QString &resolucao = {}) {
        m_lp->limpa();
        if (!lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), resolucao, 12))
            return QByteArray("<false>");
        return m_lp->recebido();
    };
    // A station without its row prints at 203 dpi.
    QCOMPARE(imprime(), QByteArray("^XA^FD203 0417^XZ\r\n"));
    suite.defineResolucao(QStringLiteral("2"));
    QCOMPARE(imprime(), QByteArray("^XA^FD300 0417^XZ\r\n"));
    // The caller's code wins over the station's.
    QCOMPARE(imprime(QStringLiteral("3")), QByteArray("^XA^FD600 0417^XZ\r\n"));
    QCOMPARE(imprime(QStringLiteral("1")), QByteArray("^XA^FD203 0417^XZ\r\n"));
    // Codes are compared as text: any other code, or none, is refused before
    // anything is printed or stamped, as a label that was not printed.
    const QString terminal = RetornaNomeTerminal();
    // Checks two things in one string: the error text, and that nothing reached the device. If
    // bytes did arrive, "<sent>" replaces the message and the comparison fails.
    auto recusa = [&](const QString &resolucao) {
        m_lp->limpa();
        const QString mensagem = mensagemDe([&] { lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), resolucao, 12); });
        return m_lp->recebido().isEmpty() ? mensagem : QStringLiteral("<sent>");
    };
    const QString uso = QStringLiteral(". Use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). Etiqueta não impressa.");
    QCOMPARE(recusa(QStringLiteral("4")), QStringLiteral("Resolução da impressora Zebra \"4\" desconhecida") + uso);
    // The code is not trimmed: " 1" is refused although "1" is valid, and the message quotes it
    // with its blank.
    QCOMPARE(recusa(QStringLiteral(" 1")), QStringLiteral("Resolução da impressora Zebra \" 1\" desconhecida") + uso);
    // Changes the row that defineResolucao made above. Because the bad code now comes from the
    // station and not from the caller, the message also names the column and the station.
    testing_support::executa(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '0'"));
    QCOMPARE(recusa(QString()), QStringLiteral("Resolução da impressora Zebra \"0\" desconhecida "
                                               "(RESOLUCAO_IMPRESSORA_ZEBRA da estação %1)").arg(terminal) + uso);
    // NULL gets its own wording, "não informada", rather than an unknown code in quotes. A row
    // without a code is thus an error, while a station with no row at all falls back to 203 dpi.
    testing_support::executa(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = NULL"));
    QCOMPARE(recusa(QString()), QStringLiteral("Resolução da impressora Zebra não informada "
                                               "(RESOLUCAO_IMPRESSORA_ZEBRA da estação %1)").arg(terminal) + uso);
    // The four come from the successful calls: no row, the station's 2, then the caller's 3 and 1.
    // The refused calls add nothing.
    QCOMPARE(suite.carimbos(12), 4);  // only the labels printed
}

// Each layout below breaks in one way, and the table pairs it with the exact message. The last
// checks then confirm that none of the failures printed or stamped anything.
void TestZpl::falhas()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    // LOTE is a parameter that parametrosCarcaca does not supply, so the statement cannot be
    // bound.
    suite.insereLayout(12, kSqlCarcaca + QStringLiteral(" WHERE :LOTE = 1"), kModelo);
    // The final 0 makes the layout count as not found: its message is the same as for id 99, which
    // is never inserted.
    suite.insereLayout(14, kSqlCarcaca, kModelo, QString(), QString(), 0);
    // Blanks alone count as an empty statement.
    suite.insereLayout(15, QStringLiteral("   "), kModelo);
    // The three resolutions are blank in different ways, with spaces, a tab and a null string.
    // Each must be reported under its own dpi.
    suite.insereLayout(16, kSqlCarcaca, QStringLiteral("  "), QStringLiteral("\t"), QString());
    suite.insereLayout(17, kSqlCarcaca, kModelo);
    suite.insereLayout(18, QStringLiteral("SELECT * FROM VELKO_VEN.NAO_EXISTE"), kModelo);
    const QString porta = m_lp->caminho();

    struct Caso {
        double id;
        QString resolucao;
        QVariant banda;
        QString sqlFixa;
        QString mensagem;
    };
    const Caso casos[] = {
        {99, {}, 1, {}, QStringLiteral("Layout Etiqueta (99) não localizado. Por favor verifique.")},
        {14, {}, 1, {}, QStringLiteral("Layout Etiqueta (14) não localizado. Por favor verifique.")},
        {15, {}, 1, {}, QStringLiteral("O campo Comando SQL do Layout Etiqueta (15) está vazio. Por favor verifique.")},
        // A fixed statement does not excuse an empty one.
        {15, {}, 1, kSqlCarcaca, QStringLiteral("O campo Comando SQL do Layout Etiqueta (15) está vazio. Por favor verifique.")},
        {16, QStringLiteral("1"), 1, {}, QStringLiteral("O campo Código ZPL 203 dpi do Layout Etiqueta (16) está vazio. Por favor verifique.")},
        {16, QStringLiteral("2"), 1, {}, QStringLiteral("O campo Código ZPL 300 dpi do Layout Etiqueta (16) está vazio. Por favor verifique.")},
        {16, QStringLiteral("3"), 1, {}, QStringLiteral("O campo Código ZPL 600 dpi do Layout Etiqueta (16) está vazio. Por favor verifique.")},
        {12, {}, 1, {}, QStringLiteral("Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (12) não previsto na Rotina de Impressão")},
        {17, {}, QStringLiteral("A"), {}, QStringLiteral("Atenção Problemas no parâmetro BANDA com valor A e tipo de dados 3")},
        {17, {}, 1, QStringLiteral("SELECT :CRACHA AS CRACHA, :OUTRO AS LADO FROM DUAL"),
         QStringLiteral("Parâmetro (OUTRO) informado no SQL do Layout de Etiqueta (17) não previsto na Rotina de Impressão")},
    };
    for (const Caso &c : casos) {
        // A new list per case, since parametrosCarcaca appends and GetParam returns the first
        // match: in a shared list an earlier BANDA of 1 would come before the "A".
        TParametrosEtiquetaList lista;
        parametrosCarcaca(lista, c.banda);
        QCOMPARE(mensagemDe([&] { lista.ImprimeEtiquetaZPL(porta, c.sqlFixa, c.resolucao, c.id); }), c.mensagem);
    }
    // A statement the database refuses passes its own error through.
    TParametrosEtiquetaList lista;
    // The statement spells the table in upper case and the search is in lower case, so the
    // comparison ignores case. The rest of the wording is left to the engine.
    QVERIFY(mensagemDe([&] { lista.ImprimeEtiquetaZPL(porta, QString(), QString(), 18); }).contains(QLatin1String("nao_existe"), Qt::CaseInsensitive));
    // The device was not cleared between cases, so this one check covers all the failures above.
    QCOMPARE(m_lp->recebido(), QByteArray());
    QCOMPARE(suite.carimbos(12) + suite.carimbos(16) + suite.carimbos(17), 0);
}

void TestZpl::marcadores()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    // PRIMEIRA comes before LADO on purpose. Its value "[<<LADO>>]" is put in first, and the LADO
    // pass then turns it into "[Banda 2]". The placeholder <<lado2>> stays because the name must
    // match up to the closing >>.
    suite.insereLayout(12, QStringLiteral("SELECT :VALOR AS PRIMEIRA, 'Banda ' || :BANDA AS LADO FROM DUAL"),
                       QStringLiteral("<<lado>>|<<LADO>>|<<Lado>>|<<PRIMEIRA>>|<<lado2>>|<<UNICODE lado>>"));
    suite.insereLayout(13, QStringLiteral("SELECT 'Banda ' || :BANDA AS LADO FROM DUAL"),
                       QStringLiteral("<<lado>>|<<PRIMEIRA>>"));
    TParametrosEtiquetaList lista;
    lista.Add(QStringLiteral("SOBRA"), ftFloat, QStringLiteral("não é número"));  // not in the statement: ignored
    // Names are given in lower case here while the statement has :VALOR and :BANDA, so binding has
    // to ignore case.
    lista.Add(QStringLiteral("valor"), ftString, QStringLiteral("[<<LADO>>]"));
    lista.Add(QStringLiteral("banda"), ftInteger, 2);
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    // Printed without clearing the device, so the two labels are compared together below, in the
    // order they were sent.
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 13));
    // With the upper-case spelling present every spelling is filled; alone, a
    // lower-case one is not. A value carrying a later column's placeholder is
    // filled by that column.
    QCOMPARE(m_lp->etiquetas(), (QList<QByteArray>{"Banda 2|Banda 2|Banda 2|[Banda 2]|<<lado2>>|<<UNICODE lado>>",
                                                   "<<lado>>|<<PRIMEIRA>>"}));
    // A fixed statement replaces the layout's own.
    m_lp->limpa();
    // The fixed statement returns PRIMEIRA but no LADO column, so the first placeholder stays as
    // it is and the second is filled.
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QStringLiteral("SELECT 'fixa' AS PRIMEIRA FROM DUAL"), QString(), 13));
    QCOMPARE(m_lp->etiquetas(), QList<QByteArray>{"<<lado>>|fixa"});
}

// The two locales differ in the decimal separator alone: 230,3 against 230.3. Dates stay
// day/month/year in both, and 1234.5678 gets no thousands separator even in Portuguese.
void TestZpl::valoresComoAEstacaoEscreve_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QList<QByteArray>>("esperadas");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s Portuguese", nome.constData())
            << int(e) << QLocale(QLocale::Portuguese, QLocale::Brazil)
            << QList<QByteArray>{"^FDABATE 17/12/2026 EM 17/12/2026 14:06:52 PESO 230,3 KG N 1^FS",
                                 "^FDABATE 18/12/2026 EM 18/12/2026 PESO 252 KG N 2^FS",
                                 "^FDABATE 19/12/2026 EM 19/12/2026 00:00:01 PESO 1234,5678 KG N 3^FS"};
        QTest::addRow("%s C", nome.constData())
            << int(e) << QLocale::c()
            << QList<QByteArray>{"^FDABATE 17/12/2026 EM 17/12/2026 14:06:52 PESO 230.3 KG N 1^FS",
                                 "^FDABATE 18/12/2026 EM 18/12/2026 PESO 252 KG N 2^FS",
                                 "^FDABATE 19/12/2026 EM 19/12/2026 00:00:01 PESO 1234.5678 KG N 3^FS"};
    }
}

void TestZpl::valoresComoAEstacaoEscreve()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QLocale, local);
    QFETCH(QList<QByteArray>, esperadas);
    EtiquetasDb suite(dbEngine);
    // The engines need their own column types for the same table, hence two CREATE statements.
    testing_support::execSql(dbEngine == db::Engine::SQLite
                                 ? QStringLiteral("CREATE TABLE velko_ven.VALORES_TESTE (N INTEGER, DIA DATE, MOMENTO TIMESTAMP, PESO NUMBER)")
                                 : QStringLiteral("CREATE TABLE velko_ven.valores_teste (n integer, dia date, momento timestamp, peso numeric)"));
    // The second row falls exactly at midnight and prints without a time. The third is one second
    // later and prints 00:00:01, which shows that the time is dropped at 00:00:00 and not merely
    // when the hour is zero.
    const QList<QVariantList> linhas{
        {1, QDate(2026, 12, 17), QDateTime(QDate(2026, 12, 17), QTime(14, 6, 52)), 230.3},
        {2, QDate(2026, 12, 18), QDateTime(QDate(2026, 12, 18), QTime(0, 0)), 252.0},  // a day kept as a date-time
        {3, QDate(2026, 12, 19), QDateTime(QDate(2026, 12, 19), QTime(0, 0, 1)), 1234.5678},
    };
    for (const QVariantList &l : linhas)
        testing_support::executa(QStringLiteral("INSERT INTO VELKO_VEN.VALORES_TESTE (N, DIA, MOMENTO, PESO) VALUES (:N, :D, :M, :P)"), l);
    // BANDA is 1, so N >= :BANDA keeps the three rows while still using a bound parameter. ORDER
    // BY N makes the labels match the expected order.
    suite.insereLayout(12, QStringLiteral("SELECT N, DIA, MOMENTO, PESO FROM VELKO_VEN.VALORES_TESTE WHERE N >= :BANDA ORDER BY N"),
                       QStringLiteral("^FDABATE <<DIA>> EM <<MOMENTO>> PESO <<PESO>> KG N <<N>>^FS"));

    // The workstation's format, as the rest of the suite shows these values.
    QLocale::setDefault(local);
    TParametrosEtiquetaList lista;
    parametrosCarcaca(lista);
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    QCOMPARE(m_lp->etiquetas(), esperadas);
}

// Each row gives a layout, a value that may hold ^ or ~, and the bytes that must result. In field
// data these characters are sent as hexadecimal escapes, so the printer takes them as text and not
// as commands.
void TestZpl::caracteresDeComando_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QByteArray>("esperado");  // empty: refused
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        auto linha = [&](const char *caso, const char *modelo, const QString &valor, const QByteArray &esperado) {
            QTest::addRow("%s %s", nome.constData(), caso) << int(e) << QString::fromUtf8(modelo) << valor << esperado;
        };
        // Texts without a command prefix keep today's bytes, underscores included.
        linha("plain text", "^XA^FO50,50^FD<<V>>^FS^FDx_y^FS^XZ", QStringLiteral("Lote_7 <ç>"),
              QStringLiteral("^XA^FO50,50^FDLote_7 <ç>^FS^FDx_y^FS^XZ").toUtf8());
        // The field gains ^FH_ before its ^FD, which makes _ the escape indicator, and the caret
        // becomes _5E, its ASCII code. So 10^5 is sent as 10_5E5.
        linha("caret", "^XA^FO50,50^FD<<V>>^FS^XZ", QStringLiteral("10^5"), "^XA^FO50,50^FH_^FD10_5E5^FS^XZ");
        // Only the field that carries it is escaped: its own underscores too.
        linha("tilde beside template text", "^XA^FO50,50^FDLOTE_<<V>>^FS^FDx_y^FS^XZ", QStringLiteral("~JA_1"),
              "^XA^FO50,50^FH_^FDLOTE_5F_7EJA_5F1^FS^FDx_y^FS^XZ");
        // All four carets of the value are escaped, so it cannot close the field or start a label;
        // the layout's own ^FS still ends the field.
        linha("a command spelled in full", "^XA^FD<<V>>^FS^XZ", QStringLiteral("^XZ^XA^FDfalsa^FS"),
              "^XA^FH_^FD_5EXZ_5EXA_5EFDfalsa_5EFS^FS^XZ");
        // A field the layout already escapes keeps its indicator and its own escapes.
        linha("field with its own ^FH", "^XA^FO1,1^FH\\^FD<<V>> \\41^FS^XZ", QStringLiteral("a^b_5E"),
              "^XA^FO1,1^FH\\^FDa\\5Eb_5E \\41^FS^XZ");
        // The indicator goes directly before ^FD, after the bar code command, whose parameters
        // stay untouched.
        linha("bar code field", "^XA^BY2^BCN,90,Y,N,N^FD<<V>>^FS^XZ", QStringLiteral("R~1"), "^XA^BY2^BCN,90,Y,N,N^FH_^FDR_7E1^FS^XZ");
        // The units decode to a, ^ and ç, and escaping comes after decoding: the caret turns into
        // _5E while ç is sent as plain UTF-8.
        linha("UTF-16 placeholder", "^XA^FD<<UNICODE V>>^FS^XZ", QStringLiteral("61005E00E700"),
              QStringLiteral("^XA^FH_^FDa_5Eç^FS^XZ").toUtf8());
        // Outside field data a command prefix cannot be text: the label is refused.
        linha("outside field data", "^XA^FO<<V>>,50^FDx^FS^XZ", QStringLiteral("1^FS"), QByteArray());
    }
}

void TestZpl::caracteresDeComando()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, modelo);
    QFETCH(QString, valor);
    QFETCH(QByteArray, esperado);
    EtiquetasDb suite(dbEngine);
    // The column is named V to match the placeholder, while the value arrives through the CRACHA
    // parameter. No station row is set, so the 203 dpi layout given here is used.
    suite.insereLayout(12, QStringLiteral("SELECT :CRACHA AS V FROM DUAL"), modelo);
    TParametrosEtiquetaList lista;
    lista.Add(QStringLiteral("CRACHA"), ftString, valor);
    const QString mensagem = mensagemDe([&] { lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12); });
    // An empty expectation stands for a refusal, which must give the message naming the column and
    // layout and leave the device empty.
    if (esperado.isEmpty()) {
        QCOMPARE(mensagem, QStringLiteral("O valor da coluna V tem ^ ou ~ fora de um campo de dados (^FD) do Layout Etiqueta "
                                          "(12) e não pode ser impresso. Por favor verifique."));
        QCOMPARE(m_lp->recebido(), QByteArray());
    } else {
        // Checked before the bytes so that an unexpected error shows its own text instead of a
        // mere difference in output.
        QCOMPARE(mensagem, QStringLiteral("<no error>"));
        QCOMPARE(m_lp->recebido(), esperado + "\r\n");
    }
}

// Builds main around a QCoreApplication, so the test needs no display. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestZpl)
#include "test_zpl.moc"
