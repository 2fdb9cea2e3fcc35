// ZPL layouts filled from their statements and sent to a printer device, on
// both database engines.
#include "DispositivoFifo.h"
#include "EtiquetasDb.h"

#include "labels/ErroEtiqueta.h"
#include "labels/TParametrosEtiqueta.h"

#include <QTemporaryDir>
#include <QTest>

using namespace labels;
using testing_support::DispositivoFifo;
using testing_support::EtiquetasDb;

namespace {

const QString kModelo = QStringLiteral("^XA^FO50,50^A0N,40,40^FD<<CRACHA>>^FS^FO50,100^A0N,30,30^FD<<LADO>>^FS^XZ");
const QString kSqlCarcaca = QStringLiteral("SELECT :CRACHA AS CRACHA, 'Banda ' || :BANDA AS LADO FROM DUAL");

void parametrosCarcaca(TParametrosEtiquetaList &lista, const QVariant &banda = 1)
{
    lista.Add(QStringLiteral("CRACHA"), ftString, QStringLiteral("0417"));
    lista.Add(QStringLiteral("BANDA"), ftInteger, banda);
}

QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return textoDoErro(e);
    }
    return QStringLiteral("<no error>");
}

} // namespace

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

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<DispositivoFifo> m_lp;
};

void TestZpl::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    m_lp = std::make_unique<DispositivoFifo>(m_pasta->filePath(QStringLiteral("lp0")));
}

void TestZpl::cleanup()
{
    m_lp.reset();
    m_pasta.reset();
}

void TestZpl::lista()
{
    TParametrosEtiquetaList lista;
    QCOMPARE(lista.Add(QStringLiteral("Cracha"), ftString, QStringLiteral("1")), 0);
    QCOMPARE(lista.Add(QStringLiteral("CRACHA"), ftString, QStringLiteral("2")), 1);
    QCOMPARE(lista.Add(QStringLiteral("ação"), ftInteger, 3), 2);
    QCOMPARE(lista.GetParam(QStringLiteral("cracha"))->valor, QVariant(QStringLiteral("1")));  // the first match
    QCOMPARE(lista.GetParam(QStringLiteral("AÇÃO"))->valor, QVariant(3));
    QVERIFY(!lista.GetParam(QStringLiteral("LOTE")));
    QCOMPARE(lista.Get(1).valor, QVariant(QStringLiteral("2")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, lista.Get(3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, lista.Get(-1));
}

void TestZpl::exemploDaCarcaca()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    suite.insereLayout(12, kSqlCarcaca, kModelo);
    suite.defineResolucao(QStringLiteral("1"));

    TParametrosEtiquetaList lista;
    parametrosCarcaca(lista);
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    QCOMPARE(m_lp->recebido(), QByteArray("^XA^FO50,50^A0N,40,40^FD0417^FS^FO50,100^A0N,30,30^FDBanda 1^FS^XZ\r\n"));
    QCOMPARE(suite.carimbos(12), 1);

    // The same column as UTF-16 hexadecimal digits.
    m_lp->limpa();
    suite.insereLayout(13, QStringLiteral("SELECT :LADO AS LADO FROM DUAL"), QStringLiteral("^XA^FD<<UNICODE LADO>>^FS^XZ"));
    TParametrosEtiquetaList unicode;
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
        QTest::addRow("%s no rows", nome.constData())
            << int(e) << QStringLiteral("SELECT :CRACHA AS CRACHA, 'x' AS LADO FROM DUAL WHERE 1 = 0") << QList<QByteArray>{};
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
    parametrosCarcaca(lista);
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    QCOMPARE(m_lp->etiquetas(), esperadas);
    QCOMPARE(suite.carimbos(12), int(esperadas.size()));
}

void TestZpl::resolucao()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    suite.insereLayout(12, QStringLiteral("SELECT :CRACHA AS CRACHA FROM DUAL"), QStringLiteral("^XA^FD203 <<CRACHA>>^XZ"),
                       QStringLiteral("^XA^FD300 <<CRACHA>>^XZ"), QStringLiteral("^XA^FD600 <<CRACHA>>^XZ"));
    TParametrosEtiquetaList lista;
    parametrosCarcaca(lista);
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
    // Codes are compared as text: anything else selects no template; nothing is sent.
    QCOMPARE(imprime(QStringLiteral("4")), QByteArray());
    QCOMPARE(imprime(QStringLiteral(" 1")), QByteArray());
    testing_support::executa(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = NULL"));
    QCOMPARE(imprime(), QByteArray());
    QCOMPARE(suite.carimbos(12), 7);  // every row is stamped, printed or not
}

void TestZpl::falhas()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    suite.insereLayout(12, kSqlCarcaca + QStringLiteral(" WHERE :LOTE = 1"), kModelo);
    suite.insereLayout(14, kSqlCarcaca, kModelo, QString(), QString(), 0);
    suite.insereLayout(15, QStringLiteral("   "), kModelo);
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
        TParametrosEtiquetaList lista;
        parametrosCarcaca(lista, c.banda);
        QCOMPARE(mensagemDe([&] { lista.ImprimeEtiquetaZPL(porta, c.sqlFixa, c.resolucao, c.id); }), c.mensagem);
    }
    // A statement the database refuses passes its own error through.
    TParametrosEtiquetaList lista;
    QVERIFY(mensagemDe([&] { lista.ImprimeEtiquetaZPL(porta, QString(), QString(), 18); }).contains(QLatin1String("nao_existe"), Qt::CaseInsensitive));
    QCOMPARE(m_lp->recebido(), QByteArray());
    QCOMPARE(suite.carimbos(12) + suite.carimbos(16) + suite.carimbos(17), 0);
}

void TestZpl::marcadores()
{
    VELKO_FETCH_ENGINE();
    EtiquetasDb suite(dbEngine);
    suite.insereLayout(12, QStringLiteral("SELECT :VALOR AS PRIMEIRA, 'Banda ' || :BANDA AS LADO FROM DUAL"),
                       QStringLiteral("<<lado>>|<<LADO>>|<<Lado>>|<<PRIMEIRA>>|<<lado2>>|<<UNICODE lado>>"));
    suite.insereLayout(13, QStringLiteral("SELECT 'Banda ' || :BANDA AS LADO FROM DUAL"),
                       QStringLiteral("<<lado>>|<<PRIMEIRA>>"));
    TParametrosEtiquetaList lista;
    lista.Add(QStringLiteral("SOBRA"), ftFloat, QStringLiteral("não é número"));  // not in the statement: ignored
    lista.Add(QStringLiteral("valor"), ftString, QStringLiteral("[<<LADO>>]"));
    lista.Add(QStringLiteral("banda"), ftInteger, 2);
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 12));
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QString(), QString(), 13));
    // With the upper-case spelling present every spelling is filled; alone, a
    // lower-case one is not. A value carrying a later column's placeholder is
    // filled by that column.
    QCOMPARE(m_lp->etiquetas(), (QList<QByteArray>{"Banda 2|Banda 2|Banda 2|[Banda 2]|<<lado2>>|<<UNICODE lado>>",
                                                   "<<lado>>|<<PRIMEIRA>>"}));
    // A fixed statement replaces the layout's own.
    m_lp->limpa();
    QVERIFY(lista.ImprimeEtiquetaZPL(m_lp->caminho(), QStringLiteral("SELECT 'fixa' AS PRIMEIRA FROM DUAL"), QString(), 13));
    QCOMPARE(m_lp->etiquetas(), QList<QByteArray>{"<<lado>>|fixa"});
}

QTEST_GUILESS_MAIN(TestZpl)
#include "test_zpl.moc"
