// The automatic quality lookup against the HTTPS simulator, on the demo
// database of both engines.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "SimulatorFixture.h"
#include "TestSuiteDb.h"
#include "DispositivoFifo.h"
#include "db/Database.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "station/FluxoPesagemDIF.h"
#include "station/ModeloPesagemDIF.h"
#include "station/ServicosEstacaoPadrao.h"
#include "suite/DemoData.h"
#include "suite/TerminalName.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using servicesim::Behaviour;
using servicesim::Target;
using testing_support::executa;
using testing_support::valor;

namespace {

const QDate kDia = QDate::currentDate();

// One station with the real services, its dialogs recorded.
struct Estacao {
    DialogosGravados dialogos;
    ServicosEstacaoPadrao servicos{dialogos};
    FluxoPesagemDIF fluxo{dialogos, servicos};

    Estacao()
    {
        fluxo.setPausaConfirmacaoMs(0);
        if (!fluxo.cria(1, QDateTime(kDia, QTime(8, 0))))
            throw std::runtime_error("no storage address");
        fluxo.mostra(suite::nomeTerminalLocal(), true);
    }
    void registra(const QString &tag, double peso)
    {
        fluxo.setEtiqueta(tag);
        QVERIFY(fluxo.identifica());
        fluxo.RegistraPesagemDIF(peso);
    }
};

QJsonObject corpo(const servicesim::RecordedRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

// Waits until every label job has ended.
void esperaEtiquetas() { QTRY_COMPARE_WITH_TIMEOUT(labels::TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000); }

int registrosDeLog() { return valor("SELECT COUNT(*) FROM VELKO_MAT.INTEGRACAO_LOG").toInt(); }

} // namespace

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
    void init();
    void consultaClassificacaoAutomatica_data() { testing_support::engineTable(); }
    void consultaClassificacaoAutomatica();
    void classificacaoAutomaticaNaIdentificacao_data() { testing_support::engineTable(); }
    void classificacaoAutomaticaNaIdentificacao();
    void regrasEtiqueta_data();
    void regrasEtiqueta();
    void relatorios_data() { testing_support::engineTable(); }
    void relatorios();
    void servicoForaDoAr_data() { testing_support::engineTable(); }
    void servicoForaDoAr();
    void etiquetas_data() { testing_support::engineTable(); }
    void etiquetas();

private:
    // The demo's service addresses point at the simulator.
    void apontaSimulador();
};

void TestServicosEstacao::init() { m_server->sim().reset(); }

void TestServicosEstacao::apontaSimulador()
{
    executa("UPDATE VELKO_MAT.INTEGRACAO_API SET URL = :U", {m_server->baseUrl()});
    executa("UPDATE VELKO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = REPLACE(STORED_PROCEDURE, :D, :U)",
            {QString::fromLatin1(suite::demo::kUrlServicos), m_server->baseUrl()});
}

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

void TestServicosEstacao::classificacaoAutomaticaNaIdentificacao()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    executa("UPDATE VELKO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2");
    {
        // The service refuses: its message, no quality, the scale stays unarmed.
        Estacao e;
        Behaviour recusa;
        recusa.kind = Behaviour::Kind::ClassificationCodeTrue;
        recusa.text = QStringLiteral("Carcaça sem imagem");
        m_server->sim().enqueue(Target::ClassificationQuery, recusa);
        e.fluxo.setEtiqueta(QStringLiteral("1024"));
        QVERIFY(!e.fluxo.identifica());
        QCOMPARE(e.dialogos.erros.size(), 1);
        QVERIFY2(e.dialogos.erros[0].endsWith(QStringLiteral("Erro: Carcaça sem imagem")), qPrintable(e.dialogos.erros[0]));
        QVERIFY(!e.fluxo.modelo().Q_QualidadeCarcaca.isActive());
        QVERIFY(e.fluxo.pausa_leitura);
        QVERIFY(!e.fluxo.carcacaPronta());
        // The next lookup finds the quality list open again and positions it.
        m_server->sim().setGrading(3, QStringLiteral("Acabamento uniforme"));
        e.fluxo.setEtiqueta(QStringLiteral("1025"));
        QVERIFY(e.fluxo.identifica());
        QCOMPARE(e.fluxo.modelo().Q_QualidadeCarcaca.fieldByName("ID_QUALIDADE_CARCACA").asInteger(), 3);
        QVERIFY(!e.fluxo.pausa_leitura);
        QCOMPARE(e.dialogos.erros.size(), 1);
    }
    {
        // No service registered for the company: the message, and the carcass is armed without a quality lookup.
        executa("UPDATE VELKO_PEC.PARAMETROS SET ID_API_CLASS_AUTO_CARCACA = 0");
        m_server->sim().reset();
        Estacao e;
        e.fluxo.setEtiqueta(QStringLiteral("1024"));
        QVERIFY(e.fluxo.identifica());
        QCOMPARE(e.dialogos.erros.size(), 1);
        QVERIFY(e.dialogos.erros[0].startsWith(QStringLiteral("Atenção! Api Classificação Automatizada 2.0 não informada")));
        QVERIFY(!e.fluxo.pausa_leitura);
        QVERIFY(e.fluxo.carcacaPronta());
        QVERIFY(m_server->sim().requests().isEmpty());
    }
}

void TestServicosEstacao::regrasEtiqueta_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("local");
    QTest::addColumn<QString>("quando");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<bool>("imprime");
    const struct {
        const char *nome;
        int local;
        const char *quando, *banda;
        bool imprime;
    } casos[] = {
        {"S-half-B", 1, "S", "B", true},   {"S-half-A", 1, "S", "A", false}, {"C-half-A", 1, "C", "A", true},
        {"C-half-B", 1, "C", "B", true},   {"other-place", 0, "C", "A", false}, {"other-rule", 1, "N", "B", false},
    };
    for (db::Engine e : testing_support::engines())
        for (const auto &c : casos)
            QTest::addRow("%s-%s", qPrintable(testing_support::engineName(e)), c.nome)
                << int(e) << c.local << QString::fromLatin1(c.quando) << QString::fromLatin1(c.banda) << c.imprime;
}

void TestServicosEstacao::regrasEtiqueta()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, local);
    QFETCH(QString, quando);
    QFETCH(QString, banda);
    QFETCH(bool, imprime);
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = :L, QUANDO_IMP_ETQ_CARCACA_ABATE = :Q",
            {local, quando});
    ModeloPesagemDIF m;
    m.abreParametroCompraGado(1);
    QCOMPARE(ServicosEstacaoPadrao::DeveImprimirEtiqueta(m.Q_ParametroCompraGado, banda), imprime);
}

void TestServicosEstacao::relatorios()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0");
    Estacao e;
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);

    // Half A: half 1 reported, marked as weighed at the DIF.
    e.registra(QStringLiteral("1024"), 120);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    auto operacoes = m_server->sim().requestsTo(Target::EcoTraceOperation);
    QCOMPARE(operacoes.size(), 1);
    QVERIFY2(operacoes[0].pathOnly().endsWith(QLatin1String("/Ecotrace/EnviaClassificacaoAbate")),
             qPrintable(operacoes[0].path));
    QJsonObject c = corpo(operacoes[0]);
    QCOMPARE(c.value("in_nr_banda").toInt(), 1);
    QCOMPARE(c.value("in_dif").toString(), QStringLiteral("S"));
    // Decimals travel as text with two places.
    QCOMPARE(c.value("in_peso").toString(), QStringLiteral("-1.00"));
    QCOMPARE(c.value("in_id_destino_mercado").toString(), QStringLiteral("%1.00").arg(
                 valor("SELECT PROCEDENCIA_CLASSFINAL FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt()));
    QCOMPARE(c.value("in_cod_barra_ind").toString(), QStringLiteral("R0000000000024"));
    QCOMPARE(c.value("in_nr_sequencial").toInt(), 24);
    const int lote = valor("SELECT ID_LOTE_ABATE FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt();
    const QString loteEcotrace = QStringLiteral("%1-%2").arg(1000 + lote).arg(lote);
    QCOMPARE(c.value("in_nr_lote_abate").toString(), loteEcotrace);
    QCOMPARE(c.value("in_flag_contusao").toInt(), 0);
    // The status line said the station was waiting for the service, then for the next badge.
    QStringList textos;
    for (const auto &s : status)
        textos << s.at(1).toString();
    const int enviando = textos.indexOf(QStringLiteral("Enviando Rastreabilidade.."));
    QVERIFY2(enviando >= 0, qPrintable(textos.join('|')));
    QCOMPARE(textos.last(), QStringLiteral("Aguardando Leitura Crachá.. "));
    const QString identificador = valor("SELECT IDENTIFICADOR FROM VELKO_MAT.INTEGRACAO_LOG "
                                        "ORDER BY ID_INTEGRACAO_LOG DESC").toString();
    QCOMPARE(identificador, QStringLiteral("Lote %1 - Sequêncial 24 - Banda 1").arg(loteEcotrace));

    // Half B: halves 1 and 2, one request each.
    m_server->sim().reset();
    executa("INSERT INTO VELKO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
            "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (9001, 24, 1, 'B')");
    e.registra(QStringLiteral("1024"), 130);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    operacoes = m_server->sim().requestsTo(Target::EcoTraceOperation);
    QCOMPARE(operacoes.size(), 2);
    QCOMPARE(corpo(operacoes[0]).value("in_nr_banda").toInt(), 1);
    QCOMPARE(corpo(operacoes[0]).value("in_flag_contusao").toInt(), 0);
    QCOMPARE(corpo(operacoes[1]).value("in_nr_banda").toInt(), 2);
    QCOMPARE(corpo(operacoes[1]).value("in_flag_contusao").toInt(), 1);

    // The weight rescue, in the mode that reports it: both halves' weights.
    executa("UPDATE VELKO_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 2");
    Estacao resgate;
    m_server->sim().reset();
    resgate.registra(QStringLiteral("1025"), 140);
    QVERIFY2(resgate.dialogos.todas().isEmpty(), qPrintable(resgate.dialogos.todas().join('\n')));
    operacoes = m_server->sim().requestsTo(Target::EcoTraceOperation);
    QCOMPARE(operacoes.size(), 2);
    QVERIFY(operacoes[1].pathOnly().endsWith(QLatin1String("/Ecotrace/AtualizaPesoResgate")));
    c = corpo(operacoes[1]);
    QCOMPARE(c.value("in_nr_banda").toInt(), 1);
    QCOMPARE(c.value("in_peso").toString(), QStringLiteral("140.00"));
    QCOMPARE(c.value("in_nr_sequencial").toInt(), 25);
    QVERIFY(c.value("in_nr_lote_abate").toString().endsWith(QStringLiteral("-%1").arg(lote)));
}

void TestServicosEstacao::servicoForaDoAr()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0");
    Estacao e;
    // The service accepts connections and answers nothing within the client's second.
    Behaviour lento;
    lento.kind = Behaviour::Kind::Slow;
    lento.delayMs = 2500;
    m_server->sim().enqueue(Target::EcoTraceLogin, lento, 3);
    const int logAntes = registrosDeLog();
    QElapsedTimer relogio;
    relogio.start();
    e.registra(QStringLiteral("1024"), 120);
    const qint64 lentoMs = relogio.elapsed();
    // The weighing is recorded; the failed attempts are in the log, not on the operator's screen.
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QCOMPARE(valor("SELECT CLASSIFICADO_DIF FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt(), 1);
    QCOMPARE(registrosDeLog() - logAntes, 3);
    QCOMPARE(m_server->sim().requestsTo(Target::EcoTraceOperation).size(), 0);

    // Down altogether: connections refused.
    m_server->sim().setDown(true);
    relogio.restart();
    e.registra(QStringLiteral("1024"), 130);
    const qint64 foraMs = relogio.elapsed();
    m_server->sim().setDown(false);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QCOMPARE(valor("SELECT CLASSIFICADO_DIF_BANDA_B FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt(), 1);
    QCOMPARE(registrosDeLog() - logAntes, 3 + 2 * 3);   // halves 1 and 2, three attempts each
    qInfo("registration with a silent service: %lld ms; with the service down: %lld ms", lentoMs, foraMs);
}

void TestServicosEstacao::etiquetas()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    QTemporaryDir pasta;
    testing_support::DispositivoFifo impressora(pasta.filePath(QStringLiteral("lp0")));
    executa("UPDATE VELKO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = :P, LOCAL_IMP_ETQ_RASTREABILIDADE = 1, "
            "QUANDO_IMP_ETQ_CARCACA_ABATE = 'S'",
            {impressora.caminho()});
    {
        // "S": only the second half's registration prints the carcass label.
        Estacao e;
        e.registra(QStringLiteral("1024"), 120);
        esperaEtiquetas();
        QCOMPARE(impressora.recebido(), QByteArray());
        e.registra(QStringLiteral("1024"), 130);
        esperaEtiquetas();
        const QByteArray todas = impressora.recebido();
        QCOMPARE(todas.count("^XZ"), 1);
        QVERIFY2(todas.contains("CRACHA 1024  BANDA B"), todas.constData());
        QVERIFY2(todas.contains("130 KG"), todas.constData());
        QVERIFY2(todas.contains("R0000000000024"), todas.constData());
        QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));

        // A weighing row key of 0 starts no label, whatever the rules say.
        impressora.limpa();
        e.servicos.imprimeEtiquetaCarcaca(e.fluxo.modelo(), QStringLiteral("B"), 0);
        esperaEtiquetas();
        QCOMPARE(impressora.recebido(), QByteArray());
    }
    executa("UPDATE VELKO_PEC.PARAMETROS SET QUANDO_IMP_ETQ_CARCACA_ABATE = 'C'");
    {
        // "C": every registration prints, here half A.
        Estacao e;
        e.registra(QStringLiteral("1025"), 140);
        esperaEtiquetas();
        const QByteArray todas = impressora.recebido();
        QVERIFY2(todas.contains("CRACHA 1025  BANDA A"), todas.constData());
        QVERIFY2(todas.contains("140 KG"), todas.constData());
    }
}

QTEST_GUILESS_MAIN(TestServicosEstacao)
#include "test_servicos_estacao.moc"
