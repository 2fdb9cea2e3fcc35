// The automatic quality lookup against the HTTPS simulator, on the demo
// database of both engines.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "SimulatorFixture.h"
#include "TestSuiteDb.h"
#include "station/ModeloPesagemDIF.h"
#include "station/ServicosEstacaoPadrao.h"

#include <QTest>
#include <memory>

using servicesim::Behaviour;
using servicesim::Target;
using testing_support::executa;

class TestServicosEstacao : public QObject {
    Q_OBJECT
    std::unique_ptr<testing_support::TestCertificates> m_certs;
    std::unique_ptr<testing_support::RunningSimulator> m_server;

private slots:
    void initTestCase()
    {
        m_certs = std::make_unique<testing_support::TestCertificates>();
        QVERIFY2(m_certs->ok(), qPrintable(m_certs->error()));
        m_server = std::make_unique<testing_support::RunningSimulator>(*m_certs);
        qputenv("VELKO_CA_FILE", m_certs->caFile().toLocal8Bit());
    }
    void cleanupTestCase()
    {
        m_server.reset();
        qunsetenv("VELKO_CA_FILE");
    }
    void consultaClassificacaoAutomatica_data() { testing_support::engineTable(); }
    void consultaClassificacaoAutomatica();
};

void TestServicosEstacao::consultaClassificacaoAutomatica()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), QDate::currentDate());
    executa("UPDATE VELKO_MAT.INTEGRACAO_API SET URL = :U", {m_server->baseUrl()});
    m_server->sim().reset();
    ModeloPesagemDIF m;
    m.abreParametroCompraGado(1);
    m.abreQualidadeCarcaca();
    DialogosGravados d;
    ServicosEstacaoPadrao s(d);
    const QDate dia(2026, 3, 7);

    // The service's grade positions the quality list.
    m_server->sim().setGrading(4, QStringLiteral("Gordura uniforme"));
    QVERIFY(s.consultaClassificacaoAutomatica(m, QStringLiteral("1024"), 2, dia));
    QVERIFY2(d.erros.isEmpty(), qPrintable(d.erros.join('\n')));
    QCOMPARE(m.Q_QualidadeCarcaca.fieldByName("ID_QUALIDADE_CARCACA").asInteger(), 4);
    const auto consultas = m_server->sim().requestsTo(Target::ClassificationQuery);
    QCOMPARE(consultas.size(), 1);
    QVERIFY2(consultas[0].path.endsWith(QLatin1String("?sequenceNr=1024&sideNr=2&slaughterDt=2026-03-07")),
             qPrintable(consultas[0].path));

    // A grade the station does not know.
    m_server->sim().setGrading(9, QStringLiteral("Desconhecida"));
    QVERIFY(!s.consultaClassificacaoAutomatica(m, QStringLiteral("1024"), 1, dia));
    QCOMPARE(d.erros.last(), QStringLiteral("Atenção! Qualidade da carcaça não localizada! 9 - Desconhecida"));
    QVERIFY(!m.Q_QualidadeCarcaca.isActive());

    // The service refuses: its message, the quality list closed, the identification stops.
    m.abreQualidadeCarcaca();
    Behaviour recusa;
    recusa.kind = Behaviour::Kind::ClassificationCodeTrue;
    recusa.text = QStringLiteral("Carcaça sem imagem");
    m_server->sim().enqueue(Target::ClassificationQuery, recusa);
    QVERIFY(!s.consultaClassificacaoAutomatica(m, QStringLiteral("1024"), 1, dia));
    QCOMPARE(d.erros.last(), QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração "
                                            "2 - CLASSIFICACAO AUTOMATICAErro: Carcaça sem imagem"));
    QVERIFY(!m.Q_QualidadeCarcaca.isActive());

    // No service registered: the message, and the identification goes on.
    executa("UPDATE VELKO_PEC.PARAMETROS SET ID_API_CLASS_AUTO_CARCACA = 0");
    m.abreParametroCompraGado(1);
    QVERIFY(s.consultaClassificacaoAutomatica(m, QStringLiteral("1024"), 1, dia));
    QVERIFY(d.erros.last().startsWith(QStringLiteral("Atenção! Api Classificação Automatizada 2.0 não informada")));
}

QTEST_GUILESS_MAIN(TestServicosEstacao)
#include "test_servicos_estacao.moc"
