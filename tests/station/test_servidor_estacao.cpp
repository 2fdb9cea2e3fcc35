// The station's workflow when the suite's server goes away around a
// registration, on a PostgreSQL cluster of the test's own: the station
// stays up, says so, takes no weight meanwhile, and once the server is back
// finds out whether the half was recorded, never recording it twice.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "PrivateCluster.h"
#include "TestSuiteDb.h"
#include "db/ConnectionWatch.h"
#include "db/Database.h"
#include "station/FluxoPesagemDIF.h"
#include "suite/TerminalName.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

using station::FluxoPesagemDIF;

using testing_support::PrivateCluster;
using testing_support::TestSuiteDb;
using testing_support::valor;
using testing_support::ra;
using testing_support::ocorrenciasDe;

namespace {

const QDate kDia = QDate::currentDate();

struct Estacao {
    DialogosGravados dialogos;
    ServicosGravados servicos;
    db::ConnectionWatch vigia{db::Database::byAlias(QStringLiteral("Data_Base"))};
    FluxoPesagemDIF fluxo{dialogos, servicos};

    Estacao()
    {
        fluxo.setPausaConfirmacaoMs(0);
        if (!fluxo.cria(1, QDateTime(kDia, QTime(8, 0))))
            throw std::runtime_error("no storage address");
        fluxo.mostra(suite::nomeTerminalLocal(), true);
    }
    // Identifies a tag and types the first occurrence of the list for it.
    void identificaComOcorrencia(const QString &tag)
    {
        fluxo.setEtiqueta(tag);
        QVERIFY(fluxo.identifica());
        fluxo.modelo().Q_Ocorrencia.first();
        fluxo.adicionaOcorrencia();
    }
    int chamadas(const QString &inicio) const
    {
        int n = 0;
        for (const QString &c : servicos.chamadas)
            n += c.startsWith(inicio) ? 1 : 0;
        return n;
    }
};

QString ultimoStatus(const QSignalSpy &status) { return status.isEmpty() ? QString() : status.last().at(1).toString(); }

} // namespace

class TestServidorEstacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reiniciadoNaGravacao();
    void perdidoDepoisDoCommit();
    void reiniciadoNoEstorno();
    void suiteSemGravacao();

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<PrivateCluster> m_cluster;
};

void TestServidorEstacao::initTestCase()
{
    if (!testing_support::engineAvailable(db::Engine::PostgreSQL)) {
        if (qEnvironmentVariableIsSet("VELKO_REQUIRE_PG"))
            QFAIL("PostgreSQL required but VELKO_TEST_PG is not set");
        return;   // the cases on a server are skipped one by one
    }
    m_pasta = std::make_unique<QTemporaryDir>();
    m_cluster = std::make_unique<PrivateCluster>(m_pasta->filePath(QStringLiteral("pg")));
    QVERIFY(!m_cluster->conninfo().isEmpty());
}

void TestServidorEstacao::cleanupTestCase()
{
    m_cluster.reset();
}

// The server restarts while the registration holds its locks: nothing of it
// is recorded, the station says the half is to be weighed again, and the
// next weight records it once, with its occurrence once.
void TestServidorEstacao::reiniciadoNaGravacao()
{
    if (!m_cluster)
        QSKIP("PostgreSQL not configured (VELKO_TEST_PG)");
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Data_Base"), kDia, m_cluster->conninfo());
    Estacao e;
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QSignalSpy gravadas(&e.fluxo, &FluxoPesagemDIF::pesagemGravada);
    QSignalSpy restabelecida(&e.vigia, &db::ConnectionWatch::restored);
    QSignalSpy pesarNovamente(&e.fluxo, &FluxoPesagemDIF::pesarNovamente);
    e.identificaComOcorrencia(QStringLiteral("1030"));
    bool reiniciou = false;
    QObject::connect(&e.fluxo, &FluxoPesagemDIF::travasObtidas, [&] {
        if (!reiniciou)
            reiniciou = m_cluster->run(QStringLiteral("restart"));
    });
    e.fluxo.RegistraPesagemDIF(250);
    QVERIFY(reiniciou);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join(u'\n')));
    QCOMPARE(status.last().at(0).toBool(), true);
    QVERIFY2(ultimoStatus(status).startsWith(QStringLiteral("Sem comunicação com o banco de dados")),
             qPrintable(ultimoStatus(status)));
    QVERIFY(!e.fluxo.suiteDisponivel());
    QCOMPARE(gravadas.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 15000);
    QVERIFY(e.fluxo.suiteDisponivel());
    QCOMPARE(ultimoStatus(status), QStringLiteral("A pesagem da banda A não foi gravada: coloque a banda na balança novamente."));
    QVERIFY(ra("CLASSIFICADO_DIF", 30).isNull());
    QCOMPARE(ocorrenciasDe(30), 0);
    QCOMPARE(pesarNovamente.count(), 1);
    QVERIFY(e.servicos.chamadas.isEmpty());

    // The half is weighed again: recorded once, its occurrence with it.
    e.fluxo.RegistraPesagemDIF(250);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join(u'\n')));
    QCOMPARE(gravadas.count(), 1);
    QCOMPARE(ra("CLASSIFICADO_DIF", 30).toInt(), 1);
    QCOMPARE(ocorrenciasDe(30), 1);
    QCOMPARE(e.chamadas(QStringLiteral("etiqueta A")), 1);
}

// The server ends the session right after the commit: the station does not
// call it a failure, finds the half recorded once the session is back, and
// reports and labels it once.
void TestServidorEstacao::perdidoDepoisDoCommit()
{
    if (!m_cluster)
        QSKIP("PostgreSQL not configured (VELKO_TEST_PG)");
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Data_Base"), kDia, m_cluster->conninfo());
    std::unique_ptr<db::Database> outra = t.openAnother(QStringLiteral("Outra"));
    Estacao e;
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QSignalSpy gravadas(&e.fluxo, &FluxoPesagemDIF::pesagemGravada);
    QSignalSpy restabelecida(&e.vigia, &db::ConnectionWatch::restored);
    const qlonglong pid = valor("SELECT pg_backend_pid()").toLongLong();
    e.identificaComOcorrencia(QStringLiteral("1030"));
    bool encerrada = false;
    QObject::connect(&e.fluxo, &FluxoPesagemDIF::pesagemGravada, [&] {
        if (!std::exchange(encerrada, true)) {
            db::Query fim(outra->alias());
            fim.setSql(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
            fim.open();
        }
    });
    e.fluxo.RegistraPesagemDIF(250);
    QVERIFY(encerrada);
    QCOMPARE(gravadas.count(), 1);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join(u'\n')));
    QVERIFY(!ultimoStatus(status).contains(QStringLiteral("Erro")));

    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(e.chamadas(QStringLiteral("etiqueta A")), 1, 5000);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join(u'\n')));
    QCOMPARE(gravadas.count(), 1);
    QCOMPARE(e.chamadas(QStringLiteral("classificacao A")), 1);
    QCOMPARE(ra("CLASSIFICADO_DIF", 30).toInt(), 1);
    QCOMPARE(ocorrenciasDe(30), 1);
    // The occurrence list holds nothing waiting to be written again.
    QVERIFY(!e.fluxo.modelo().Q_OcorrenciaGrid.updatesPending());
    QVERIFY(!e.fluxo.carcacaPronta());
}

// The server restarts while a reversal waits for the carcass's lock: the
// reversal is not said to be done, nothing of it stays, and once the server
// is back the same reversal goes through.
void TestServidorEstacao::reiniciadoNoEstorno()
{
    if (!m_cluster)
        QSKIP("PostgreSQL not configured (VELKO_TEST_PG)");
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Data_Base"), kDia, m_cluster->conninfo());
    std::unique_ptr<db::Database> outra = t.openAnother(QStringLiteral("Outra"));
    Estacao e;
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QSignalSpy restabelecida(&e.vigia, &db::ConnectionWatch::restored);
    e.fluxo.setEtiqueta(QStringLiteral("1030"));
    QVERIFY(e.fluxo.identifica());
    e.fluxo.RegistraPesagemDIF(250);
    QCOMPARE(ra("CLASSIFICADO_DIF", 30).toInt(), 1);

    // Another station holds the carcass; the server restarts while the reversal waits for it.
    outra->startTransaction();
    db::Query trava(outra->alias());
    trava.setSql(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 30 FOR UPDATE"));
    trava.open();
    std::thread reinicio([this] {
        QThread::msleep(700);
        m_cluster->run(QStringLiteral("restart"));
    });
    const bool estornada = e.fluxo.EstornaPesagem();
    reinicio.join();
    QVERIFY(!estornada);
    QVERIFY2(e.dialogos.erros.isEmpty(), qPrintable(e.dialogos.erros.join(u'\n')));
    QVERIFY(std::any_of(status.begin(), status.end(), [](const QList<QVariant> &m) {
        return m.at(0).toBool() && m.at(1).toString().startsWith(QStringLiteral("Sem comunicação com o banco de dados"));
    }));
    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 15000);
    QCOMPARE(ra("CLASSIFICADO_DIF", 30).toInt(), 1);

    QVERIFY(e.fluxo.EstornaPesagem());
    QVERIFY2(e.dialogos.erros.isEmpty(), qPrintable(e.dialogos.erros.join(u'\n')));
    QVERIFY(ra("CLASSIFICADO_DIF", 30).isNull());
}

// The embedded suite stops taking writes during a registration (a folder or
// file made read-only; a full disk is refused the same way, see the data
// layer's test): the station says so in its own words, nothing of the half
// stays, and once it takes writes again the same half registers.
void TestServidorEstacao::suiteSemGravacao()
{
    TestSuiteDb t(db::Engine::SQLite, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    QSignalSpy gravadas(&e.fluxo, &FluxoPesagemDIF::pesagemGravada);
    e.identificaComOcorrencia(QStringLiteral("1030"));
    testing_support::executa(QStringLiteral("PRAGMA query_only = 1"));
    e.fluxo.RegistraPesagemDIF(250);
    QCOMPARE(gravadas.count(), 0);
    QCOMPARE(e.dialogos.erros,
             QStringList{QStringLiteral("O banco de dados não aceita gravação (pasta ou arquivo sem permissão de "
                                        "escrita): nada foi gravado. Corrija a permissão e repita a operação.")});
    QVERIFY(!db::Database::byAlias(QStringLiteral("Data_Base")).inTransaction());
    QVERIFY(ra("CLASSIFICADO_DIF", 30).isNull());
    QCOMPARE(ocorrenciasDe(30), 0);
    QVERIFY(e.fluxo.suiteDisponivel());

    testing_support::executa(QStringLiteral("PRAGMA query_only = 0"));
    e.dialogos.erros.clear();
    e.fluxo.RegistraPesagemDIF(250);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join(u'\n')));
    QCOMPARE(gravadas.count(), 1);
    QCOMPARE(ra("CLASSIFICADO_DIF", 30).toInt(), 1);
    QCOMPARE(ocorrenciasDe(30), 1);
}

QTEST_MAIN(TestServidorEstacao)
#include "test_servidor_estacao.moc"
