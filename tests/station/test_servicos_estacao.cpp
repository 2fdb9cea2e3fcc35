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
#include "station/ReimpressaoEtiqueta.h"
#include "station/RelatoriosEmEspera.h"
#include "station/ServicosEstacaoPadrao.h"
#include "suite/DemoData.h"
#include "suite/TerminalName.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using station::FluxoPesagemDIF;
using station::ModeloPesagemDIF;
using station::RelatorioEmEspera;
using station::RelatoriosEmEspera;
using station::ServicosEstacaoPadrao;

using servicesim::Behaviour;
using servicesim::Target;
using testing_support::executa;
using testing_support::valor;

namespace {

// Runs the weighing flow with its real services against a local HTTPS simulator and checks what
// comes out: lookups, classification reports, label bytes, log rows and dialogs. A test first
// creates its database, then writes parameters and service addresses into it, and then builds the
// station or model that reads them. Weighings go in through the flow, which calls the services.
// The simulator, shared by all tests, records the requests, while a FIFO plays the printer.
// Changing the order of these steps would leave a station working with old parameters or
// addresses.
const QDate kDia = QDate::currentDate();

// One station with the real services, its dialogs recorded.
struct Estacao {
    // Declaration order is construction order here: servicos is built from dialogos, and fluxo
    // from both. Moving a member up would hand it an object that does not exist yet.
    DialogosGravados dialogos;
    ServicosEstacaoPadrao servicos{dialogos};
    FluxoPesagemDIF fluxo{dialogos, servicos};

    // Throws where the tests would use QVERIFY: that macro just returns, and the test would go on
    // with a station whose flow was not created. The exception stops the test at the declaration.
    Estacao()
    {
        fluxo.setPausaConfirmacaoMs(0);
        if (!fluxo.cria(1, QDateTime(kDia, QTime(8, 0))))
            throw std::runtime_error("no storage address");
        fluxo.mostra(suite::nomeTerminalLocal(), true);
    }
    // Identifies the badge and then weighs. The caller does not choose the half: the flow does, so
    // the first call for badge 1024 weighs half A and the second half B. A failed QVERIFY leaves
    // this helper without weighing and marks the test failed, but the caller still continues with
    // its next line.
    void registra(const QString &tag, double peso)
    {
        fluxo.setEtiqueta(tag);
        QVERIFY(fluxo.identifica());
        fluxo.RegistraPesagemDIF(peso);
    }
};

// A body that is not a JSON object gives an empty object, so a text comparison on it fails with an
// empty value instead of crashing.
QJsonObject corpo(const servicesim::RecordedRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

// Waits until every label job has ended.
void esperaEtiquetas() { QTRY_COMPARE_WITH_TIMEOUT(labels::TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000); }

// Counts the whole table, whatever service or carcass a row belongs to. A test therefore takes a
// count beforehand and compares the difference.
int registrosDeLog() { return valor("SELECT COUNT(*) FROM VELKO_MAT.INTEGRACAO_LOG").toInt(); }

// The station's log lines, kept while a test looks at them.
QStringList *g_linhasLog = nullptr;
// The handler that was installed before ours. It is kept so that lines can be passed on to it and
// so that it can be put back afterwards.
QtMessageHandler g_handlerAnterior = nullptr;
// Qt takes a plain function pointer as message handler, which cannot carry an object, so the
// target list is reached through a global. Lines of other categories are not collected, but every
// line is passed on and the test output stays complete.
void guardaLinha(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    // The category may be a null pointer, which is compared as an empty name.
    if (g_linhasLog && QLatin1String(contexto.category ? contexto.category : "") == QLatin1String("velko.station"))
        g_linhasLog->append(texto);
    if (g_handlerAnterior)
        g_handlerAnterior(tipo, contexto, texto);
}
// Collects the station's log lines for as long as the object lives. Use one at a time: there is a
// single global list pointer, and the end of an inner object would also cut off the outer one.
struct LinhasDoLog {
    QStringList linhas;
    LinhasDoLog()
    {
        // The list is set before the handler goes in, and the destructor undoes both in reverse
        // order, so the handler is not active without a list to write to.
        g_linhasLog = &linhas;
        g_handlerAnterior = qInstallMessageHandler(guardaLinha);
    }
    ~LinhasDoLog()
    {
        qInstallMessageHandler(g_handlerAnterior);
        g_linhasLog = nullptr;
    }
};

// The classification reports the simulator's record file holds, in order,
// as "carcass/half".
QStringList classificacoesGravadas(const QString &arquivo)
{
    // The file holds one JSON object per line. A file that cannot be opened gives a one-entry list
    // with a text, so a comparison with expected keys shows the cause instead of an empty list.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("no record file")};
    QStringList lista;
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        // Logins and other operations land in the same file and are passed over, so the list
        // counts classification reports alone.
        if (!o.value(QLatin1String("path")).toString().contains(QLatin1String("/Ecotrace/EnviaClassificacaoAbate")))
            continue;
        // The recorded body is itself JSON inside a string and needs a second parse. The carcass
        // comes from the bar code without its first letter, and the number conversion drops the
        // leading zeros: "R0000000000024" with half 1 becomes "24/1".
        const QJsonObject c = QJsonDocument::fromJson(o.value(QLatin1String("body")).toString().toUtf8()).object();
        lista << QStringLiteral("%1/%2")
                     .arg(c.value(QLatin1String("in_cod_barra_ind")).toString().mid(1).toLongLong())
                     .arg(c.value(QLatin1String("in_nr_banda")).toInt());
    }
    return lista;
}

} // namespace

// One simulator serves the whole class, while each data row creates a database of its own. The
// certificates are declared before the server built from them, so they are destroyed after it.
class TestServicosEstacao : public QObject {
    Q_OBJECT
    std::unique_ptr<testing_support::TestCertificates> m_certs;
    std::unique_ptr<testing_support::RunningSimulator> m_server;

private slots:
    // The certificates are checked before the server is built on them. A failure here makes Qt
    // Test skip all test functions. The CA file is published through the environment before the
    // first test can send a request.
    void initTestCase()
    {
        m_certs = std::make_unique<testing_support::TestCertificates>();
        QVERIFY2(m_certs->ok(), qPrintable(m_certs->error()));
        m_server = std::make_unique<testing_support::RunningSimulator>(*m_certs);
        qputenv("VELKO_CA_FILE", m_certs->caFile().toLocal8Bit());
    }
    // Qt Test calls this even after a failed initTestCase, when m_server may still be null;
    // reset() accepts that.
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
    void reimpressao_data() { testing_support::engineTable(); }
    void reimpressao();
    void relatoriosEmEspera_data() { testing_support::engineTable(); }
    void relatoriosEmEspera();

private:
    // The demo's service addresses point at the simulator.
    void apontaSimulador();
};

// Runs before every data row, not once per function, so requests recorded for one engine do not
// count in the next one's checks.
void TestServicosEstacao::init() { m_server->sim().reset(); }

// Service addresses are stored in two places. In INTEGRACAO_API the whole URL is overwritten on
// every row; in INTEGRACAO_RECURSO just the demo's base address inside the text is exchanged and
// the rest stays. Call it after the database exists and before a station is built.
void TestServicosEstacao::apontaSimulador()
{
    executa("UPDATE VELKO_MAT.INTEGRACAO_API SET URL = :U", {m_server->baseUrl()});
    executa("UPDATE VELKO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = REPLACE(STORED_PROCEDURE, :D, :U)",
            {QString::fromLatin1(suite::demo::kUrlServicos), m_server->baseUrl()});
}

// Calls the lookup directly, without the flow, so its return value can be seen: true lets the
// identification go on, false stops it. The model's parameters and quality list are opened by hand
// for the same reason.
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
    // A fixed date makes the expected query string constant, with month and day padded to two
    // digits: 2026-03-07.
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
    // A failed lookup closes the list, which is why the next case has to open it again before
    // asking.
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
    // The model holds the parameters it read on opening, so the table change above takes effect
    // only after this second opening. The quality list is still closed from the refusal, and the
    // lookup returns true all the same, since there is no grade to position.
    m.abreParametroCompraGado(1);
    QVERIFY(s.consultaClassificacaoAutomatica(m, QStringLiteral("1024"), 1, dia));
    QVERIFY(d.erros.last().startsWith(QStringLiteral("Atenção! Api Classificação Automatizada 2.0 não informada")));
}

// The same lookup, now started by the flow's identification: its result decides whether the
// carcass is ready and whether scale reading stays paused.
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
        // The queued refusal answers one request. The lookup for badge 1025 further down then gets
        // the grade set with setGrading.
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
        // Still the one error of the refusal: the successful identification added none.
        QCOMPARE(e.dialogos.erros.size(), 1);
    }
    {
        // No service registered for the company: the message, and the carcass is armed without a quality lookup.
        executa("UPDATE VELKO_PEC.PARAMETROS SET ID_API_CLASS_AUTO_CARCACA = 0");
        // Drops the requests of the first station, so the empty list checked at the end speaks for
        // this station alone.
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

// Crosses each engine with six cases, so the engine column is filled here by hand. A label is due
// when the place is 1 and the rule is "C" for either half or "S" for half B; place 0 prints
// nothing even with "C".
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
    // The decision needs nothing but the open parameter row and the half, so neither station nor
    // printer is involved.
    QCOMPARE(ServicosEstacaoPadrao::DeveImprimirEtiqueta(m.Q_ParametroCompraGado, banda), imprime);
}

// Follows three registrations to the requests they cause: half A sends one report, half B sends
// two, and in the rescue mode a weight message follows the report. Label printing is switched off
// through the place parameter.
void TestServicosEstacao::relatorios()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0");
    Estacao e;
    // Connected before the first weighing, because a spy does not see signals sent earlier.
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
    // The lot goes out as 1000 plus its key, a dash and the key: lot 7 would be "1007-7".
    const QString loteEcotrace = QStringLiteral("%1-%2").arg(1000 + lote).arg(lote);
    QCOMPARE(c.value("in_nr_lote_abate").toString(), loteEcotrace);
    QCOMPARE(c.value("in_flag_contusao").toInt(), 0);
    // The status line said the station was waiting for the service, then for the next badge.
    QStringList textos;
    // The text is the second argument of the signal.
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
    // The occurrence is entered for half B alone, so of the two reports that follow, half 1 must
    // carry bruise flag 0 and half 2 flag 1.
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
    // A new station is built because the mode was changed after the first one had been created.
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
    // Carcass 25 belongs to the same lot as carcass 24, so the lot key read earlier serves here
    // too.
    QVERIFY(c.value("in_nr_lote_abate").toString().endsWith(QStringLiteral("-%1").arg(lote)));
}

// A dead or silent service must not stop the weighing: the registration is stored, no dialog
// appears, and each failed attempt leaves one log row.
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
    // Three slow answers, one for each login attempt of a report. As no login succeeds, no
    // operation request may arrive.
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
    // Brought back up before the checks, because a failing check leaves the function at once and
    // would skip this line.
    m_server->sim().setDown(false);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QCOMPARE(valor("SELECT CLASSIFICADO_DIF_BANDA_B FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt(), 1);
    // Half B reports both halves, so the second registration adds 2 x 3 rows to the first one's 3,
    // which makes 9.
    QCOMPARE(registrosDeLog() - logAntes, 3 + 2 * 3);   // halves 1 and 2, three attempts each
    qInfo("registration with a silent service: %lld ms; with the service down: %lld ms", lentoMs, foraMs);
}

void TestServicosEstacao::etiquetas()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    QTemporaryDir pasta;
    // The FIFO takes the place of the printer port. It is declared after the folder it lives in
    // and so is destroyed before it.
    testing_support::DispositivoFifo impressora(pasta.filePath(QStringLiteral("lp0")));
    executa("UPDATE VELKO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = :P, LOCAL_IMP_ETQ_RASTREABILIDADE = 1, "
            "QUANDO_IMP_ETQ_CARCACA_ABATE = 'S'",
            {impressora.caminho()});
    {
        // "S": only the second half's registration prints the carcass label.
        Estacao e;
        e.registra(QStringLiteral("1024"), 120);
        // Without this wait, the empty result checked next would prove nothing, since a job could
        // still be running.
        esperaEtiquetas();
        QCOMPARE(impressora.recebido(), QByteArray());
        e.registra(QStringLiteral("1024"), 130);
        esperaEtiquetas();
        const QByteArray todas = impressora.recebido();
        // ^XZ ends a label in ZPL, so its count is the number of labels printed.
        QCOMPARE(todas.count("^XZ"), 1);
        QVERIFY2(todas.contains("CRACHA 1024  BANDA B"), todas.constData());
        QVERIFY2(todas.contains("130 KG"), todas.constData());
        QVERIFY2(todas.contains("R0000000000024"), todas.constData());
        QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));

        // A weighing row key of 0 starts no label, whatever the rules say.
        impressora.limpa();
        // Half B would be printed under rule "S", so the key 0 is all that holds the label back
        // here.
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

// A reprint runs the same label job again: the printer receives the same
// bytes, and the station's log says it was a reprint.
void TestServicosEstacao::reimpressao()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    QTemporaryDir pasta;
    testing_support::DispositivoFifo impressora(pasta.filePath(QStringLiteral("lp0")));
    executa("UPDATE VELKO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = :P, LOCAL_IMP_ETQ_RASTREABILIDADE = 1, "
            "QUANDO_IMP_ETQ_CARCACA_ABATE = 'C'",
            {impressora.caminho()});
    Estacao e;
    // The same badge is weighed twice, which gives half A with 120 and half B with 130. Each round
    // compares its own print with its reprint.
    for (const auto &[peso, banda] : {std::pair{120.0, "A"}, std::pair{130.0, "B"}}) {
        impressora.limpa();
        e.registra(QStringLiteral("1024"), peso);
        esperaEtiquetas();
        const QByteArray impressa = impressora.recebido();
        QCOMPARE(impressa.count("^XZ"), 1);
        QVERIFY2(impressa.contains(QStringLiteral("CRACHA 1024  BANDA %1").arg(QLatin1String(banda)).toLatin1()),
                 impressa.constData());

        const auto ultima = station::reimpressao::ultimaEtiqueta(e.fluxo.modelo(), kDia, suite::nomeTerminalLocal());
        QVERIFY(ultima);
        QCOMPARE(ultima->banda, QLatin1String(banda));
        QCOMPARE(ultima->cracha, QStringLiteral("1024"));
        impressora.limpa();
        // Started after the original print, so the single line expected below comes from the
        // reprint. It ends with the loop round.
        LinhasDoLog log;
        e.servicos.reimprimeEtiquetaCarcaca(e.fluxo.modelo(), *ultima);
        esperaEtiquetas();
        // Compared byte for byte: anything on the label that depended on the moment of printing
        // would fail here.
        QCOMPARE(impressora.recebido(), impressa);
        QCOMPARE(log.linhas.size(), 1);
        QVERIFY2(log.linhas[0].contains(QLatin1String("reprint")) && log.linhas[0].contains(QLatin1String("1024"))
                     && log.linhas[0].contains(QStringLiteral("half %1").arg(QLatin1String(banda))),
                 qPrintable(log.linhas[0]));
    }
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));

    // Rules under which only half B is labelled: the last half A weighed has
    // no label, the reprint is half B's.
    executa("UPDATE VELKO_PEC.PARAMETROS SET QUANDO_IMP_ETQ_CARCACA_ABATE = 'S'");
    Estacao s;
    s.registra(QStringLiteral("1025"), 140);
    esperaEtiquetas();
    // The newest weighing is half A of 1025, which gets no label under rule "S". The search goes
    // past it to half B of 1024.
    const auto ultima = station::reimpressao::ultimaEtiqueta(s.fluxo.modelo(), kDia, suite::nomeTerminalLocal());
    QVERIFY(ultima);
    QCOMPARE(ultima->banda, QStringLiteral("B"));
    QCOMPARE(ultima->cracha, QStringLiteral("1024"));
}

// The reports that failed while the service was down wait, oldest first, and
// go again once it is back; what the service accepted is never sent twice.
void TestServicosEstacao::relatoriosEmEspera()
{
    VELKO_FETCH_ENGINE();
    testing_support::TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    apontaSimulador();
    executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0");
    Estacao e;
    const QString terminal = suite::nomeTerminalLocal();
    const QDate hoje = QDate::currentDate();
    RelatoriosEmEspera espera(e.fluxo.modelo(), e.servicos);
    // Searches the database anew on each call and gives every waiting report as "carcass/half",
    // for example "24/1".
    auto chaves = [&] {
        QStringList l;
        for (const RelatorioEmEspera &r : espera.procura(kDia, terminal, hoje))
            l << QStringLiteral("%1/%2").arg(r.idRegistroAbate).arg(r.banda);
        return l;
    };
    QCOMPARE(chaves(), QStringList());

    // Half 1 of carcass 24 fails, then is accepted with the carcass's half B.
    m_server->sim().setDown(true);
    e.registra(QStringLiteral("1024"), 120);
    QCOMPARE(chaves(), QStringList{QStringLiteral("24/1")});
    m_server->sim().setDown(false);
    e.registra(QStringLiteral("1024"), 130);
    // Half B's registration reports halves 1 and 2. That success for half 1 also settles the
    // failed report, with no resend needed.
    QCOMPARE(chaves(), QStringList());
    // Carcasses 26 and 25, in this order, while the service is down.
    m_server->sim().setDown(true);
    // Weighed in the order 26, 25 on purpose: a list sorted by carcass key would give 25 first and
    // fail the check.
    e.registra(QStringLiteral("1026"), 150);
    e.registra(QStringLiteral("1025"), 140);
    QCOMPARE(chaves(), (QStringList{QStringLiteral("26/1"), QStringLiteral("25/1")}));

    // Still down: nothing is accepted and both keep waiting.
    RelatoriosEmEspera::Reenvio r = espera.reenvia(kDia, terminal, hoje, true);
    QCOMPARE(r.aceitos, 0);
    QCOMPARE(r.restantes, 2);
    QCOMPARE(espera.conta(kDia, terminal, hoje), 2);

    // Back: each sent once, in order; the log shows them accepted.
    m_server->sim().setDown(false);
    QTemporaryDir pasta;
    const QString gravados = pasta.filePath(QStringLiteral("requests.jsonl"));
    // Recording starts here, after the failed attempts, so the file holds what arrives from the
    // resend onwards.
    QVERIFY(m_server->sim().setRecordFile(gravados));
    r = espera.reenvia(kDia, terminal, hoje, true);
    QCOMPARE(r.aceitos, 2);
    QCOMPARE(r.restantes, 0);
    QCOMPARE(classificacoesGravadas(gravados), (QStringList{QStringLiteral("26/1"), QStringLiteral("25/1")}));
    QCOMPARE(espera.conta(kDia, terminal, hoje), 0);
    r = espera.reenvia(kDia, terminal, hoje, true);
    // The sum is 0 only if all three counts are 0: nothing sent, nothing found already accepted,
    // nothing left.
    QCOMPARE(r.aceitos + r.jaAceitos + r.restantes, 0);
    QCOMPARE(classificacoesGravadas(gravados).size(), 2);

    // A report accepted after the list was read (another station sent it)
    // is found accepted and not sent again.
    m_server->sim().setDown(true);
    e.registra(QStringLiteral("1027"), 160);
    m_server->sim().setDown(false);
    const QList<RelatorioEmEspera> lista = espera.procura(kDia, terminal, hoje);
    QCOMPARE(lista.size(), 1);
    QVERIFY(!espera.aceito(lista[0]));
    // Sends the report directly, past the waiting list, as another station would. The entry in
    // lista stays as it was read, yet aceito() then answers true, so it looks at the current state
    // and not at the copy.
    QVERIFY(e.servicos.reenviaClassificacao(e.fluxo.modelo(), lista[0], true));
    QVERIFY(espera.aceito(lista[0]));
    // Two reports from the resend and this one make three; the failed attempt for 1027 left no
    // line.
    QCOMPARE(classificacoesGravadas(gravados).size(), 3);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    m_server->sim().setRecordFile(QString());
}

// A core application is enough: timers and network need an event loop, but no window opens, as the
// dialogs are recorded.
QTEST_GUILESS_MAIN(TestServicosEstacao)
#include "test_servicos_estacao.moc"
