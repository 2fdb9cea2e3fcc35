/*
 * Checks, on each database engine, how a traceability client gets its company credentials and the
 * addresses of its API resources from the integration tables. Each database test opens a
 * TestSuiteDb for its engine row and seeds it before building the object under test.
 * TFMXAutenticacao raises from its constructor when the API name is not found or the URL is
 * missing, while TFMXRecursosAPI raises on the single lookup and reports the id of the row it last
 * found. URL splitting is tested without a database.
 */
#include "TraceabilityDb.h"

#include "TestSuiteDb.h"
#include "traceability/FMXAutenticacao.h"
#include "traceability/FMXRecursosAPI.h"
#include "traceability/TraceabilityError.h"

#include "db/Query.h"

#include <QTest>

using namespace traceability;

// Credentials and the resource registry on both engines.
class TestRegistry : public QObject {
    Q_OBJECT

private:
    // Shared by the _data slots of the database tests. It sits outside the slots section, so Qt
    // Test does not run it as a test of its own.
    static void engineRows()
    {
        testing_support::engineTable();
    }

    // A null QString is bound as SQL NULL and a blank one as text, so a test can store both kinds
    // of missing URL.
    static void setUrl(int id, const QString &url)
    {
        db::Query q;
        q.setSql(QStringLiteral("UPDATE VELKO_MAT.INTEGRACAO_API SET URL = :URL WHERE ID_INTEGRACAO_API = :ID"));
        if (url.isNull())
            q.paramByName(QStringLiteral("URL")).setNull(db::ParamType::String);
        else
            q.paramByName(QStringLiteral("URL")).setString(url);
        q.paramByName(QStringLiteral("ID")).setInteger(id);
        q.execSql();
    }

private slots:
    void urlSplit_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("porta");
        QTest::newRow("host and port") << "https://servicos.example.com:8443" << "servicos.example.com" << "8443";
        QTest::newRow("host only") << "https://servicos.example.com" << "servicos.example.com" << "";
        // The port is what follows the colon, cut at ten characters and not at the slash:
        // 8443/api/v.
        QTest::newRow("path after port, ten characters") << "https://h.example:8443/api/v1/ecotrace" << "h.example"
                                                         << "8443/api/v";
        QTest::newRow("no scheme loses first character") << "xhost:80" << "host" << "80";
        // The blank before the scheme goes away with it, but the one at the end stays in the port.
        QTest::newRow("surrounding blanks kept") << " https://h:1 " << "h" << "1 ";
    }

    void urlSplit()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(QString, porta);
        QString h, p;
        TFMXAutenticacao::separaURL(url, h, p);
        QCOMPARE(h, host);
        QCOMPARE(p, porta);
    }

    void credentials_data() { engineRows(); }

    void credentials()
    {
        VELKO_FETCH_ENGINE();
        testing_support::TestSuiteDb db(dbEngine, false);
        testing_support::seedTraceability(QStringLiteral("https://servicos.example.com:8443"), QStringLiteral("pw-eco"),
                                          QStringLiteral("pw-ia"));

        // By name (API id 0): the row whose upper-cased NOME is ECOTRACE.
        TFMXAutenticacao porNome(QStringLiteral("Data_Base"), 1, QStringLiteral("ECOTRACE"), 0);
        QCOMPARE(porNome.CNPJ(), QStringLiteral("11222333000181"));
        QCOMPARE(porNome.EMAIL(), QStringLiteral("dif@velko-demo.com.br"));
        QCOMPARE(porNome.SENHA(), QStringLiteral("pw-eco"));
        QCOMPARE(porNome.HOST(), QStringLiteral("servicos.example.com"));
        QCOMPARE(porNome.PORTA(), QStringLiteral("8443"));
        QCOMPARE(porNome.BASEURL(), QStringLiteral("https://servicos.example.com:8443"));
        QCOMPARE(porNome.DBNAME(), QStringLiteral("Data_Base"));
        QVERIFY(!porNome.IsDBX());

        // By id, whatever the name; and a company without a row has an empty CNPJ.
        TFMXAutenticacao porId(&db.database(), 99, QStringLiteral("ECOTRACE"), 7);
        // Id 7 wins over the name ECOTRACE, which belongs to another row.
        QCOMPARE(porId.EMAIL(), QStringLiteral("dif-ia@velko-demo.com.br"));
        QCOMPARE(porId.BASEURL(), QStringLiteral("https://servicos.example.com:8443/ia"));
        QCOMPARE(porId.CNPJ(), QString());
        QVERIFY(porId.IsDBX());
        QCOMPARE(porId.SQLCONNECTION(), &db.database());
        QVERIFY(porId.DBNAME().isEmpty());
        // Setting a name switches the object from the connection it was given to a named one, so
        // the pointer must be gone.
        porId.setDBNAME(QStringLiteral("Outro"));
        QVERIFY(!porId.IsDBX());
        QCOMPARE(porId.SQLCONNECTION(), nullptr);

        // The name is not folded on the caller's side.
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, TFMXAutenticacao(QStringLiteral("Data_Base"), 1, QStringLiteral("ecotrace"), 0));

        for (const QString &blank : {QString(), QStringLiteral("   ")}) {
            // Overwrites the URL that seeding stored for ECOTRACE, so it has to come after
            // seedTraceability.
            setUrl(1, blank);
            try {
                TFMXAutenticacao semUrl(QStringLiteral("Data_Base"), 1, QStringLiteral("ECOTRACE"), 0);
                // QFAIL records the failure and returns from the test, so the catch below deals
                // only with the constructor's error.
                QFAIL("a missing URL was accepted");
            } catch (const TraceabilityError &e) {
                QCOMPARE(e.message(), QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
            }
        }
    }

    void registry_data() { engineRows(); }

    void registry()
    {
        VELKO_FETCH_ENGINE();
        testing_support::TestSuiteDb db(dbEngine, false);
        testing_support::seedTraceability(QStringLiteral("https://h.example:8443"), QStringLiteral("pw-eco"), QStringLiteral("pw-ia"));

        TFMXRecursosAPI porNome(QStringLiteral("Data_Base"), QStringLiteral("ECOTRACE"), 0);
        // 0 means that no row has been found yet.
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 0);
        QCOMPARE(porNome.EnviaCorrelacionamentoAbate(), QStringLiteral("https://h.example:8443/Ecotrace/EnviaCorrelacionamentoAbate"));
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 11);
        // Addresses come back trimmed; the same prepared statement serves each lookup.
        QCOMPARE(porNome.CancelaPeso(), QStringLiteral("/Ecotrace/CancelaPeso"));
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 17);
        // The classification resource belongs to API 7, not to ECOTRACE.
        try {
            porNome.ConsultaSequencialIA();
            QFAIL("a resource of another API was found");
        } catch (const TraceabilityError &e) {
            QCOMPARE(e.message(), QStringLiteral("ConsultaSequencial , Recurso não encontrado/não cadastrado"));
        }
        // The failed lookup clears the 17 left by CancelaPeso, so an old id cannot pass for a hit.
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 0);
        QCOMPARE(porNome.EscalaAbate(), QStringLiteral("/Ecotrace/EscalaAbate"));
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 14);

        TFMXRecursosAPI porId(&db.database(), QStringLiteral("ignored"), 7);
        QCOMPARE(porId.ConsultaSequencialIA(), QStringLiteral("/consulta-sequencial"));
        QCOMPARE(porId.ULTIMOIDINTEGRACAO(), 21);
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, porId.EscalaAbate());
        QCOMPARE(porId.ULTIMOIDINTEGRACAO(), 0);

        // A row with a blank address keeps its id and still raises.
        db::Query q;
        // porNome already exists here, so AtualizaPeso sees the blank only if it reads the row
        // when called and not when the object is built.
        q.setSql(QStringLiteral("UPDATE VELKO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '  ' WHERE ID_INTEGRACAO_RECURSO = 16"));
        q.execSql();
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, porNome.AtualizaPeso());
        // 16 tells a row without an address from a missing row, which gives 0.
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 16);
    }

    void registryNameWithQuote_data() { engineRows(); }

    // The API name is bound, never spliced into the statement.
    void registryNameWithQuote()
    {
        VELKO_FETCH_ENGINE();
        testing_support::TestSuiteDb db(dbEngine, false);
        testing_support::seedTraceability(QStringLiteral("https://h.example"), QStringLiteral("pw-eco"), QStringLiteral("pw-ia"));
        // Id 0 selects the lookup by name. Spliced into the SQL, this name would close the quote
        // and make the condition true for other rows, so EscalaAbate could find an address instead
        // of raising.
        TFMXRecursosAPI r(QStringLiteral("Data_Base"), QStringLiteral("X') OR 1=1 OR ('"), 0);
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, r.EscalaAbate());
        QCOMPARE(r.ULTIMOIDINTEGRACAO(), 0);
    }
};

// Supplies main with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
