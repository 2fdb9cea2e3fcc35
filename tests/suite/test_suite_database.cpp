// Creating suite databases: schema, demo day, refusal to overwrite, settings.
#include "SuiteTestHelpers.h"
#include "TestSuiteDb.h"
#include "db/DatabaseError.h"
#include "db/SqliteDialect.h"
#include "suite/DemoData.h"
#include "suite/SuiteBuilder.h"
#include "suite/TerminalName.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace suite_tests;
using testing_support::TestSuiteDb;

namespace {

// One fixed day serves both to build the demo data and to query it, so the expected numbers do not
// depend on the date of the run.
const QDate kDia(2026, 12, 15);

// First column of a statement on the test server's own database.
QVariant onPgServer(const QString &sql, const QString &param = {})
{
    // Result and error text live outside the block below, so that the connection can be removed
    // before the error is thrown.
    QVariant out;
    QString error;
    const QString name = QStringLiteral("velko_test_server");
    {
        // The block ends the life of the connection object and its query before removeDatabase
        // runs. Qt warns about a connection still in use if either of them outlives that call.
        QSqlDatabase s = db::addConnection(
            suite::connectionSettings({db::Engine::PostgreSQL, {}, qEnvironmentVariable("VELKO_TEST_PG")}), name);
        if (s.open()) {
            QSqlQuery q(s);
            bool ok = false;
            // A default QString is null, so a call without a parameter runs unprepared, while an
            // empty but non-null string would still be prepared and bound.
            if (param.isNull()) {
                ok = q.exec(sql);  // maintenance statements cannot be prepared
            } else {
                q.prepare(sql);
                q.addBindValue(param);
                ok = q.exec();
            }
            // A statement without rows, such as CREATE DATABASE, is no error: next() is false and
            // the result stays an invalid QVariant.
            if (!ok)
                error = q.lastError().text();
            else if (q.next())
                out = q.value(0);
        } else {
            error = s.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw db::DatabaseError(error);
    return out;
}

} // namespace

// Qt Test runs a slot once per row of the _data slot of the same name. Tests that need a database
// make it themselves, so none relies on data left by another. Those bound to one engine choose it
// in the test body; the others take it from their rows.
class TestSuiteDatabase : public QObject {
    Q_OBJECT
private slots:
    void schemasAndDual_data() { engineTable(); }
    void schemasAndDual();
    void demoDay_data() { engineTable(); }
    void demoDay();
    void demoIsDeterministic();
    void demoWeightClassesCoverEveryTotal_data();
    void demoWeightClassesCoverEveryTotal();
    void createTwiceNamesTheDatabase_data() { engineTable(); }
    void createTwiceNamesTheDatabase();
    void failedCreateLeavesNothing_data();
    void failedCreateLeavesNothing();
    void failedPostgresCreateLeavesNothing_data();
    void failedPostgresCreateLeavesNothing();
    void postgresSettings_data();
    void postgresSettings();
    void postgresPasswordFromLibpq_data();
    void postgresPasswordFromLibpq();
    void terminalName_data();
    void terminalName();
    void upgradeFromPreviousLayout_data() { engineTable(); }
    void upgradeFromPreviousLayout();

private:
    // Kept out of the slots section, since Qt Test would otherwise run it as a test. The short
    // name serves the _data slots above.
    static void engineTable()
    {
        testing_support::engineTable();
    }
};

void TestSuiteDatabase::schemasAndDual()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    QVERIFY(suite::exists(t.target()));
    // Exactly one row matters: a SELECT of an expression FROM DUAL gives one value per row of
    // DUAL, and none if it were empty.
    QCOMPARE(count("DUAL"), 1);
    QCOMPARE(count("dual"), 1);
    // Names work in any letter case, as the statements write them.
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE"), 0);
    // A count of 0 says two things here: the name resolves in this spelling, as a missing table
    // would fail the statement, and the table starts out empty.
    QCOMPARE(count("velko_pec.registro_abate"), 0);
    QCOMPARE(count("Velko_Mat.Integracao_Api"), 0);
    QCOMPARE(count("velko.velko_session"), 0);
    // Fixed rows of the operator texts come with every database.
    QVERIFY(count("VELKO.MENSAGEM_ERRO_PADRAO") >= 10);
    // Columns the automatic classification of each half needs.
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE ID_CLASSIFICACAO_AUTO = 1 OR ID_CLASSIFICACAO_AUTO_B = 1"), 0);
}

// Exact counts guard the numbers the demo promises. The lower bounds ask just for enough rows of a
// kind to work with, so the demo may gain more of those without breaking the test.
void TestSuiteDatabase::demoDay()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    const Params day{{"d", kDia}};

    QCOMPARE(scalar("SELECT CGC FROM VELKO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString(),
             QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :d", day), suite::demo::kCarcacasDoDia);
    // Six lots belong to the day. The check of the pens further down has no date filter and
    // expects 7, so at least one lot lies outside this day.
    QCOMPARE(count("VELKO_PEC.LOTE_ABATE WHERE DATA = :d", day), 6);
    // Each lot of the day comes from a purchase order of an owner and a rural property.
    QCOMPARE(count("VELKO_PEC.LOTE_ABATE L JOIN VELKO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = "
                   "L.ID_ORDEM_COMPRA_GADO JOIN VELKO_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO "
                   "JOIN VELKO_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL "
                   "WHERE L.DATA = :d",
                   day),
             6);
    // Every lot has its pens, whose heads add up to the lot's carcasses.
    QCOMPARE(count("VELKO_PEC.LOTE_ABATE L WHERE (SELECT SUM(C.QUANTIDADE) FROM VELKO_PEC.LOTE_ABATE_CURRAL C "
                   "WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE) = (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE R "
                   "WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE)"),
             7);
    // Badge 1001 is carcass 1; some badges are stored with blanks or longer.
    QCOMPARE(scalar("SELECT ID_REGISTRO_ABATE FROM VELKO_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :d "
                    "AND SUBSTR(TRIM(CRACHA),1,4) = TRIM(:c)",
                    {{"d", kDia}, {"c", "1007"}})
                 .toInt(),
             7);
    // The first condition reads the badge as the lookup above does, the second asks that the
    // stored text differs from it. A stored ' 1008' or '10085' would count, a plain '1008' would
    // not.
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE SUBSTR(TRIM(CRACHA),1,4) = '1008' AND CRACHA <> '1008'"), 1);
    // Halves already weighed at the DIF, some carcasses classified on the line.
    QVERIFY(count("VELKO_PEC.REGISTRO_ABATE WHERE CLASSIFICADO_DIF = 1 AND DATA_PESAGEM_BANDA_A IS NOT NULL "
                  "AND DATA_PESAGEM_BANDA_B IS NOT NULL") >= 10);
    // These carcasses are still halfway through the DIF: flagged there, but without a weighing
    // date for half B. The check before this one covers those with both halves weighed.
    QVERIFY(count("VELKO_PEC.REGISTRO_ABATE WHERE CLASSIFICADO_DIF = 1 AND DATA_PESAGEM_BANDA_B IS NULL") >= 5);
    // A carcass that has not been through the DIF has a null flag here, which a comparison with 0
    // would miss, hence IS NULL.
    QVERIFY(count("VELKO_PEC.REGISTRO_ABATE WHERE CLASSIFICADO = 1 AND CLASSIFICADO_DIF IS NULL") >= 5);
    QVERIFY(count("VELKO_PEC.REGISTRO_ABATE WHERE CLASSIFICADO = 0 AND ID_CARCACA_PESAGEM IS NULL") >= 150);
    // Comparing with null is not true in SQL, so carcasses without an automatic class or without a
    // quality drop out of this count.
    QVERIFY(count("VELKO_PEC.REGISTRO_ABATE WHERE ID_CLASSIFICACAO_AUTO > 0 AND ID_QUALIDADE = ID_CLASSIFICACAO_AUTO") >= 150);
    // Weighing rows carry their terminal.
    const QString terminal = suite::nomeTerminalLocal();
    // Both sides are put in upper case, so the stored name may differ from the local one in letter
    // case. The next check wants a row of another terminal, so that a filter by terminal has
    // something to leave out.
    QVERIFY(count("VELKO_PEC.CARCACA_PESAGEM WHERE UPPER(NOME_TERMINAL) = UPPER(:t)", {{"t", terminal}}) >= 15);
    QVERIFY(count("VELKO_PEC.CARCACA_PESAGEM WHERE NOME_TERMINAL = :t", {{"t", suite::demo::kOutroTerminal}}) >= 1);

    // Destinations of the station list: one weighed, one confirmed without weight.
    const QString destinos = "VELKO_PEC.TIPIFICACAO_GADO WHERE CONDENACAO = 1 AND ATIVO = 1 AND PESAGEM_CARCACA_DIF = ";
    QVERIFY(count(destinos + "0") >= 1);
    QVERIFY(count(destinos + "1") >= 1);
    // scalar takes the first row, so the ORDER BY decides what is tested: the destination at the
    // head of the list must be one with PESAGEM_CARCACA_DIF = 0.
    QCOMPARE(scalar("SELECT PESAGEM_CARCACA_DIF FROM VELKO_PEC.TIPIFICACAO_GADO WHERE CONDENACAO = 1 AND ATIVO = 1 "
                    "ORDER BY PADRAO DESC, DESCRICAO")
                 .toInt(),
             0);
    QVERIFY(count("VELKO_PEC.QUALIDADE_CARCACA WHERE ID_CLASSIFICACAO IS NOT NULL") >= 5);
    QVERIFY(count("VELKO_PEC.TIPIFICACAO_CARCACA WHERE ATIVO = 1") >= 3);
    QVERIFY(count("VELKO_PEC.MOTIVO_ENTRADA_DIF") >= 3);
    QVERIFY(count("VELKO_PEC.GRAU_MULTILACAO_CONTUSAO") >= 2);
    QVERIFY(count("VELKO_PEC.QUARTO_MULTILACAO_CONTUSAO") >= 4);
    QVERIFY(count("VELKO_PEC.OCORRENCIA_QUALIDADE OQ JOIN VELKO_PEC.LOCAL_OCORRENCIA LO ON LO.ID_LOCAL_OCORRENCIA = "
                  "OQ.ID_LOCAL_OCORRENCIA JOIN VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE TOQ ON "
                  "TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE") >= 4);
    // The inner join drops a species whose group has no tare for company 1, so the four rows need
    // both a minimum weight and a tare.
    QVERIFY(count("VELKO_PEC.ESPECIE_GADO E JOIN VELKO_PEC.TARA_GRUPO_ESPECIE T ON T.ID_GRUPO_ESPECIE = "
                  "E.ID_GRUPO_ESPECIE AND T.CODIGO_EMPRESA = 1 WHERE E.PESO_MINIMO > 0") >= 4);

    // Storage addresses of sequestration and carcass chambers of active lines with room.
    QVERIFY(count("VELKO_MAT.ENDERECO_ALMOXARIFADO EA JOIN VELKO_MAT.CAMARA C ON C.ID_CAMARA = EA.ID_CAMARA "
                  "WHERE EA.ATIVO = 1 AND C.ATIVO = 1 AND C.TIPO_CAMARA IN ('C', 'S') AND C.CAPACIDADE > 0 "
                  "AND EA.CODIGO_ALMOXARIFADO IN (SELECT LP.CODIGO_ALMOXARIFADO_PRODUCAO FROM VELKO_PCP.LINHA_PRODUCAO LP "
                  "WHERE LP.ATIVA = 1 AND LP.CODIGO_EMPRESA = 1)") >= 2);
    // The check above is met by chambers of type C alone, so type S needs this one of its own.
    QVERIFY(count("VELKO_MAT.CAMARA WHERE TIPO_CAMARA = 'S'") >= 1);

    // Company and weighing parameters, with the label layout they name.
    QCOMPARE(count("VELKO_PEC.PARAMETROS P JOIN VELKO_VEN.LAYOUT_EXP L ON L.ID_LAYOUT_EXP = P.LAYOUT_ETIQUETA_CLASSIFICACAO "
                   "WHERE P.CODIGO_EMPRESA = 1 AND L.NOVO_LAYOUT = 1 AND L.ATIVO = 1 AND L.LAYOUT_ETIQUETA LIKE '^XA%'"),
             1);
    QCOMPARE(count("VELKO_PEC.PARAMETRO_PESAGEM"), 1);

    // The terminal's peripheral parameters: DIF terminal, scale on the simulator's port.
    db::Query p;
    // With left joins a terminal without scale items would still give one row, with nulls in the
    // joined columns. The single record rules out a second item, and the field checks below rule
    // out the nulls.
    p.setSql({"SELECT P.TERMINAL_DIF, P.TIPO_LEITOR, PBI.COMUNICACAO, PBI.IP, PBI.IP_PORTA, B.ROTINA",
              "  FROM VELKO_PCP.PARAMETRO_BALANCA P",
              "  LEFT JOIN VELKO_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA",
              "  LEFT JOIN VELKO_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA",
              " WHERE P.ESTACAO = :NOME_ESTACAO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"});
    p.paramByName("NOME_ESTACAO").setString(terminal);
    p.paramByName("CODIGO_EMPRESA").setInteger(1);
    p.open();
    QCOMPARE(p.recordCount(), 1);
    QCOMPARE(p.fieldByName("TERMINAL_DIF").asInteger(), 1LL);
    QCOMPARE(p.fieldByName("COMUNICACAO").asString(), QStringLiteral("I"));
    QCOMPARE(p.fieldByName("IP").asString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(p.fieldByName("IP_PORTA").asInteger(), qlonglong(suite::demo::kPortaBalanca));
    QCOMPARE(p.fieldByName("ROTINA").asString(), QStringLiteral("G"));

    // Outside services on loopback, with the traceability API registered.
    QCOMPARE(count("velko_mat.integracao_api where nome = 'ECOTRACE'"), 1);
    // Only the start of the URL is compared, so the two services may differ in the path after the
    // port.
    QCOMPARE(count("VELKO_MAT.INTEGRACAO_API WHERE URL LIKE 'https://127.0.0.1:8443%'"), 2);
    QCOMPARE(count("VELKO_MAT.INTEGRACAO_RECURSO R JOIN VELKO_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = "
                   "R.ID_INTEGRACAO_API WHERE UPPER(A.NOME) = 'ECOTRACE'"),
             8);
    QCOMPARE(count("VELKO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'ConsultaSequencial'"), 1);

    // Sequences continue after the demo keys.
    const qlonglong maxCarcaca = scalar("SELECT MAX(ID_CARCACA_PESAGEM) FROM VELKO_PEC.CARCACA_PESAGEM").toLongLong();
    // nextValue supplies the engine's own expression, and selecting it draws a real number from
    // the sequence. A number above the highest demo key means that the next insert cannot collide
    // with a demo row.
    QVERIFY(scalar(QStringLiteral("SELECT %1 S FROM DUAL").arg(dialect().nextValue("VELKO_PEC.SQ_CARCACA_PESAGEM")))
                .toLongLong() > maxCarcaca);
    const qlonglong maxDif = scalar("SELECT MAX(ID_REGISTRO_ABATE_DIF) FROM VELKO_PEC.REGISTRO_ABATE_DIF").toLongLong();
    QVERIFY(scalar(QStringLiteral("SELECT %1 S FROM DUAL").arg(dialect().nextValue("VELKO_PEC.SQ_REGISTRO_ABATE_DIF")))
                .toLongLong() > maxDif);
}

void TestSuiteDatabase::demoIsDeterministic()
{
    // The same day and terminal give the same data, whenever and wherever it is made.
    for (db::Engine e : testing_support::engines()) {
        // Whole script texts are compared, so no database is needed. The last check asks for a
        // different text one day later, which proves that the day passed in is really used.
        const QString script = suite::demoScript(e, kDia, QStringLiteral("DIF-01"));
        QCOMPARE(suite::demoScript(e, kDia, QStringLiteral("DIF-01")), script);
        QVERIFY(suite::demoScript(e, kDia.addDays(1), QStringLiteral("DIF-01")) != script);
    }
}

void TestSuiteDatabase::demoWeightClassesCoverEveryTotal_data()
{
    // Builds its own table instead of calling engineTable, because every engine is combined with
    // every total: two engines give ten rows.
    QTest::addColumn<int>("engine");
    QTest::addColumn<double>("total");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " 0.1") << int(e) << 0.1;
        QTest::newRow(n + " class end 100") << int(e) << 100.0;
        // Falls between the tenths. If one class ended at 100 and the next began at 100.1, this
        // total would match none, and if both held 100, the row before it would match two.
        QTest::newRow(n + " just above 100") << int(e) << 100.05;
        QTest::newRow(n + " 97.5") << int(e) << 97.5;
        QTest::newRow(n + " 301.3") << int(e) << 301.3;
    }
}

void TestSuiteDatabase::demoWeightClassesCoverEveryTotal()
{
    VELKO_FETCH_ENGINE();
    QFETCH(double, total);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // Every species finds exactly one class, ends included.
    for (int especie = 1; especie <= 4; ++especie) {
        // BETWEEN includes both ends. Counting instead of reading one row tells the two errors
        // apart: 0 is a gap between classes, 2 an overlap.
        const int n = count("VELKO_PEC.CLASSIFICACAO_PESAGEM WHERE :PESO_TOTAL BETWEEN PESO_INICIAL AND PESO_FINAL "
                            "AND ATIVO = 1 AND ID_ESPECIE_GADO = :ID_ESPECIE_GADO AND CODIGO_EMPRESA = :CODIGO_EMPRESA",
                            {{"PESO_TOTAL", total}, {"ID_ESPECIE_GADO", especie}, {"CODIGO_EMPRESA", 1}});
        QCOMPARE(n, 1);
    }
}

void TestSuiteDatabase::createTwiceNamesTheDatabase()
{
    VELKO_FETCH_ENGINE();
    // Made without demo data, so the company inserted next is the only one. A second create that
    // wrote its demo after all would show up in the two counts at the end.
    TestSuiteDb t(dbEngine, false);
    exec("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (5, 'Fica')");
    // Cuts the database name out of the connection string: 'host=h dbname=abc user=u' gives 'abc'.
    // This relies on a name without quotes or blanks.
    const QString where = dbEngine == db::Engine::SQLite ? t.target().sqliteDir
                                                         : t.target().pgConnInfo.section(QStringLiteral("dbname="), 1)
                                                               .section(u' ', 0, 0);
    try {
        suite::create(t.target(), suite::CreateOptions{true, kDia, QStringLiteral("X")});
        // QFAIL records the failure and returns, so the catch below, which takes database errors
        // alone, cannot hide it.
        QFAIL("a second create must be refused");
    } catch (const db::DatabaseError &e) {
        QVERIFY2(e.message().contains(where), qPrintable(e.message() + " / " + where));
    }
    // Nothing was overwritten.
    QCOMPARE(count("VELKO_FIS.EMPRESA"), 1);
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE"), 0);
}

void TestSuiteDatabase::failedCreateLeavesNothing_data()
{
    QTest::addColumn<QString>("blocker");  // folder entry that makes creation fail
    QTest::addColumn<bool>("isFolder");
    // An empty blocker stands for the path of the suite folder itself, where a plain file then
    // takes the place.
    QTest::newRow("file where the folder should be") << "" << false;
    // The main file is already open when this fails.
    QTest::newRow("main file cannot keep its log") << "suite.db-wal" << true;
    // Fails at the very end, when the complete files are put in place.
    QTest::newRow("sequences file cannot be put in place") << "sequences.seq" << true;
}

void TestSuiteDatabase::failedCreateLeavesNothing()
{
    QFETCH(QString, blocker);
    QFETCH(bool, isFolder);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("suite");
    // For 'suite.db-wal' this is <tmp>/suite/suite.db-wal, and mkpath makes the suite folder on
    // the way. With an empty blocker it is <tmp>/suite.
    const QString entry = blocker.isEmpty() ? dir : dir + u'/' + blocker;
    if (isFolder) {
        QVERIFY(QDir().mkpath(entry));
    } else {
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    suite::Target target;
    target.sqliteDir = dir;
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, suite::create(target, suite::CreateOptions{true, kDia, "X"}));
    QVERIFY(!suite::exists(target));
    // Hidden entries are listed too, so a leftover temporary file cannot slip through. An empty
    // blocker is left out because dir is then a file and has no entries.
    if (!blocker.isEmpty())
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{blocker});
}

void TestSuiteDatabase::failedPostgresCreateLeavesNothing_data()
{
    // Says whether the database was there before create. A failed create must remove a database it
    // made itself, but has to leave one it was given.
    QTest::addColumn<bool>("existing");
    QTest::newRow("database made by create") << false;
    QTest::newRow("empty database given") << true;
}

void TestSuiteDatabase::failedPostgresCreateLeavesNothing()
{
    QFETCH(bool, existing);
    if (!testing_support::engineAvailable(db::Engine::PostgreSQL))
        QSKIP("PostgreSQL not configured (VELKO_TEST_PG)");
    // The process id and the row's flag, as in velko_falha_4711_0, keep parallel runs and the two
    // rows apart. The drop that follows clears a leftover of an earlier process with the same id.
    const QString name = QStringLiteral("velko_falha_%1_%2").arg(QCoreApplication::applicationPid()).arg(existing);
    onPgServer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    if (existing)
        onPgServer(QStringLiteral("CREATE DATABASE %1").arg(name));
    suite::Target target{db::Engine::PostgreSQL, {}, qEnvironmentVariable("VELKO_TEST_PG")};
    // Takes the name out and adds the new one at the end: 'host=h dbname=a user=u' becomes 'host=h
    // user=u dbname=velko_falha_4711_0'. The string must be in keyword form for this, not a URI.
    target.pgConnInfo.replace(QRegularExpression(QStringLiteral("\\bdbname=\\S+")), QString());
    target.pgConnInfo += QStringLiteral(" dbname=") + name;
    // The demo fails late: the terminal name does not fit its columns.
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                             suite::create(target, suite::CreateOptions{true, kDia, QString(100, u'X')}));
    // Asked from the server's own database, because the target may be gone by now and could not be
    // connected to.
    const bool stillThere =
        onPgServer(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), name).toInt() == 1;
    QCOMPARE(stillThere, existing);
    if (existing) {
        // The database is still there, but it must not pass for a suite, or a half-made one would
        // be taken for usable.
        QVERIFY(!suite::exists(target));
        // Nothing stands in the way of the next attempt.
        suite::create(target, suite::CreateOptions{false, kDia, QStringLiteral("X")});
        QVERIFY(suite::exists(target));
    }
    // PostgreSQL refuses to drop a database with open sessions, and FORCE ends them first. IF
    // EXISTS covers the row where the failed create has already removed it.
    onPgServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void TestSuiteDatabase::postgresSettings_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("dbname");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("options");
    // Every connection gets limits on how long a vanished server is waited for, unless it sets its own.
    const QString limites = "keepalives_count=3;keepalives_idle=10;keepalives_interval=3";
    // Host, port, database, user and password get fields of their own; what remains is expected in
    // options, sorted by key and joined with semicolons.
    QTest::newRow("keywords") << "host=127.0.0.1 port=32815 dbname=velko user=postgres" << "127.0.0.1" << 32815 << "velko"
                              << "postgres" << ""
                              << "connect_timeout=5;" + limites + ";tcp_user_timeout=15000";
    // In the string itself the quote is written \', so the password read is se cr'et. The given
    // connect_timeout=9 takes the place of the 5 seconds added otherwise, and a missing port is
    // reported as -1.
    QTest::newRow("quoted password and extras")
        << "host=db.local dbname=suite user=dif password='se cr\\'et' sslmode=require connect_timeout=9" << "db.local" << -1
        << "suite" << "dif" << "se cr'et" << "connect_timeout=9;" + limites + ";sslmode=require;tcp_user_timeout=15000";
    QTest::newRow("spaces around equals") << "host = /tmp  dbname = velko" << "/tmp" << -1 << "velko" << "" << ""
                                          << "connect_timeout=5;" + limites + ";tcp_user_timeout=15000";
    // The URI form must fill the same fields as the keywords, with the part after the question
    // mark ending up among the options.
    QTest::newRow("uri") << "postgresql://dif:pw@10.0.0.5:5433/velko?sslmode=disable" << "10.0.0.5" << 5433 << "velko"
                         << "dif" << "pw" << "connect_timeout=5;" + limites + ";sslmode=disable;tcp_user_timeout=15000";
    // A primary and its standby: one port per server, the one taking writes asked for.
    QTest::newRow("primary and standby")
        << "host=suite-a,suite-b port=5432,5433 dbname=velko user=dif target_session_attrs=read-write"
        << "suite-a,suite-b" << -1 << "velko" << "dif" << ""
        << "connect_timeout=5;" + limites + ";port=5432,5433;target_session_attrs=read-write;tcp_user_timeout=15000";
}

void TestSuiteDatabase::postgresSettings()
{
    QFETCH(QString, conninfo);
    // Just turns text into settings; no connection is opened, so this runs without a server.
    const db::ConnectionSettings s = suite::connectionSettings({db::Engine::PostgreSQL, {}, conninfo});
    QCOMPARE(s.driver, QStringLiteral("QPSQL"));
    QTEST(s.host, "host");
    // An int cannot hold a list such as 5432,5433. For several servers the field stays at -1, and
    // the list is expected in options instead.
    QTEST(s.port, "port");
    QTEST(s.databaseName, "dbname");
    QTEST(s.user, "user");
    QTEST(s.password, "password");
    QTEST(s.options, "options");
}

void TestSuiteDatabase::postgresPasswordFromLibpq_data()
{
    // The first two values name the environment variable that will carry the password; the third
    // selects the branch that sets a wrong one.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("opens");
    QTest::newRow("environment") << "PGPASSWORD" << true;
    QTest::newRow("password file") << "PGPASSFILE" << true;
    QTest::newRow("wrong password") << "wrong" << false;
}

// The connection string need not carry the password: libpq takes it from its
// own sources, and a wrong one is refused without being shown.
void TestSuiteDatabase::postgresPasswordFromLibpq()
{
    QFETCH(QString, source);
    QFETCH(bool, opens);
    if (!testing_support::engineAvailable(db::Engine::PostgreSQL)) {
        if (qEnvironmentVariableIsSet("VELKO_REQUIRE_PG"))
            QFAIL("PostgreSQL required but VELKO_TEST_PG is not set");
        QSKIP("PostgreSQL not configured (VELKO_TEST_PG)");
    }
    // Base 36 yields just digits and letters, so the password can stand in the SQL literal and in
    // the password file without escaping.
    const QString senha = QString::number(QRandomGenerator::global()->generate64(), 36);
    // Roles belong to the whole server and outlive a run, and CREATE ROLE has no IF NOT EXISTS, so
    // the duplicate is caught. The ALTER after it gives an old role this run's password.
    onPgServer(QStringLiteral("DO $$ BEGIN CREATE ROLE velko_senha LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
    onPgServer(QStringLiteral("ALTER ROLE velko_senha PASSWORD '%1'").arg(senha));
    suite::Target target{db::Engine::PostgreSQL, {}, qEnvironmentVariable("VELKO_TEST_PG")};
    target.pgConnInfo.replace(QRegularExpression(QStringLiteral("\\buser=\\S+")), QStringLiteral("user=velko_senha"));
    QTemporaryDir tmp;
    const QString passfile = tmp.filePath(QStringLiteral("pgpass"));
    // Runs on every return from the test, including a failed check or QSKIP, so that the variables
    // do not reach the connections of later tests.
    const auto restore = qScopeGuard([] {
        qunsetenv("PGPASSWORD");
        qunsetenv("PGPASSFILE");
    });
    // Each call connects anew and so meets the environment as it is at that moment. The alias must
    // be Data_Base, because scalar looks the connection up under that default.
    auto currentUser = [&] {
        db::Database d(QStringLiteral("Data_Base"));
        d.setSettings(suite::connectionSettings(target));
        d.open();
        return scalar(QStringLiteral("SELECT current_user AS u")).toString();
    };
    // Naming a file that does not exist also keeps libpq from reading the default password file of
    // whoever runs the test.
    qputenv("PGPASSFILE", QFile::encodeName(passfile));  // none there yet
    try {
        // Tries without any password first. If that works, the server does not ask this role for
        // one, and the rows would prove nothing.
        currentUser();
        QSKIP("this PostgreSQL cluster does not ask velko_senha for a password (started by an older scripts/pg-cluster.sh)");
    } catch (const db::DatabaseError &) {
    }
    if (source == QLatin1String("PGPASSWORD")) {
        qputenv("PGPASSWORD", senha.toUtf8());
    } else if (source == QLatin1String("PGPASSFILE")) {
        QFile f(passfile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The stars match any host, port and database, so the line is chosen by the role alone.
        f.write(QStringLiteral("*:*:*:velko_senha:%1\n").arg(senha).toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));  // libpq ignores a file others may read
    } else {
        // The wrong password contains the right one, so the check of the message below would
        // notice either of them being shown.
        qputenv("PGPASSWORD", "x" + senha.toUtf8());
    }
    if (opens) {
        QCOMPARE(currentUser(), QStringLiteral("velko_senha"));
    } else {
        try {
            currentUser();
            QFAIL("a wrong password must be refused");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(!e.message().contains(senha), qPrintable(e.message()));
        }
    }
}

void TestSuiteDatabase::terminalName_data()
{
    QTest::addColumn<QString>("clientName");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("esperado");
    // A client name that is missing or ruled out gives way to the host name, and the result is in
    // upper case. This host name has 14 characters and stays whole.
    QTest::newRow("unset") << QString() << "balanca-dif-01" << "BALANCA-DIF-01";
    QTest::newRow("console") << "Console" << "estacao" << "ESTACAO";
    QTest::newRow("font name") << "MS Sans Serif" << "estacao" << "ESTACAO";
    // Three characters are too few and the host name is used, while '  dif1' below, six with its
    // blanks, is kept.
    QTest::newRow("three characters") << "abc" << "estacao" << "ESTACAO";
    QTest::newRow("question mark") << "cli?nte" << "estacao" << "ESTACAO";
    QTest::newRow("y diaeresis") << QStringLiteral("cliente\u00ff") << "estacao" << "ESTACAO";
    QTest::newRow("blanks kept") << "  dif1" << "estacao" << "  DIF1";
    // Of the 20 letters, a to o remain, which is 15. An empty client name counts as missing, like
    // the null one in the first row.
    QTest::newRow("host cut to 15") << "" << "abcdefghijklmnopqrst" << "ABCDEFGHIJKLMNO";
}

void TestSuiteDatabase::terminalName()
{
    QFETCH(QString, clientName);
    QFETCH(QString, hostName);
    // Both names are passed in, so the outcome does not depend on the machine that runs the test.
    QTEST(suite::nomeTerminal(clientName, hostName), "esperado");
}

// A suite of the layout before the weighing order: refused as it is (on
// SQLite), brought up once by upgrade, usable afterwards.
void TestSuiteDatabase::upgradeFromPreviousLayout()
{
    VELKO_FETCH_ENGINE();
    // The demo brings weighing rows, so the upgrade has to add its columns to a table with data in
    // it.
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // Takes the layout back one step by removing the two columns; the sequence that goes with them
    // is removed separately for each engine below.
    const QStringList antes{QStringLiteral("ALTER TABLE VELKO_PEC.CARCACA_PESAGEM DROP COLUMN ORDEM_PESAGEM1"),
                            QStringLiteral("ALTER TABLE VELKO_PEC.CARCACA_PESAGEM DROP COLUMN ORDEM_PESAGEM2")};
    if (dbEngine == db::Engine::SQLite) {
        // Closed first, because the file is then altered through a plain Qt connection under
        // another name.
        t.database().close();
        const QString arquivo = suite::connectionSettings(t.target()).databaseName;
        {
            QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("layout_anterior"));
            s.setDatabaseName(arquivo);
            QVERIFY(s.open());
            QSqlQuery q(s);
            // QSqlQuery sends the text as it stands, so the schema-qualified names must be mapped
            // here to the ones the SQLite file uses.
            for (const QString &sql : antes)
                QVERIFY2(q.exec(db::SqliteDialect::mapNames(sql)), qPrintable(q.lastError().text()));
            // Sequences are rows of a table in a second file on SQLite, so that file is attached,
            // and deleting the row stands for DROP SEQUENCE.
            QVERIFY(q.exec(QStringLiteral("ATTACH DATABASE '%1' AS seq").arg(db::SqliteDialect::sequenceFile(arquivo))));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM seq.suite_sequence WHERE name = 'VELKO_PEC.SQ_ORDEM_PESAGEM'")));
            // SQLite keeps this number in the database file. It marks the file as layout 2, which
            // the refusal below must name.
            QVERIFY(q.exec(QStringLiteral("PRAGMA main.user_version = 2")));
            s.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("layout_anterior"));
        try {
            t.database().open();
            QFAIL("a suite of the previous layout was opened");
        } catch (const db::DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("layout 2")), qPrintable(e.message()));
        }
    } else {
        // PostgreSQL can undo the step over the suite's own connection. No layout number is set
        // and no refusal is expected here.
        for (const QString &sql : antes)
            exec(sql);
        exec(QStringLiteral("DROP SEQUENCE VELKO_PEC.SQ_ORDEM_PESAGEM"));
        t.database().close();
    }

    // Returns one text per step carried out. From layout 2 to 3 that is a single step, so the list
    // has one entry.
    const QStringList feito = suite::upgrade(t.target());
    QCOMPARE(feito.size(), 1);
    QVERIFY2(feito.first().startsWith(QLatin1String("layout 3: ")), qPrintable(feito.first()));
    QVERIFY(suite::upgrade(t.target()).isEmpty());   // once only

    t.database().open();
    // Equal counts mean that every weighing row has both columns, and both null: the upgrade makes
    // up no order for rows weighed before it.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM WHERE ORDEM_PESAGEM1 IS NULL "
                                   "AND ORDEM_PESAGEM2 IS NULL")),
             scalar(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM")));
    // The sequence was removed above, so drawing 1 shows that the upgrade made it again from the
    // start.
    QCOMPARE(scalar(QStringLiteral("SELECT %1 FROM DUAL").arg(dialect().nextValue(QStringLiteral("VELKO_PEC.SQ_ORDEM_PESAGEM"))))
                 .toInt(),
             1);
}

// Provides a QCoreApplication, which Qt needs to load its SQL drivers, without asking for a
// display.
QTEST_GUILESS_MAIN(TestSuiteDatabase)
#include "test_suite_database.moc"
