// A session whose server goes away: ended from the server, the server
// restarted while idle and inside a transaction, a standby promoted; and an
// embedded suite whose file stops taking writes.
#include "PrivateCluster.h"
#include "TestSuiteDb.h"
#include "db/ConnectionWatch.h"
#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testing_support::PrivateCluster;
using testing_support::TestSuiteDb;

namespace {

QVariant valor(const QString &alias, const QString &sql)
{
    db::Query q(alias);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

void executa(const QString &alias, const QString &sql)
{
    db::Query q(alias);
    q.setSql(sql);
    q.execSql();
}

// A statement kept prepared on the session, run with a value.
int dobro(const QString &alias, int n)
{
    db::Query q(alias);
    q.setSql(QStringLiteral("SELECT CAST(:n AS INTEGER) * 2 AS d FROM DUAL"));
    q.paramByName(QStringLiteral("n")).setInteger(n);
    q.open();
    return int(q.fieldByName(QStringLiteral("d")).asInteger());
}

// The host's session with the module's connection attached to it, as the
// station runs: the company set on it is restored on a reopened session.
struct Estacao {
    explicit Estacao(TestSuiteDb &suite) : host(suite.database())
    {
        modulo.attach(host.session().connectionName());
        modulo.afterReconnect = [this](db::Database &) { ++restauracoes; defineEmpresa(empresa); };
        defineEmpresa(empresa);
        vigia = std::make_unique<db::ConnectionWatch>(modulo);
    }
    void defineEmpresa(int e)
    {
        db::Query q(modulo.alias());
        q.setSql(modulo.dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_EMPRESA"), QStringLiteral(":e")));
        q.paramByName(QStringLiteral("e")).setInteger(e);
        q.open();
    }
    int empresaDaSessao() { return valor(modulo.alias(), QStringLiteral("SELECT velko.pkg_velko_get_empresa() AS e")).toInt(); }
    qint64 pid() { return valor(modulo.alias(), QStringLiteral("SELECT pg_backend_pid() AS p")).toLongLong(); }

    db::Database &host;
    db::Database modulo{QStringLiteral("Modulo")};
    std::unique_ptr<db::ConnectionWatch> vigia;
    int empresa = 7;
    int restauracoes = 0;
};

} // namespace

class TestConexaoServidor : public QObject {
    Q_OBJECT
private slots:
    void sessaoEncerradaPeloServidor();
    void servidorReiniciado();
    void standbyAssume();
    void arquivoSemGravacao_data();
    void arquivoSemGravacao();
};

void TestConexaoServidor::sessaoEncerradaPeloServidor()
{
    VELKO_NEEDS_POSTGRES();
    TestSuiteDb suite(db::Engine::PostgreSQL, false, QStringLiteral("Host"));
    Estacao e(suite);
    QCOMPARE(dobro(e.modulo.alias(), 21), 42);
    const qint64 antes = e.pid();
    QSignalSpy perdida(e.vigia.get(), &db::ConnectionWatch::lost);
    QSignalSpy restabelecida(e.vigia.get(), &db::ConnectionWatch::restored);

    std::unique_ptr<db::Database> outra = suite.openAnother(QStringLiteral("Outra"));
    executa(outra->alias(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(antes));

    // Seen while idle, without a statement of the station's running into it.
    QTRY_COMPARE_WITH_TIMEOUT(perdida.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 10000);
    QVERIFY(e.vigia->connected());
    QCOMPARE(e.restauracoes, 1);
    QVERIFY(e.pid() != antes);
    QCOMPARE(e.empresaDaSessao(), 7);
    // Statements kept on the lost session are prepared again on the new one,
    // the module's and the host's, which share it.
    QCOMPARE(dobro(e.modulo.alias(), 5), 10);
    QCOMPARE(dobro(suite.database().alias(), 6), 12);
    QCOMPARE(e.vigia->reconnections(), 1);
}

void TestConexaoServidor::servidorReiniciado()
{
    VELKO_NEEDS_POSTGRES();
    QTemporaryDir pasta;
    PrivateCluster cluster(pasta.path() + QStringLiteral("/pg"));
    QVERIFY(!cluster.conninfo().isEmpty());
    TestSuiteDb suite(db::Engine::PostgreSQL, false, QStringLiteral("Host"), {}, cluster.conninfo());
    Estacao e(suite);
    executa(e.modulo.alias(), QStringLiteral("CREATE TABLE velko.t_metade (id INTEGER PRIMARY KEY, peso DECIMAL(9,3))"));
    QSignalSpy perdida(e.vigia.get(), &db::ConnectionWatch::lost);
    QSignalSpy restabelecida(e.vigia.get(), &db::ConnectionWatch::restored);

    // Restarted while idle.
    auto reinicio = cluster.start(QStringLiteral("restart"));
    QTRY_COMPARE_WITH_TIMEOUT(perdida.count(), 1, 10000);
    QVERIFY(reinicio->waitForFinished(60000));
    QCOMPARE(reinicio->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 10000);
    QCOMPARE(e.empresaDaSessao(), 7);
    QCOMPARE(dobro(e.modulo.alias(), 4), 8);

    // Restarted inside a transaction: the commit fails as a lost connection,
    // and what the transaction wrote is not there once the session is back.
    e.modulo.startTransaction();
    executa(e.modulo.alias(), QStringLiteral("INSERT INTO velko.t_metade (id, peso) VALUES (1, 118.8)"));
    QVERIFY(cluster.run(QStringLiteral("restart")));
    bool perdidaNoCommit = false;
    try {
        e.modulo.commit();
    } catch (const db::DatabaseError &erro) {
        perdidaNoCommit = erro.connectionLost();
        try {
            e.modulo.rollback();
        } catch (const db::DatabaseError &) {
        }
        QVERIFY(e.vigia->notice(erro));
    }
    QVERIFY(perdidaNoCommit);
    QVERIFY(!e.vigia->connected());
    // While away, a statement fails as a lost connection, never as another error.
    try {
        dobro(e.modulo.alias(), 1);
    } catch (const db::DatabaseError &erro) {
        QVERIFY2(erro.connectionLost(), qPrintable(erro.message()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 2, 10000);
    QVERIFY(!e.modulo.inTransaction());
    QCOMPARE(valor(e.modulo.alias(), QStringLiteral("SELECT COUNT(*) AS n FROM velko.t_metade")).toInt(), 0);
    QCOMPARE(perdida.count(), 2);
    QCOMPARE(e.empresaDaSessao(), 7);
}

void TestConexaoServidor::standbyAssume()
{
    VELKO_NEEDS_POSTGRES();
    QTemporaryDir pasta;
    PrivateCluster primario(pasta.path() + QStringLiteral("/primario"));
    QVERIFY(!primario.conninfo().isEmpty());
    // The suite's database is made before the standby copies the cluster.
    TestSuiteDb suite(db::Engine::PostgreSQL, false, QStringLiteral("Host"), {}, primario.conninfo());
    std::unique_ptr<PrivateCluster> standby = primario.standby(pasta.path() + QStringLiteral("/standby"));
    QVERIFY(!standby->conninfo().isEmpty());
    const auto porta = [](const QString &conninfo) { return conninfo.section(QStringLiteral("port="), 1).section(u' ', 0, 0); };
    const QString banco = suite.target().pgConnInfo.section(QStringLiteral("dbname="), 1).section(u' ', 0, 0);
    // Both servers, the one that takes writes first.
    const QString ambos = QStringLiteral("host=127.0.0.1,127.0.0.1 port=%1,%2 user=postgres dbname=%3 "
                                         "target_session_attrs=read-write")
                              .arg(porta(primario.conninfo()), porta(standby->conninfo()), banco);
    db::Database host(QStringLiteral("Planta"));
    host.setSettings(suite::connectionSettings({db::Engine::PostgreSQL, {}, ambos}));
    host.open();
    db::ConnectionWatch vigia(host);
    executa(host.alias(), QStringLiteral("CREATE TABLE velko.t_metade (id INTEGER PRIMARY KEY)"));
    executa(host.alias(), QStringLiteral("INSERT INTO velko.t_metade (id) VALUES (1)"));
    db::Database leitura(QStringLiteral("Leitura"));
    leitura.setSettings(suite::connectionSettings(
        {db::Engine::PostgreSQL, {}, QString(standby->conninfo()).replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=") + banco)}));
    leitura.open();
    const auto replicadas = [&] {
        try {
            return valor(leitura.alias(), QStringLiteral("SELECT COUNT(*) AS n FROM velko.t_metade")).toInt();
        } catch (const db::DatabaseError &) {
            return -1;  // the table itself is not there yet
        }
    };
    QTRY_COMPARE_WITH_TIMEOUT(replicadas(), 1, 20000);
    leitura.close();

    QSignalSpy restabelecida(&vigia, &db::ConnectionWatch::restored);
    QVERIFY(primario.run(QStringLiteral("stop")));
    QTRY_VERIFY_WITH_TIMEOUT(!vigia.connected(), 10000);
    // The standby answers but takes no writes: the session waits for it to be promoted.
    QTest::qWait(3 * db::ConnectionWatch::kMaxDelayMs);
    QVERIFY(!vigia.connected());
    QVERIFY(standby->run(QStringLiteral("promote")));
    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 15000);
    QCOMPARE(valor(host.alias(), QStringLiteral("SELECT inet_server_port() AS p")).toString(), porta(standby->conninfo()));
    QCOMPARE(valor(host.alias(), QStringLiteral("SELECT CAST(pg_is_in_recovery() AS INTEGER) AS r")).toInt(), 0);
    executa(host.alias(), QStringLiteral("INSERT INTO velko.t_metade (id) VALUES (2)"));
    QCOMPARE(valor(host.alias(), QStringLiteral("SELECT COUNT(*) AS n FROM velko.t_metade")).toInt(), 2);
}

void TestConexaoServidor::arquivoSemGravacao_data()
{
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("volta");
    // A file that cannot grow is what a full disk does to the engine; a
    // session that may only read, a folder or file that no longer takes writes.
    QTest::newRow("cheio") << QStringLiteral("PRAGMA max_page_count = %1") << int(db::DatabaseError::Kind::StorageFull)
                           << QStringLiteral("PRAGMA max_page_count = 1073741823");
    QTest::newRow("somente leitura") << QStringLiteral("PRAGMA query_only = 1")
                                     << int(db::DatabaseError::Kind::StorageReadOnly)
                                     << QStringLiteral("PRAGMA query_only = 0");
}

void TestConexaoServidor::arquivoSemGravacao()
{
    QFETCH(QString, pragma);
    QFETCH(int, tipo);
    QFETCH(QString, volta);
    TestSuiteDb suite(db::Engine::SQLite);
    const QString alias = suite.database().alias();
    executa(alias, QStringLiteral("CREATE TABLE velko.t_metade (id INTEGER PRIMARY KEY, texto VARCHAR(4000))"));
    executa(alias, QStringLiteral("INSERT INTO velko.t_metade (id, texto) VALUES (1, 'antes')"));
    const int paginas = valor(alias, QStringLiteral("PRAGMA page_count")).toInt();
    executa(alias, pragma.contains(u'%') ? pragma.arg(paginas) : pragma);

    db::Database &banco = suite.database();
    bool recusada = false;
    try {
        banco.startTransaction();
        executa(alias, QStringLiteral("UPDATE velko.t_metade SET texto = 'depois' WHERE id = 1"));
        db::Query q(alias);
        q.setSql(QStringLiteral("INSERT INTO velko.t_metade (id, texto) VALUES (:id, :t)"));
        for (int i = 2; i < 200; ++i) {
            q.paramByName(QStringLiteral("id")).setInteger(i);
            q.paramByName(QStringLiteral("t")).setString(QString(3000, u'x'));
            q.execSql();
        }
        banco.commit();
    } catch (const db::DatabaseError &erro) {
        recusada = true;
        QCOMPARE(int(erro.kind()), tipo);
        banco.rollback();   // whether or not the engine ended it already
    }
    QVERIFY(recusada);
    QVERIFY(!banco.inTransaction());
    // Nothing of it stayed, and with room again the same work goes through.
    QCOMPARE(valor(alias, QStringLiteral("SELECT texto FROM velko.t_metade WHERE id = 1")).toString(), QStringLiteral("antes"));
    QCOMPARE(valor(alias, QStringLiteral("SELECT COUNT(*) FROM velko.t_metade")).toInt(), 1);
    executa(alias, volta);
    banco.startTransaction();
    executa(alias, QStringLiteral("UPDATE velko.t_metade SET texto = 'depois' WHERE id = 1"));
    banco.commit();
    QCOMPARE(valor(alias, QStringLiteral("SELECT texto FROM velko.t_metade WHERE id = 1")).toString(), QStringLiteral("depois"));
}

QTEST_MAIN(TestConexaoServidor)
#include "test_conexao_servidor.moc"
