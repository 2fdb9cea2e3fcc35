/*
 * Drives the TFMXEcoTrace client against local servers and checks what went over the wire, what
 * the caller got back and what was left in the database. An HTTPS simulator shared by the tests
 * answers normally or with behaviours queued on it, while a LoopbackPeer is started inside a test
 * that needs a broken connection or plain HTTP. A test seeds a new database for its engine, builds
 * datasets and a client on it, queues the behaviours and then makes the call. That order matters,
 * because the seeded rows tell the client where the service is and a queued behaviour is used up
 * by the next matching request.
 */
#include "LoopbackPeer.h"
#include "SimulatorFixture.h"
#include "TraceabilityDb.h"

#include "TestSuiteDb.h"
#include "traceability/FMXEcoTrace.h"
#include "traceability/FMXRecursosAPI.h"
#include "traceability/MapeamentoJSON.h"
#include "traceability/TraceabilityError.h"

#include "db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace traceability;
using servicesim::Behaviour;
using servicesim::Target;
using testing_support::LogRow;
using testing_support::LoopbackPeer;

namespace {

// The two passwords are used twice, in the simulator's credentials and in the rows seeded by
// freshDb, and both sides have to agree for a login to succeed. secretsNeverLeak also searches the
// collected texts for them.
const QString kPassword = QStringLiteral("Pw-Eco#Secreta-91");
const QString kIaPassword = QStringLiteral("Pw-IA#Secreta-27");
const QString kSocket = QStringLiteral("Socket Error - Servidor não Localizado");
// The log marks a failed attempt with this text and a successful one with Executada.
const QString kFalha = QStringLiteral("Falha na Execução");

// Guards g_console, since Qt may call a message handler from whichever thread logs a message.
QMutex g_consoleMutex;
QStringList g_console;

// Qt takes a plain function as its message handler, so the messages are collected in a global
// list. While it is installed they are kept and not printed.
void captureConsole(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker lock(&g_consoleMutex);
    g_console.append(msg);
}

// Describes a refused request. The key names the JSON field that carries the text; with an empty
// key the text itself is the body, as the rows with a plain body rely on.
Behaviour status(int code, const QString &key, const QString &text)
{
    Behaviour b;
    b.kind = Behaviour::Kind::Status;
    b.status = code;
    b.bodyKey = key;
    b.text = text;
    return b;
}

// Selects one of the simulator's prepared replies. The text matters for the kinds that carry a
// message, such as a reply with success false.
Behaviour kind(Behaviour::Kind k, const QString &text = QStringLiteral("Falha simulada"))
{
    Behaviour b;
    b.kind = k;
    b.text = text;
    return b;
}

// Names no connection, so the tests call it after freshDb has set up the database. The query comes
// back open on its first row.
std::unique_ptr<db::Query> dataset(const QString &sql)
{
    auto q = std::make_unique<db::Query>();
    q->setSql(sql);
    q->open();
    return q;
}

// A body that is not a JSON object gives an empty object, so a later look-up yields a default
// value and the comparison fails there, not here.
QJsonObject object(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

// A service that answers its logins and misbehaves on its operations as the
// situation says: the weight update of EcoTrace or the classification lookup.
LoopbackPeer::Answer serviceAnswer(const QString &situation, const LoopbackPeer::Request &r, int countForPath)
{
    using Then = LoopbackPeer::Then;
    LoopbackPeer::Answer a;
    a.then = Then::KeepAlive;   // the connection stays open for a further request
    if (r.path == "/Ecotrace/Autenticacao" || r.path == "/ia/auth/get-token") {
        // The number in the token comes from the count of logins, so the first login gets tk-1 and
        // the second tk-2.
        a.pieces = {{LoopbackPeer::reply(200, "{\"token\":\"tk-" + QByteArray::number(countForPath) + "\"}"), 0}};
        return a;
    }
    const bool classificacao = r.path.startsWith("/ia/");
    const QByteArray whole = classificacao ? QByteArray("{\"code\":false,\"data\":{\"gradingId\":3,\"gradingName\":\"Acabamento\"}}")
                                           : QByteArray("{\"success\":true,\"msg\":\"Peso atualizado\"}");
    // Both cuts fall inside the literal true or false, so the fragment is not valid JSON. The 13
    // bytes of the weight reply come back in the expected log message of the cut-off case.
    const QByteArray fragment = whole.left(classificacao ? 11 : 13);   // {"code":fal / {"success":tr
    const QByteArray ok = LoopbackPeer::reply(200, whole);
    // The count is kept by path, so this means the first operation request and not the login
    // before it. Situations that use it fail once and let the second attempt through.
    const bool first = countForPath == 1;
    if (situation == QLatin1String("cut-off reply")) {
        // The header promises 100 bytes, the fragment brings fewer and the connection closes, so
        // the missing rest can be recognised from the declared length.
        a.pieces = {{first ? "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + fragment : ok, 0}};
        a.then = first ? Then::Close : Then::KeepAlive;
    } else if (situation == QLatin1String("close-delimited reply dropped")) {
        // No length, no chunks: only the service's close_notify would say the body is whole.
        a.pieces = {{first ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + fragment : ok, 0}};
        a.then = first ? Then::CloseWithoutNotify : Then::KeepAlive;
    } else if (situation == QLatin1String("HTTP/1.0 reply dropped")) {
        a.pieces = {{first ? "HTTP/1.0 200 OK\r\n\r\n" + fragment : ok, 0}};
        a.then = first ? Then::CloseWithoutNotify : Then::KeepAlive;
    } else if (situation == QLatin1String("HTTP/1.0 reply closed")) {
        // Also without a length, but the body is whole and the connection is closed in the regular
        // way. This is the counterpart of the dropped reply and has to be accepted.
        a.pieces = {{"HTTP/1.0 200 OK\r\n\r\n" + whole, 0}};
        a.then = Then::Close;
    } else if (situation == QLatin1String("kept-alive connection dropped")) {
        // A request that comes on a connection already used is dropped unanswered.
        if (r.onConnection == 1)
            a.pieces = {{ok, 0}};
    } else if (situation == QLatin1String("long reply")) {
        // Valid and accepted, but longer than the log keeps; it shows that the log is cut and the
        // reply to the caller is not.
        a.pieces = {{LoopbackPeer::reply(200, "{\"success\":true,\"msg\":\"" + QByteArray(100000, 'x') + "\"}"), 0}};
    } else if (situation == QLatin1String("oversized reply")) {
        a.pieces = {{LoopbackPeer::reply(200, "{\"success\":true,\"msg\":\"" + QByteArray(5 * 1024 * 1024, 'x') + "\"}"), 0}};
    }
    // "every request dropped": no reply at all
    return a;
}

} // namespace

// The nine operations against the HTTPS simulator, with the integration log
// and the barcode rows checked on both engines.
class TestOperations : public QObject {
    Q_OBJECT

private:
    // Shared by the simulator and the HTTPS LoopbackPeer of misbehavingService, so one CA file
    // covers both.
    std::unique_ptr<testing_support::TestCertificates> m_certs;
    // One simulator serves the whole class, which makes its queue and its record of requests
    // shared state; init() clears them before each run.
    std::unique_ptr<testing_support::RunningSimulator> m_server;
    QTemporaryDir m_settingsDir;   // the installation settings of this run

    servicesim::ServiceSimulator &sim() { return m_server->sim(); }

    // The data table for tests that vary only in the database engine. Tests with further columns
    // fill an engine column of their own.
    static void engineRows()
    {
        testing_support::engineTable();
    }

    // Creates the database for one run and seeds the address and passwords the client reads from
    // it. An empty address stands for the simulator. The caller keeps the returned object until
    // the test ends, as datasets and log look-ups work on this database.
    std::unique_ptr<testing_support::TestSuiteDb> freshDb(db::Engine engine, const QString &baseUrl = QString())
    {
        auto db = std::make_unique<testing_support::TestSuiteDb>(engine, false);
        testing_support::seedTraceability(baseUrl.isEmpty() ? m_server->baseUrl() : baseUrl, kPassword, kIaPassword);
        return db;
    }

    // Builds a client bound by database name. The API id is set before setDataBaseNameLog, because
    // that binding fixes which registry of resources is used, as connectionFormAndRegistryBinding
    // shows. The default 0 gives the EcoTrace service, and the classification tests pass 7.
    static std::unique_ptr<TFMXEcoTrace> client(int idApi = 0)
    {
        auto c = std::make_unique<TFMXEcoTrace>(QStringLiteral("127.0.0.1"), 8443);
        c->setIdApiIntegracao(idApi);
        c->setCodigoEmpresaAutenticacao(1);
        c->setDataBaseNameLog(QStringLiteral("Data_Base"));
        c->setIdentificador(QStringLiteral("Lote 7-1 - Sequêncial 15 - Banda 1"));
        return c;
    }

    // One row whose values reappear in the expected bodies: sequence 15, band 1 and weight 245.5,
    // written as "245.50". The lot shows up in the body of AtualizaPesoResgate but not in that of
    // AtualizaPeso.
    static QString pesoSql()
    {
        return QStringLiteral("SELECT '2024-03-07' AS DATA_ABATE, 15 AS SEQUENCIA, 1 AS CARCACA, 245.5 AS PESO, "
                              "'7-1' AS ID_LOTE_ECOTRACE");
    }

private slots:
    void initTestCase()
    {
        // Installation settings in a folder of this run, never the machine's.
        QVERIFY(m_settingsDir.isValid());
        // QSettings takes its user folder from this variable on Linux, so it is set before the
        // tests first touch the settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settingsDir.path()));
        m_certs = std::make_unique<testing_support::TestCertificates>();
        QVERIFY2(m_certs->ok(), qPrintable(m_certs->error()));
        // The same two constants go into the database through freshDb; a login succeeds when the
        // pair matches.
        servicesim::Credentials c;
        c.password = kPassword;
        c.iaPassword = kIaPassword;
        m_server = std::make_unique<testing_support::RunningSimulator>(*m_certs, c);
        // Names the CA file of the test certificates, so that the client can verify the local
        // servers. It is set before a client makes its first request.
        qputenv(kCaFileVariable, m_certs->caFile().toLocal8Bit());
    }

    // Qt Test calls this before each data row. A failed QCOMPARE or QVERIFY leaves a test at once
    // and skips its closing lines, so the clean state is restored here and does not depend on the
    // previous test having finished.
    void init()
    {
        sim().reset();
        sim().setDown(false);
        // credentialsNeverOverPlainHttp switches this setting on, and its refusal check needs it
        // absent at the start of each row.
        QSettings().remove(QStringLiteral("Servicos/PermiteHttpSemTls"));
    }

    void cleanupTestCase()
    {
        // The server stops first, while its certificates still exist; m_certs is released later
        // with the test object.
        m_server.reset();
        qunsetenv(kCaFileVariable);
    }

    void loginFailuresLoggedThreeTimes_data() { engineRows(); }

    void loginFailuresLoggedThreeTimes()
    {
        // Reads the engine column and leaves the value in dbEngine, which the next line uses.
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        auto c = client();
        // The simulator stops answering from here on, so the login and the cancellation both run
        // into a socket error.
        sim().setDown(true);
        QCOMPARE(c->AutenticacaoEcoTraceMETODO(), QString());
        // The dead-weight cancellation still returns true and writes no extra record.
        QVERIFY(c->CancelaPesoMortoEcotraceMETODO());
        sim().setDown(false);

        const auto rows = testing_support::logRows();
        // Three rows come from the login call and three from the cancellation, which makes its own
        // login attempts. The cancellation adds no seventh row for the operation it could not
        // send.
        QCOMPARE(rows.size(), 6);
        for (const LogRow &r : rows) {
            QCOMPARE(r.envio, QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "));
            QCOMPARE(r.mensagem, kSocket);
            QCOMPARE(r.situacao, kFalha);
            // This record has a blank after each colon and comma. The records compared in
            // failureTexts have none, so the two forms are not interchangeable in a text
            // comparison.
            QCOMPARE(r.retorno, QStringLiteral("{\"msg\": \"Socket Error - Servidor não Localizado\", \"success\": false}"));
            QCOMPARE(r.identificador, QStringLiteral("Lote 7-1 - Sequêncial 15 - Banda 1"));
        }
        QCOMPARE(rows[3].recurso, 18);   // the dead-weight cancellation resolved its resource first
        QVERIFY(!rows[0].dataHora.isEmpty());

        // With the service up the token comes back and the empty body is posted once.
        QVERIFY(!c->AutenticacaoEcoTraceMETODO().isEmpty());
        QVERIFY(c->CancelaPesoMortoEcotraceMETODO());
        // Counts operations only. The cancellations made while the service was down never got past
        // the login, so the single entry belongs to the call made after it came back.
        const auto ops = sim().requestsTo(Target::EcoTraceOperation);
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].method, QStringLiteral("POST"));
        QCOMPARE(ops[0].path, QStringLiteral("/Ecotrace/CancelaPesoMorto"));
        QVERIFY(ops[0].body.isEmpty());
        // Still the six rows from before: neither the successful login nor the accepted
        // cancellation writes to the log.
        QCOMPARE(testing_support::logRows().size(), 6);
    }

    void threeAttemptLoginLogsTheClientsMessage_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            // The row name says which field carries the service's text, but the expected value is
            // the HTTP status line in both rows.
            QTest::newRow(n + " 500 with error") << int(e) << 500 << "error" << QStringLiteral("HTTP/1.1 500 Internal Server Error");
            QTest::newRow(n + " 401 with message") << int(e) << 401 << "message" << QStringLiteral("HTTP/1.1 401 Unauthorized");
        }
    }

    // The record of a refused login names the status the client got, not the service's body.
    void threeAttemptLoginLogsTheClientsMessage()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        auto db = freshDb(dbEngine);
        // The login is tried three times and each try uses up one queued reply. With fewer than
        // three the last try would succeed and return a token.
        sim().enqueue(Target::EcoTraceLogin, status(code, key, QStringLiteral("Credenciais \"inválidas\"")), 3);
        auto c = client();
        // This form of the login reports failure through an empty token and the log; the form with
        // Exception in its name raises instead.
        QCOMPARE(c->AutenticacaoEcoTraceMETODO(), QString());
        const auto rows = testing_support::logRows();
        QCOMPARE(rows.size(), 3);
        for (const LogRow &r : rows) {
            QCOMPARE(r.mensagem, expected);
            QCOMPARE(r.retorno, QStringLiteral("{\"msg\": \"%1\", \"success\": false}").arg(expected));
        }
    }

    // The expected texts escape far less than JsonValue does in test_jsonmapping.cpp. Blanks,
    // accents, slashes and braces stay as they are, while quotes, backslashes and control
    // characters are escaped.
    void failureTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Read timed out." << "{\"msg\":\"Read timed out.\",\"success\":false}";
        QTest::newRow("blanks and accents stay") << QStringLiteral("Não foi possível autenticar")
                                                 << QStringLiteral("{\"msg\":\"Não foi possível autenticar\",\"success\":false}");
        QTest::newRow("quotes") << QStringLiteral("Lote \"7-1\" inválido")
                                << QStringLiteral("{\"msg\":\"Lote \\\"7-1\\\" inválido\",\"success\":false}");
        QTest::newRow("backslash") << "C:\\temp\\log" << "{\"msg\":\"C:\\\\temp\\\\log\",\"success\":false}";
        QTest::newRow("line breaks and tab") << "a\r\nb\tc" << "{\"msg\":\"a\\r\\nb\\tc\",\"success\":false}";
        // A control character without a short escape gets four upper-case hexadecimal digits, so
        // 1F becomes 001F.
        QTest::newRow("other control characters") << QStringLiteral("x") + QChar(1) + QStringLiteral("y") + QChar(0x1F)
                                                   << "{\"msg\":\"x\\u0001y\\u001F\",\"success\":false}";
        QTest::newRow("slash and braces") << "</b> {x}" << "{\"msg\":\"</b> {x}\",\"success\":false}";
        QTest::newRow("empty") << "" << "{\"msg\":\"\",\"success\":false}";
    }

    // The failure records the client builds itself: valid JSON, escaped only where JSON requires it.
    void failureTexts()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // MontaJSONFalha is static, so this test needs neither a database nor a client.
        const QString text = TFMXEcoTrace::MontaJSONFalha(message);
        QCOMPARE(text, expected);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Parsing must give back exactly the message that went in, which catches an escape that is
        // valid JSON but changes the text.
        QCOMPARE(doc.object().value(QLatin1String("msg")).toString(), message);
        // The flag has to be a JSON Boolean; the text "false" would pass a loose reading and fail
        // here.
        QVERIFY(doc.object().value(QLatin1String("success")).isBool());
    }

    void misbehavingService_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("operation");   // "peso": weight update; "classificacao": classification lookup
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QStringList>("situacoes");
        QTest::addColumn<QString>("firstMessage");   // regular expression
        // These texts are joined into regular expressions for the first log row, which is why the
        // brackets and the full stop are escaped in them.
        const QString ok = QStringLiteral("Executada");
        const QString cut = QStringLiteral("^Resposta incompleta: conexão encerrada pelo servidor antes do fim da resposta");
        // With no declared length there is no byte count to report, so the message gives the
        // missing TLS closing notice as its reason.
        const QString dropped = cut + QStringLiteral(" \\(sem tamanho declarado e sem o aviso de encerramento do TLS\\)\\.$");
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            // The first attempt fails with 13 of the promised 100 bytes and the second is answered
            // whole: two attempts, one row for the failure and one for the success.
            QTest::newRow(n + " cut-off reply") << int(e) << "peso" << "cut-off reply" << true << 2 << QStringList{kFalha, ok}
                                                << cut + QStringLiteral(" \\(13 de 100 bytes\\)\\.$");
            // The peer leaves a second request on the same connection unanswered. The row expects
            // one login and one operation with no failure logged, which holds when the operation
            // goes out on a connection of its own.
            QTest::newRow(n + " kept-alive connection dropped") << int(e) << "peso" << "kept-alive connection dropped" << true << 1
                                                                << QStringList{ok} << QStringLiteral("^Peso atualizado$");
            // Logins are still answered in this situation, so each of the three attempts gets as
            // far as the operation before it fails.
            QTest::newRow(n + " every request dropped") << int(e) << "peso" << "every request dropped" << false << 3
                                                        << QStringList{kFalha, kFalha, kFalha}
                                                        << QStringLiteral("^Conexão encerrada pelo servidor sem resposta\\.$");
            // The message has 100000 characters and the log keeps 65536 of them. The pattern
            // writes that as twice 32768 because PCRE does not accept a repeat count above 65535.
            QTest::newRow(n + " long reply") << int(e) << "peso" << "long reply" << true << 1 << QStringList{ok}
                                             << QStringLiteral("^(x{32768}){2}$");
            // The body of 5 MB exceeds the limit of 4 MB named in the message. The peer gives the
            // same reply to each attempt, so all three fail.
            QTest::newRow(n + " oversized reply") << int(e) << "peso" << "oversized reply" << false << 3
                                                  << QStringList{kFalha, kFalha, kFalha}
                                                  << QStringLiteral("^Resposta maior que o limite de 4 MB\\.$");
            // A body without a length, then a TCP FIN without close_notify: a
            // failed attempt, and the next one follows.
            for (const char *operation : {"peso", "classificacao"}) {
                const bool peso = qstrcmp(operation, "peso") == 0;
                // The classification's accepted reply carries no message: it is not logged.
                const QStringList falhaEntao = peso ? QStringList{kFalha, ok} : QStringList{kFalha};
                QTest::newRow(n + ' ' + operation + ": close-delimited reply dropped")
                    << int(e) << operation << "close-delimited reply dropped" << true << 2 << falhaEntao << dropped;
                QTest::newRow(n + ' ' + operation + ": HTTP/1.0 reply dropped")
                    << int(e) << operation << "HTTP/1.0 reply dropped" << true << 2 << falhaEntao << dropped;
                // The body also ends with the connection here, but after a regular close, so it
                // counts as complete at the first attempt. The lookup writes no log row for it,
                // hence the empty list and the empty pattern.
                QTest::newRow(n + ' ' + operation + ": HTTP/1.0 reply closed")
                    << int(e) << operation << "HTTP/1.0 reply closed" << true << 1
                    << (peso ? QStringList{ok} : QStringList{}) << (peso ? QStringLiteral("^Peso atualizado$") : QString());
            }
        }
    }

    // A reply that did not arrive whole is a failed attempt and the next one
    // follows; each attempt reaches the service exactly once (one login, one
    // request); the log keeps the beginning of a long reply; the caller never
    // gets a fragment.
    void misbehavingService()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(QString, operation);
        QFETCH(QString, situation);
        QFETCH(bool, accepted);
        QFETCH(int, attempts);
        QFETCH(QStringList, situacoes);
        QFETCH(QString, firstMessage);
        // The peer is started before the database is seeded, since its address has to be known to
        // go into the rows the client reads.
        LoopbackPeer peer(*m_certs, [situation](const LoopbackPeer::Request &r, int count) { return serviceAnswer(situation, r, count); });
        auto db = freshDb(dbEngine, peer.baseUrl());
        const bool peso = operation == QLatin1String("peso");
        auto c = client(peso ? 0 : 7);
        QString resposta;
        if (peso) {
            auto ds = dataset(pesoSql());
            QCOMPARE(c->AtualizaPesoEcotraceMETODO(ds.get()), accepted);
            // The weight update leaves its reply in MSGRetorno, whereas the lookup fills the
            // variable passed to it. From here on resposta holds the reply in both cases.
            resposta = c->MSGRetorno();
        } else {
            QCOMPARE(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, resposta),
                     accepted);
        }

        const QByteArray loginPath = peso ? "/Ecotrace/Autenticacao" : "/ia/auth/get-token";
        const QByteArray operationPath = peso ? "/Ecotrace/AtualizaPeso" : "/ia/consulta-sequencial";
        // The same number is expected for operations and logins, so an attempt consists of one
        // login and one operation, and the client adds no silent repeat of its own.
        QCOMPARE(peer.requestsTo(operationPath).size(), attempts);
        QCOMPARE(peer.requestsTo(loginPath).size(), attempts);
        if (peso) {
            // A retry has to send the same row again, unchanged.
            for (const LoopbackPeer::Request &r : peer.requestsTo(operationPath))
                QCOMPARE(r.body, QByteArray("{\"in_dt_abate\":\"2024-03-07\",\"in_nr_sequencial\":15,\"in_nr_banda\":1,\"in_peso\":\"245.50\"}"));
        }
        const auto rows = testing_support::logRows();
        QStringList got;
        for (const LogRow &r : rows) {
            got << r.situacao;
            // Both columns are cut to the same length, and the shorter rows must respect it too.
            QVERIFY(r.retorno.size() <= TFMXEcoTrace::kPrefixoLog);
            QVERIFY(r.mensagem.size() <= TFMXEcoTrace::kPrefixoLog);
        }
        QCOMPARE(got, situacoes);
        // Only the first row is matched: in the situations with two rows the second one records
        // the accepted reply. The message printed on a mismatch is shortened because a long reply
        // would flood the output.
        if (!rows.isEmpty())
            QVERIFY2(QRegularExpression(firstMessage).match(rows[0].mensagem).hasMatch(), qPrintable(rows[0].mensagem.left(200)));
        // Reads a field that lies beyond the cut of the fragment, so a truncated reply handed to
        // the caller would fail this check.
        if (accepted) {   // never the fragment
            const QJsonObject o = object(resposta.toUtf8());
            if (peso)
                QVERIFY2(o.value(QLatin1String("success")).toBool(), qPrintable(resposta.left(200)));
            else
                QVERIFY2(o.value(QLatin1String("data")).toObject().value(QLatin1String("gradingId")).toInt() == 3,
                         qPrintable(resposta.left(200)));
        }
    }

    void credentialsNeverOverPlainHttp_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("named");   // where the address comes from
        // The refusal must tell the user which registration holds the address. The EcoTrace calls
        // expect the API by name, the classification calls by its id, and the resource case the
        // resource and its own table.
        const QString api = QStringLiteral("a URL da API ECOTRACE (VELKO_MAT.INTEGRACAO_API)");
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            QTest::newRow(n + " EcoTrace login") << int(e) << "eco-login" << api;
            QTest::newRow(n + " EcoTrace login with attempts") << int(e) << "eco-login-attempts" << api;
            QTest::newRow(n + " weight update") << int(e) << "weight update" << api;
            QTest::newRow(n + " classification login") << int(e) << "ia-login"
                                                        << QStringLiteral("a URL da API de id 7 (VELKO_MAT.INTEGRACAO_API)");
            QTest::newRow(n + " classification lookup") << int(e) << "ia-lookup"
                                                        << QStringLiteral("a URL da API de id 7 (VELKO_MAT.INTEGRACAO_API)");
            QTest::newRow(n + " resource row over plain HTTP") << int(e) << "resource row"
                                                               << QStringLiteral("o endereço do recurso AtualizaPeso "
                                                                                 "(VELKO_MAT.INTEGRACAO_RECURSO)");
        }
    }

    // An http:// address never gets a password or a token: the refusal names
    // the registration to correct and the setting that allows it on a test
    // bench; with that setting the same call goes through.
    void credentialsNeverOverPlainHttp()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(QString, call);
        QFETCH(QString, named);
        // Created without certificates, so it speaks plain HTTP. It would answer logins and
        // operations correctly, which means that the refusal in the first run comes from the
        // client and not from a failing service.
        LoopbackPeer plain([](const LoopbackPeer::Request &r, int) {
            LoopbackPeer::Answer a;
            const bool login = r.path == "/Ecotrace/Autenticacao" || r.path == "/ia/auth/get-token";
            a.pieces = {{LoopbackPeer::reply(200, login ? QByteArray("{\"token\":\"tk-plain\"}")
                                                       : r.path.startsWith("/ia/") ? QByteArray("{\"code\":false,\"data\":{}}")
                                                                                   : QByteArray("{\"success\":true,\"msg\":\"ok\"}")), 0}};
            return a;
        });
        // Here the API address stays on HTTPS and the address of one resource is plain. The login
        // is therefore allowed, and the token it returns is what must be held back.
        const bool resourceRow = call == QLatin1String("resource row");
        auto db = freshDb(dbEngine, resourceRow ? QString() : plain.baseUrl());
        // The address the refusal has to quote. It depends on the call: the full resource address,
        // the base address with /ia, or the base address alone.
        const QString address = resourceRow ? plain.baseUrl() + QStringLiteral("/Ecotrace/AtualizaPeso")
                              : call.startsWith(QLatin1String("ia-")) ? plain.baseUrl() + QStringLiteral("/ia")
                                                                      : plain.baseUrl();
        // Replaces the registered address of the resource with a complete one, so this operation
        // leaves the base address of its API. It has to happen before client() is built below.
        if (resourceRow)
            testing_support::execSql(QStringLiteral("UPDATE VELKO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '%1' "
                                                    "WHERE NOME_RECURSO = 'AtualizaPeso'").arg(address));
        auto c = client(call.startsWith(QLatin1String("ia-")) ? 7 : 0);
        auto ds = dataset(pesoSql());

        // What the call gave: accepted or not, and the text of its failure (raised or logged).
        auto run = [&](QString &failure) {
            // The lambda runs twice with the same variable, so the text from the first run is
            // removed before the second.
            failure.clear();
            try {
                QString retorno;
                if (call == QLatin1String("eco-login"))
                    return !c->AutenticacaoExceptionEcoTraceMETODO().isEmpty();
                if (call == QLatin1String("ia-login"))
                    return !c->AutenticacaoExceptionEcoTraceMETODO_IA().isEmpty();
                if (call == QLatin1String("eco-login-attempts")) {
                    if (!c->AutenticacaoEcoTraceMETODO().isEmpty())
                        return true;
                } else if (call == QLatin1String("ia-lookup")) {
                    if (c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno))
                        return true;
                } else if (c->AtualizaPesoEcotraceMETODO(ds.get())) {
                    return true;
                }
                // Calls that log instead of raising make three attempts. The text is taken when
                // exactly three rows are there; otherwise failure stays empty and the check of its
                // beginning does not pass.
                const auto rows = testing_support::logRows();
                if (rows.size() == 3)
                    failure = rows.last().mensagem;
            } catch (const TraceabilityError &e) {
                failure = e.message();
            }
            return false;
        };

        QString failure;
        // First run, with the setting removed by init(): the call must be refused.
        QVERIFY(!run(failure));
        QVERIFY2(failure.startsWith(QStringLiteral("Credenciais não enviadas: ") + named + QStringLiteral(" é ") + address
                                    + QStringLiteral(", sem TLS.")),
                 qPrintable(failure));
        // The refusal also names the setting that would permit the address.
        QVERIFY2(failure.contains(QLatin1String("Servicos/PermiteHttpSemTls")), qPrintable(failure));
        // Nothing at all may have reached the peer. A request that was sent and then rejected
        // would still have exposed the password or the token.
        QCOMPARE(plain.requests().size(), 0);
        if (resourceRow)   // the login went to the HTTPS service; the token stayed here
            QCOMPARE(sim().requestsTo(Target::EcoTraceOperation).size(), 0);

        // A test bench may allow it.
        QSettings().setValue(QStringLiteral("Servicos/PermiteHttpSemTls"), true);
        // The same client and data now go through, and the request seen by the peer shows that it
        // was the setting that held the first run back.
        QVERIFY2(run(failure), qPrintable(failure));
        QVERIFY(!plain.requests().isEmpty());
    }

    void numbersByColumnWidth_data() { engineRows(); }

    // Only a 32-bit integer column goes into a body as a JSON integer; a
    // 64-bit key or a Boolean under a numeric rule is a two-decimal text.
    void numbersByColumnWidth()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // The value 5000000000 does not fit into 32 bits, whose signed maximum is 2147483647, so a
        // narrowing conversion on the way to the JSON text would change it.
        for (const char *sql : {"CREATE TABLE velko_mat.t_larguras (grande BIGINT, pequeno INTEGER, curto SMALLINT, "
                                "flag BOOLEAN, fracao DOUBLE PRECISION)",
                                "INSERT INTO velko_mat.t_larguras VALUES (5000000000, 7, 3, TRUE, 2.5)"}) {
            db::Query ddl;
            ddl.setSql(QString::fromLatin1(sql));
            ddl.execSql();
        }
        auto ds = dataset(QStringLiteral("SELECT grande, pequeno, curto, flag, fracao FROM velko_mat.t_larguras"));
        // GRANDE and FLAG are mapped twice under different rules. Under tpNumeric the 64-bit
        // column becomes "5000000000.00", under tpInteger it stays a bare number; the Boolean
        // becomes "1.00" or true. The names match although their case differs.
        const MapaJSON mapa{{"grande", "grande", TJSONTipoCampo::tpNumeric},   {"pequeno", "pequeno", TJSONTipoCampo::tpNumeric},
                            {"curto", "curto", TJSONTipoCampo::tpNumeric},     {"flag", "flag", TJSONTipoCampo::tpNumeric},
                            {"fracao", "fracao", TJSONTipoCampo::tpNumeric},   {"GRANDE", "grande_inteiro", TJSONTipoCampo::tpInteger},
                            {"FLAG", "flag_booleano", TJSONTipoCampo::tpBoolean}};
        QString json;
        GeraJSONRegistro(ds.get(), mapa, json);
        QCOMPARE(json, QStringLiteral("{\"grande\":\"5000000000.00\",\"pequeno\":7,\"curto\":3,\"flag\":\"1.00\",\"fracao\":\"2.50\","
                                      "\"grande_inteiro\":5000000000,\"flag_booleano\":true}"));
    }

    void errorBodies_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            // The quotes in the text make this row check the failure record as well, since they
            // have to be escaped there and come back unchanged.
            QTest::newRow(n + " 400 error") << int(e) << 400 << "error" << QStringLiteral("Lote \"7-1\" inválido") << QStringLiteral("Lote \"7-1\" inválido");
            QTest::newRow(n + " 500 message") << int(e) << 500 << "message" << QStringLiteral("Erro interno") << QStringLiteral("Erro interno");
            // An operation also accepts the field code as its message. The EcoTrace login does
            // not, as the row "eco code is not read" further down shows.
            QTest::newRow(n + " 422 code") << int(e) << 422 << "code" << QStringLiteral("E-17") << QStringLiteral("E-17");
            // Without a key the body is plain text, and the whole of it becomes the message.
            QTest::newRow(n + " 502 not json") << int(e) << 502 << "" << QStringLiteral("Bad gateway <b>") << QStringLiteral("Bad gateway <b>");
        }
    }

    // Three attempts, each with a fresh login; every failure logged with the service's text.
    void errorBodies()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto db = freshDb(dbEngine);
        // One queued refusal for each of the three attempts, so none of them gets the simulator's
        // normal reply.
        sim().enqueue(Target::EcoTraceOperation, status(code, key, text), 3);
        auto ds = dataset(pesoSql());
        auto c = client();
        QVERIFY(!c->AtualizaPesoEcotraceMETODO(ds.get()));

        const auto requests = sim().requests();
        // Three attempts of one login and one operation each. They alternate, so the loop below
        // finds logins at 0, 2 and 4 and operations at 1, 3 and 5.
        QCOMPARE(requests.size(), 6);
        QSet<QByteArray> tokens;
        for (int i = 0; i < 6; i += 2) {
            QCOMPARE(servicesim::ServiceSimulator::targetOf(requests[i]), Target::EcoTraceLogin);
            QCOMPARE(servicesim::ServiceSimulator::targetOf(requests[i + 1]), Target::EcoTraceOperation);
            tokens.insert(requests[i + 1].header("x-access-token"));
            QCOMPARE(requests[i + 1].path, QStringLiteral("/Ecotrace/AtualizaPeso"));
            QCOMPARE(requests[i + 1].body, QByteArray("{\"in_dt_abate\":\"2024-03-07\",\"in_nr_sequencial\":15,\"in_nr_banda\":1,\"in_peso\":\"245.50\"}"));
        }
        // A set drops repeated values, so three entries mean that each attempt used a token of its
        // own and did not reuse the first.
        QCOMPARE(tokens.size(), 3);

        const auto rows = testing_support::logRows();
        QCOMPARE(rows.size(), 3);
        for (const LogRow &r : rows) {
            QCOMPARE(r.mensagem, expected);
            QCOMPARE(r.situacao, kFalha);
            QCOMPARE(r.recurso, 16);
            QCOMPARE(r.chave, 16);
            // Compares with the body of the first attempt, which suffices for the three rows
            // because the loop above found the same body in each request.
            QCOMPARE(r.envio, QString::fromUtf8(requests[1].body));
            // The failure record is valid JSON even when the message holds quotes.
            QCOMPARE(object(r.retorno.toUtf8()).value(QLatin1String("msg")).toString(), expected);
        }
    }

    // The last row expects no record at all: a JSON reply without the field success is answered
    // but leaves the log empty.
    void replyLogging_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");   // "*" : the whole reply
        QTest::addColumn<bool>("jsonRetorno");
        using K = Behaviour::Kind;
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            QTest::newRow(n + " success true") << int(e) << int(K::Ok) << 1 << "Executada" << QStringLiteral("Operação registrada") << true;
            // The word true sent as text counts like the Boolean true.
            QTest::newRow(n + " success as text") << int(e) << int(K::SuccessText) << 1 << "Executada" << QStringLiteral("Operação registrada") << true;
            QTest::newRow(n + " success false") << int(e) << int(K::SuccessFalse) << 1 << kFalha << QStringLiteral("Lote não encontrado") << true;
            // A reply that is not JSON is recorded as a failure with the reply itself as the
            // message, and the column for the returned JSON stays empty.
            QTest::newRow(n + " not json") << int(e) << int(K::NotJson) << 1 << kFalha << QStringLiteral("*") << false;
            QTest::newRow(n + " without success") << int(e) << int(K::NoSuccess) << 0 << QString() << QString() << false;
        }
    }

    void replyLogging()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(int, behaviour);
        QFETCH(int, records);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        QFETCH(bool, jsonRetorno);
        auto db = freshDb(dbEngine);
        // One behaviour is enough, since an answered request is not repeated whatever its content
        // says. The text shows up in the rows where the service reports a failure.
        sim().enqueue(Target::EcoTraceOperation, kind(Behaviour::Kind(behaviour), QStringLiteral("Lote não encontrado")));
        auto ds = dataset(pesoSql());
        auto c = client();
        // The request was answered: the operation counts it as accepted whatever the reply says.
        QVERIFY(c->AtualizaPesoResgateEcotraceMETODO(ds.get()));
        QCOMPARE(sim().requestsTo(Target::EcoTraceOperation).size(), 1);
        QCOMPARE(sim().requestsTo(Target::EcoTraceOperation)[0].body,
                 QByteArray("{\"in_dt_abate\":\"2024-03-07\",\"in_nr_sequencial\":15,\"in_nr_banda\":1,\"in_peso\":\"245.50\","
                            "\"in_nr_lote_abate\":\"7-1\"}"));
        const auto rows = testing_support::logRows();
        QCOMPARE(rows.size(), records);
        // Without a record there is no row to inspect, and rows[0] would be out of range.
        if (records == 0)
            return;
        QCOMPARE(rows[0].situacao, situacao);
        // The star stands for the reply as it came, whose exact text is known only after the call.
        QCOMPARE(rows[0].mensagem, mensagem == QLatin1String("*") ? c->MSGRetorno() : mensagem);
        QCOMPARE(rows[0].retorno, jsonRetorno ? c->MSGRetorno() : QString());
        QCOMPARE(rows[0].recurso, 15);
    }

    void correlationRaisesAfterThirdFailure_data() { engineRows(); }

    void correlationRaisesAfterThirdFailure()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // One row with a value for each entry of the mapping. Two of them hold punctuation: the
        // invoices contain blanks and a comma, the tax number only marks that pass unescaped.
        auto ds = dataset(QStringLiteral("SELECT '2024-03-07' AS data_abate, '123.456.789-09' AS st_forn_cpf_cnpj, '1234567' AS st_forn_ie, "
                                         "'NF 10, NF 11' AS forn_nfs, '7-1' AS nr_lote_abate, 15 AS nr_sequencial, "
                                         "40 AS nr_sequencial_final, 3 AS id_escala_abate"));
        auto c = client();
        // No dataset: nothing is sent and the body failure is logged.
        QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(nullptr));
        // Counts logins too, so a missing dataset is noticed before the client contacts the
        // service.
        QCOMPARE(sim().requests().size(), 0);

        // The three texts differ, so the test can tell that the third failure is the one raised
        // and that the log keeps the order.
        sim().enqueue(Target::EcoTraceOperation, status(500, QStringLiteral("error"), QStringLiteral("Primeira")));
        sim().enqueue(Target::EcoTraceOperation, status(500, QStringLiteral("error"), QStringLiteral("Segunda")));
        sim().enqueue(Target::EcoTraceOperation, status(500, QStringLiteral("error"), QStringLiteral("Terceira")));
        // Unlike the weight update, which returns false, the correlation raises once its three
        // attempts are used up. A caller has to be ready for both a false result and an exception.
        try {
            c->EnviaCorrelacionamentoAbateEcotraceMETODO(ds.get());
            QFAIL("the third failure was not raised");
        } catch (const TraceabilityError &e) {
            QCOMPARE(e.message(), QStringLiteral("Terceira"));
        }
        const auto ops = sim().requestsTo(Target::EcoTraceOperation);
        QCOMPARE(ops.size(), 3);
        QCOMPARE(ops[0].path, QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate"));
        // The blanks and the comma of the invoice list are escaped, while the dots and the hyphen
        // of the tax number stay.
        QCOMPARE(ops[0].body, QByteArray("{\"v_dt_abate\":\"2024-03-07\",\"v_forn_cpf_cnpj\":\"123.456.789-09\",\"v_forn_ie\":\"1234567\","
                                         "\"v_forn_nfes\":\"NF\\u002010\\u002C\\u0020NF\\u002011\",\"v_nr_lote_abate\":\"7-1\","
                                         "\"v_nr_sequencial\":15,\"v_nr_sequencial_final\":40,\"v_nr_escala_abate\":3}"));

        const auto rows = testing_support::logRows();
        // One row for the missing dataset and three for the attempts. The last failure is
        // therefore logged and raised.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].envio, QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO"));
        QCOMPARE(rows[0].mensagem, QStringLiteral("Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO."));
        QCOMPARE(rows[0].situacao, kFalha);
        QCOMPARE(rows[1].mensagem, QStringLiteral("Primeira"));
        QCOMPARE(rows[2].mensagem, QStringLiteral("Segunda"));
        QCOMPARE(rows[3].mensagem, QStringLiteral("Terceira"));
        QCOMPARE(rows[3].recurso, 11);
    }

    void classificationFromCurrentRow_data() { engineRows(); }

    void classificationFromCurrentRow()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // The sort makes the order of the united rows certain, and the test depends on it: it
        // skips the row with sequence 14 and fails the one with 15.
        auto ds = dataset(QStringLiteral(
            "SELECT 14 AS nr_sequencial, 1 AS nr_banda, 250.25 AS peso, '2024-03-07' AS data_abate, 'S' AS in_dif "
            "UNION ALL SELECT 15, 1, 245.5, '2024-03-07', 'S' "
            "UNION ALL SELECT 16, 2, 3.0, '2024-03-07', 'N' ORDER BY 1"));
        ds->next();   // the caller left the dataset on its second row
        // These three replies use up the attempts for sequence 15, so the request for sequence 16
        // meets the normal reply.
        sim().enqueue(Target::EcoTraceOperation, status(503, QStringLiteral("message"), QStringLiteral("Indisponível")), 3);
        auto c = client();
        // Sending goes on to the next row after three failed attempts, and the call returns true
        // in that case. The failures can be read in the log.
        QVERIFY(c->EnviaClassificaoAbateEcotraceMETODO(ds.get()));
        QVERIFY(ds->eof());

        const auto ops = sim().requestsTo(Target::EcoTraceOperation);
        // Three attempts for 15 and one for 16. The row with 14 lies before the caller's position
        // and is not sent.
        QCOMPARE(ops.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QJsonObject body = object(ops[i].body);
            QCOMPARE(body.value(QLatin1String("in_nr_sequencial")).toInt(), i < 3 ? 15 : 16);
            QCOMPARE(ops[i].method, QStringLiteral("POST"));
            QCOMPARE(ops[i].path, QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"));
            // Header names are case-insensitive in HTTP, so these two lines pin the exact spelling
            // the client sends. The login below uses the other spelling.
            QVERIFY(ops[i].hasHeaderExactly("Content-type"));
            QVERIFY(!ops[i].hasHeaderExactly("Content-Type"));
            QCOMPARE(ops[i].header("Cache-Control"), QByteArray("no-cache"));
            QVERIFY(!ops[i].header("x-access-token").isEmpty());
        }
        QCOMPARE(object(ops[0].body).value(QLatin1String("in_peso")).toString(), QStringLiteral("245.50"));
        QCOMPARE(object(ops[3].body).value(QLatin1String("in_peso")).toString(), QStringLiteral("3.00"));
        // The body has the 23 keys of the mapping even though the query supplies five columns; the
        // others carry empty values.
        QCOMPARE(object(ops[3].body).keys().size(), 23);

        const auto logins = sim().requestsTo(Target::EcoTraceLogin);
        QCOMPARE(logins.size(), 4);
        QVERIFY(logins[0].hasHeaderExactly("Content-Type"));
        QCOMPARE(object(logins[0].body).value(QLatin1String("cnpj")).toString(), QStringLiteral("11222333000181"));
        // Looks at the raw bytes because a parsed object would not show that cnpj comes first.
        QCOMPARE(logins[0].body.left(9), QByteArray("{\"cnpj\":\""));

        const auto rows = testing_support::logRows();
        // Three failures for the first record sent, then one row for the accepted second one.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].mensagem, QStringLiteral("Indisponível"));
        QCOMPARE(rows[3].situacao, QStringLiteral("Executada"));
        QCOMPARE(rows[3].recurso, 12);
    }

    void cancellationSendsLastRow_data() { engineRows(); }

    void cancellationSendsLastRow()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // The rows differ in the band, and the sort on the third column makes band 2 the last.
        auto ds = dataset(QStringLiteral("SELECT '2024-03-07' AS DATA_ABATE, 15 AS SEQUENCIA, 1 AS CARCACA, '7-1' AS ID_LOTE_ECOTRACE "
                                         "UNION ALL SELECT '2024-03-07', 15, 2, '7-1' ORDER BY 3"));
        auto c = client();
        QVERIFY(c->CancelaPesoEcotraceMETODO(ds.get()));
        const auto ops = sim().requestsTo(Target::EcoTraceOperation);
        // Two rows and yet one request: the body below carries band 2, the row on which the
        // dataset ends.
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].body, QByteArray("{\"in_dt_abate\":\"2024-03-07\",\"in_nr_sequencial\":15,\"in_nr_banda\":2,\"in_nr_lote_abate\":\"7-1\"}"));
        QCOMPARE(ops[0].path, QStringLiteral("/Ecotrace/CancelaPeso"));
    }

    void scheduleBodyInUtf8_data() { engineRows(); }

    void scheduleBodyInUtf8()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // The farm names carry accents and blanks, which would appear as escapes in the bodies of
        // the other operations.
        auto escala = dataset(QStringLiteral(
            "SELECT 'OP 1' AS NUMERO_ORDEM_PRODUCAO, '2024-03-07' AS DATA_ABATE, 'Fazenda São José' AS PROPRIEDADE_RURAL, "
            "1 AS SEQUENCIA, 12 AS QUANTIDADE "
            "UNION ALL SELECT 'OP 2', '2024-03-07', 'Sítio Boa Esperança', 2, 8 "
            "UNION ALL SELECT 'OP 3', '2024-03-07', 'Fazenda Nova', 3, 20 ORDER BY 4"));
        auto notas = dataset(QStringLiteral("SELECT '3524' AS CHAVE_ACESSO, '10' AS NUMERO_NOTA_FISCAL_PRODUTOR, '1' AS SERIE "
                                            "UNION ALL SELECT '3525', '11', '1'"));
        auto c = client();
        QVERIFY(c->EscalaAbateEcotraceMETODO(escala.get(), notas.get()));
        const auto ops = sim().requestsTo(Target::EcoTraceOperation);
        QCOMPARE(ops.size(), 1);
        QVERIFY(ops[0].body.contains("\"faz_nome\":\"Fazenda São José\""));   // the letters themselves, in UTF-8
        // No escape is left in the body, so the texts that the mapping writes with escapes have
        // been turned back into characters before sending.
        QVERIFY(!ops[0].body.contains("\\u00"));
        const QJsonArray arr = QJsonDocument::fromJson(ops[0].body).array();
        QCOMPARE(arr.size(), 3);
        // The invoices come from a dataset of their own and are repeated in full in each of the
        // three schedule rows.
        for (const QJsonValue &v : arr) {
            QCOMPARE(v.toObject().value(QLatin1String("notas_fiscais")).toArray().size(), 2);
            QCOMPARE(v.toObject().value(QLatin1String("faz_num_sisbov")).toString(), QString());
            QVERIFY(v.toObject().value(QLatin1String("dt_alteracao_escala")).isNull());
        }
        QCOMPARE(arr[1].toObject().value(QLatin1String("faz_nome")).toString(), QStringLiteral("Sítio Boa Esperança"));

        // Failures carry the schedule's prefix.
        sim().enqueue(Target::EcoTraceOperation, status(500, QStringLiteral("error"), QStringLiteral("Escala fechada")), 3);
        // The same two datasets are passed again after the first call has read them. The requests
        // still go out, so the operation does not depend on where the previous call left them.
        QVERIFY(!c->EscalaAbateEcotraceMETODO(escala.get(), notas.get()));
        const auto rows = testing_support::logRows();
        QCOMPARE(rows.size(), 4);
        // The prefix and the service's text are separated by a carriage return alone, without a
        // line feed.
        QCOMPARE(rows[3].mensagem, QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na comunicação! "
                                                  "Por favor, contacte o Setor de TI!\rEscala fechada"));

        // No rows: nothing sent, the body failure logged.
        auto vazia = dataset(QStringLiteral("SELECT 'x' AS NUMERO_ORDEM_PRODUCAO WHERE 1 = 0"));
        QVERIFY(!c->EscalaAbateEcotraceMETODO(vazia.get(), notas.get()));
        // One request from the first call and three from the second; the empty dataset added none.
        QCOMPARE(sim().requestsTo(Target::EcoTraceOperation).size(), 4);
        QCOMPARE(testing_support::logRows().last().envio, QStringLiteral("Problema com a geração do JSON em EscalaAbateEcotraceMETODO"));
    }

    void barcode_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("withPeso");
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            QTest::newRow(n + " with pesoCarcaca") << int(e) << true;
            QTest::newRow(n + " without pesoCarcaca") << int(e) << false;
        }
    }

    void barcode()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(bool, withPeso);
        auto db = freshDb(dbEngine);
        // The simulator's normal reply contains pesoCarcaca, so the row with the weight needs
        // nothing queued.
        if (!withPeso)
            sim().enqueue(Target::EcoTraceOperation, kind(Behaviour::Kind::BarcodeWithoutPeso));
        // The seeded database has a weighing row with the id 501, and the stored barcode refers to
        // it. The next test uses an id without such a row to make the storing fail.
        auto ds = dataset(QStringLiteral("SELECT '2024-03-07' AS dt_abate, 15 AS nr_sequencial, '7-1' AS nr_lote_abate, "
                                         "2 AS nr_lado, 501 AS ID_CARCACA_PESAGEM"));
        auto c = client();
        QVERIFY(c->SolicitaCodigoBarrasEcotraceMETODO(ds.get()));
        const auto ops = sim().requestsTo(Target::EcoTraceOperation);
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].method, QStringLiteral("GET"));
        // This operation is a GET, so the mapped values travel as query parameters in the order of
        // the mapping and there is no JSON body.
        QCOMPARE(ops[0].path, QStringLiteral("/Ecotrace/SolicitaCodigoBarras?in_dt_abate=2024-03-07&in_nr_sequencial=15"
                                             "&in_nr_lote_abate=7-1&in_nr_lado=2"));

        const auto rows = testing_support::barcodeRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].idCarcacaPesagem, 501);
        // The date goes out as 2024-03-07 and is stored as 07/03/2024, with the day first.
        QCOMPARE(rows[0].dataAbate, QStringLiteral("07/03/2024"));
        QCOMPARE(rows[0].codigoBarra, QStringLiteral("7891234152"));
        QCOMPARE(rows[0].sequencial, QStringLiteral("15"));
        QCOMPARE(rows[0].lote, QStringLiteral("7-1"));
        QCOMPARE(rows[0].tipoSelo, QStringLiteral("A"));
        QCOMPARE(rows[0].pesoVivo, 480.5);
        // A reply without the field is still stored, with the weight set to zero.
        QCOMPARE(rows[0].pesoCarcaca, withPeso ? 260.25 : 0.0);
        QCOMPARE(rows[0].pesoPagadoria, 255.0);
        QCOMPARE(rows[0].lado, QStringLiteral("2"));

        const auto log = testing_support::logRows();
        QCOMPARE(log.size(), 1);
        // The identifier is built from the row and replaces the one client() had set. The side, 2
        // here, appears as Banda.
        QCOMPARE(log[0].identificador, QStringLiteral("Sequência: 15 Banda: 2 Lote: 7-1"));
        QCOMPARE(log[0].mensagem, QStringLiteral("Código Solicitado com Sucesso"));
        QCOMPARE(log[0].situacao, QStringLiteral("Executada"));
        // For a GET the log keeps the query string in the column that holds the body for the other
        // operations.
        QCOMPARE(log[0].envio, ops[0].query());
        QCOMPARE(log[0].recurso, 13);
    }

    void barcodeStorageFailureRetries_data() { engineRows(); }

    // A reply that cannot be stored (its weighing row does not exist) is logged and asked again.
    void barcodeStorageFailureRetries()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        auto ds = dataset(QStringLiteral("SELECT '2024-03-07' AS dt_abate, 15 AS nr_sequencial, '7-1' AS nr_lote_abate, "
                                         "2 AS nr_lado, 999 AS ID_CARCACA_PESAGEM"));
        auto c = client();
        QVERIFY(!c->SolicitaCodigoBarrasEcotraceMETODO(ds.get()));
        // The service answers each time; it is the failure to store the reply that counts as a
        // failed attempt and leads to the next request.
        QCOMPARE(sim().requestsTo(Target::EcoTraceOperation).size(), 3);
        const auto log = testing_support::logRows();
        QCOMPARE(log.size(), 3);
        for (const LogRow &r : log) {
            QCOMPARE(r.situacao, kFalha);
            // In this case the column for the text sent holds the service's reply, so its content
            // is kept although it could not be stored.
            QCOMPARE(object(r.envio.toUtf8()).value(QLatin1String("success")).toBool(), true);   // the reply that arrived
        }
        // None of the three attempts leaves a partial barcode row behind.
        QCOMPARE(testing_support::barcodeRows().size(), 0);
    }

    void unknownResource_data() { engineRows(); }

    // Correlation logs it and returns false; the barcode request logs it once and
    // stops; the other operations raise it.
    void unknownResource()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // Empties the registry before the client is built, so the four operations below find no
        // resource under their name.
        db::Query del;
        del.setSql(QStringLiteral("DELETE FROM VELKO_MAT.INTEGRACAO_RECURSO"));
        del.execSql();
        auto c = client();
        auto correl = dataset(QStringLiteral("SELECT 15 AS nr_sequencial"));
        QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(correl.get()));
        // Two rows, so that the single log entry expected below shows that the request stops at
        // the first one and does not repeat its failure for the second.
        auto codigos = dataset(QStringLiteral("SELECT '2024-03-07' AS dt_abate, 15 AS nr_sequencial, '7-1' AS nr_lote_abate, "
                                              "1 AS nr_lado, 501 AS ID_CARCACA_PESAGEM "
                                              "UNION ALL SELECT '2024-03-07', 15, '7-1', 2, 502"));
        QVERIFY(!c->SolicitaCodigoBarrasEcotraceMETODO(codigos.get()));
        try {
            c->EnviaClassificaoAbateEcotraceMETODO(correl.get());
            QFAIL("the unknown resource was not raised");
        } catch (const TraceabilityError &e) {
            QCOMPARE(e.message(), QStringLiteral("EnviaClassificacaoAbate , Recurso não encontrado/não cadastrado"));
        }
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, c->AtualizaPesoResgateEcotraceMETODO(correl.get()));
        QCOMPARE(sim().requestsTo(Target::EcoTraceOperation).size(), 0);

        const auto rows = testing_support::logRows();
        // One row from the correlation and one from the barcode request. The two operations that
        // raise write none.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].envio, QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO"));
        QCOMPARE(rows[0].mensagem, QStringLiteral("EnviaCorrelacionamentoAbate , Recurso não encontrado/não cadastrado"));
        // Here success is the text "false" and not a Boolean, unlike the record from
        // MontaJSONFalha, so code that reads the column has to cope with both.
        QCOMPARE(rows[0].retorno, QStringLiteral("{\"msg\":\"EnviaCorrelacionamentoAbate , Recurso não encontrado/não cadastrado\","
                                                 "\"success\":\"false\"}"));
        QCOMPARE(rows[1].envio, QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "));
        QCOMPARE(rows[1].mensagem, QStringLiteral("SolicitaCodigoBarras , Recurso não encontrado/não cadastrado"));
        // No resource was found, so the entry carries 0 in place of an id.
        QCOMPARE(rows[1].recurso, 0);
    }

    void sequentialQuery_data() { engineRows(); }

    void sequentialQuery()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        sim().setGrading(3, QStringLiteral("Acabamento Uniforme"));
        auto c = client(7);
        c->setIdentificador(QStringLiteral("Data Abate 07/03/2024 - Sequêncial 15 - Banda 2"));
        // Holds an old value on purpose, to show that the call replaces what the caller passed in.
        QString retorno = QStringLiteral("stale");
        QVERIFY(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime(10, 0)), QStringLiteral("15"), 2, retorno));
        const QJsonObject reply = object(retorno.toUtf8());
        // The default of true makes the check fail if the field is missing, which a plain toBool()
        // would hide.
        QCOMPARE(reply.value(QLatin1String("code")).toBool(true), false);
        QCOMPARE(reply.value(QLatin1String("data")).toObject().value(QLatin1String("gradingId")).toInt(), 3);

        const auto logins = sim().requestsTo(Target::ClassificationLogin);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].path, QStringLiteral("/ia/auth/get-token"));
        // This login sends an e-mail address and a password, whereas the EcoTrace login identifies
        // itself with a cnpj. QJsonObject returns its keys sorted, so the list does not depend on
        // the order sent.
        QCOMPARE(object(logins[0].body).keys(), QStringList({QStringLiteral("email"), QStringLiteral("password")}));
        const auto queries = sim().requestsTo(Target::ClassificationQuery);
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries[0].method, QStringLiteral("GET"));
        // The time of day passed in, ten o'clock, does not appear: only the date becomes part of
        // the query.
        QCOMPARE(queries[0].path, QStringLiteral("/ia/consulta-sequencial?sequenceNr=15&sideNr=2&slaughterDt=2024-03-07"));
        // This service takes its token in the Authorization header, the EcoTrace operations take
        // theirs in x-access-token.
        QVERIFY(queries[0].header("Authorization").startsWith("Bearer "));

        // A reply with code true or without data is handed to the caller as it came.
        sim().enqueue(Target::ClassificationQuery, kind(Behaviour::Kind::ClassificationCodeTrue, QStringLiteral("Carcaça sem imagem")));
        QVERIFY(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno));
        QCOMPARE(object(retorno.toUtf8()).value(QLatin1String("message")).toString(), QStringLiteral("Carcaça sem imagem"));
        sim().enqueue(Target::ClassificationQuery, kind(Behaviour::Kind::ClassificationWithoutData));
        QVERIFY(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno));
        QVERIFY(!object(retorno.toUtf8()).contains(QLatin1String("data")));

        // Three refused logins: false, nothing returned, three failures logged.
        sim().enqueue(Target::ClassificationLogin, status(401, QStringLiteral("message"), QStringLiteral("Invalid credentials")), 3);
        QVERIFY(!c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno));
        // The variable still held the previous reply, so an empty text shows that a failed call
        // clears it.
        QVERIFY(retorno.isEmpty());
        const auto rows = testing_support::logRows();
        // The three lookups that succeeded before left no row, so what is in the log comes from
        // the refused logins alone.
        QCOMPARE(rows.size(), 3);
        for (const LogRow &r : rows) {
            QCOMPARE(r.mensagem, QStringLiteral("Autenticação falhou. Código: 401 Mensagem: Invalid credentials"));
            // The query string is logged although no query was sent, because the failure happened
            // at the login. It tells which lookup was affected.
            QCOMPARE(r.envio, QStringLiteral("sequenceNr=15&sideNr=2&slaughterDt=2024-03-07"));
            QCOMPARE(r.identificador, QStringLiteral("Data Abate 07/03/2024 - Sequêncial 15 - Banda 2"));
            QCOMPARE(r.recurso, 21);
        }

        // A failing query: the service's message in the text.
        sim().enqueue(Target::ClassificationQuery, status(500, QStringLiteral("message"), QStringLiteral("Modelo indisponível")), 3);
        QVERIFY(!c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno));
        QCOMPARE(testing_support::logRows().last().mensagem,
                 QStringLiteral("O Serviço (/consulta-sequencial) falhou. Código: 500 Mensagem: Modelo indisponível"));
    }

    // A code of 0 is not an HTTP status here but tells the test to take the service down.
    void loginAndQueryErrorTexts_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("target");   // eco-login, ia-login, ia-query
        QTest::addColumn<int>("code");         // 0: service down
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (db::Engine e : testing_support::engines()) {
            const QByteArray n = testing_support::engineName(e).toUtf8();
            QTest::newRow(n + " eco error") << int(e) << "eco-login" << 401 << "error" << QStringLiteral("Credenciais inválidas")
                                            << QStringLiteral("Credenciais inválidas");
            QTest::newRow(n + " eco message") << int(e) << "eco-login" << 403 << "message" << QStringLiteral("Senha expirada")
                                              << QStringLiteral("Senha expirada");
            // The EcoTrace login looks for error and message. A body with neither is added whole
            // after the fixed opening, as is plain text in the next row.
            QTest::newRow(n + " eco code is not read") << int(e) << "eco-login" << 401 << "code" << QStringLiteral("E1")
                                                       << QStringLiteral("Autenticação falhou: {\"code\":\"E1\"}");
            QTest::newRow(n + " eco raw body") << int(e) << "eco-login" << 401 << "" << QStringLiteral("denied")
                                               << QStringLiteral("Autenticação falhou: denied");
            QTest::newRow(n + " eco down") << int(e) << "eco-login" << 0 << "" << QString()
                                           << QStringLiteral("Autenticação falhou: ") + kSocket;
            QTest::newRow(n + " ia message") << int(e) << "ia-login" << 401 << "message" << QStringLiteral("Invalid credentials")
                                             << QStringLiteral("Autenticação falhou. Código: 401 Mensagem: Invalid credentials");
            // The login text has two blanks before the closing words and the query text below has
            // one. The comparison is exact, so both have to stay as they are.
            QTest::newRow(n + " ia empty") << int(e) << "ia-login" << 401 << "" << QString()
                                           << QStringLiteral("Autenticação falhou. Código: 401 Mensagem:  Erro desconhecido");
            QTest::newRow(n + " query empty") << int(e) << "ia-query" << 500 << "" << QString()
                                              << QStringLiteral("O Serviço (/consulta-sequencial) falhou. Código: 500 Mensagem: Erro desconhecido");
        }
    }

    // The texts raised by the two logins and the classification query.
    void loginAndQueryErrorTexts()
    {
        VELKO_FETCH_ENGINE();
        QFETCH(QString, target);
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto db = freshDb(dbEngine);
        auto c = client(target == QLatin1String("eco-login") ? 0 : 7);
        // Translates the short name in the data row into the simulator's target, which decides
        // both where the refusal is queued and which call is made.
        const Target alvo = target == QLatin1String("eco-login") ? Target::EcoTraceLogin
                          : target == QLatin1String("ia-login")  ? Target::ClassificationLogin
                                                                 : Target::ClassificationQuery;
        // Three refusals are needed for the lookup, which logs in and asks again after a failure.
        // What a login leaves unused in the queue is cleared by init().
        if (code == 0)
            sim().setDown(true);
        else
            sim().enqueue(alvo, status(code, key, text), 3);
        QString mensagem;
        // The lookup does not raise, so its text is taken from the last of its three log rows; the
        // two logins hand theirs over in the exception.
        if (alvo == Target::ClassificationQuery) {
            QString retorno;
            QVERIFY(!c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno));
            const auto rows = testing_support::logRows();
            QCOMPARE(rows.size(), 3);
            mensagem = rows.last().mensagem;
        } else {
            try {
                if (alvo == Target::EcoTraceLogin)
                    c->AutenticacaoExceptionEcoTraceMETODO();
                else
                    c->AutenticacaoExceptionEcoTraceMETODO_IA();
                QFAIL("the refused login was not raised");
            } catch (const TraceabilityError &e) {
                mensagem = e.message();
            }
        }
        sim().setDown(false);
        QCOMPARE(mensagem, expected);
    }

    void slowServiceTimesOut_data() { engineRows(); }

    void slowServiceTimesOut()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // The reply comes after 2.5 seconds, later than the EcoTrace client waits. It is queued
        // once, so the second attempt is answered normally and the call succeeds.
        Behaviour slow;
        slow.kind = Behaviour::Kind::Slow;
        slow.delayMs = 2500;
        sim().enqueue(Target::EcoTraceOperation, slow);
        auto ds = dataset(pesoSql());
        auto c = client();
        QVERIFY(c->AtualizaPesoEcotraceMETODO(ds.get()));
        const auto rows = testing_support::logRows();
        // The time-out is logged as a failed attempt of its own, followed by the row for the
        // success.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].mensagem, QStringLiteral("Read timed out."));
        QCOMPARE(rows[1].situacao, QStringLiteral("Executada"));

        // The classification API's REST client keeps its own, longer time-outs:
        // a grading that takes longer than a second still comes back at once.
        Behaviour grading = slow;
        grading.delayMs = 1500;
        sim().enqueue(Target::ClassificationQuery, grading);
        auto ia = client(7);
        QString retorno;
        QVERIFY(ia->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 7), QTime()), QStringLiteral("15"), 2, retorno));
        // A single request means that the lookup waited for the reply; a time-out would have
        // caused a second one.
        QCOMPARE(sim().requestsTo(Target::ClassificationQuery).size(), 1);
        QVERIFY(object(retorno.toUtf8()).contains(QLatin1String("data")));
    }

    void connectionFormAndRegistryBinding_data() { engineRows(); }

    void connectionFormAndRegistryBinding()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        // The API id set after the binding leaves the registry on ECOTRACE.
        TFMXEcoTrace late;
        // Binding to the database chooses the registry with the id set at that moment, still the
        // default. The id given on the next line comes too late to change it, which is why
        // client() sets it first.
        late.setDataBaseNameLog(QStringLiteral("Data_Base"));
        late.setIdApiIntegracao(7);
        QCOMPARE(late.RecursoAPI()->EscalaAbate(), QStringLiteral("/Ecotrace/EscalaAbate"));

        TFMXEcoTrace c;
        c.setCodigoEmpresaAutenticacao(1);
        // Binds the client to an existing connection instead of a database name, so
        // DataBaseNameLog stays empty. The pointer belongs to db, which is declared earlier and
        // therefore outlives the client.
        c.setSQLConexao(&db->database());
        QVERIFY(c.IsDBX());
        QVERIFY(c.DataBaseNameLog().isEmpty());
        auto ds = dataset(QStringLiteral("SELECT '2024-03-07' AS dt_abate, 15 AS nr_sequencial, '7-1' AS nr_lote_abate, "
                                         "1 AS nr_lado, 501 AS ID_CARCACA_PESAGEM"));
        QVERIFY(c.SolicitaCodigoBarrasEcotraceMETODO(ds.get()));
        QCOMPARE(testing_support::barcodeRows().size(), 0);   // this form does not store the reply
        QCOMPARE(testing_support::logRows().size(), 1);
        // Without msg the connection form logs the whole reply as the message.
        TFMXEcoTrace outro;
        outro.setSQLConexao(&db->database());
        // Calls the log function directly with a reply that has error but no msg. The field error
        // is not used in its place, and the complete reply becomes the message.
        outro.GravaLogEcotrace(QStringLiteral("envio"), QStringLiteral("{\"success\":true,\"error\":\"e\"}"));
        QCOMPARE(testing_support::logRows().last().mensagem, QStringLiteral("{\"success\":true,\"error\":\"e\"}"));
    }

    void secretsNeverLeak_data() { engineRows(); }

    // Gathers the texts a user or a maintainer could come to see, namely replies, exception
    // messages, log rows and console output, and searches them for passwords and for the tokens
    // issued during the run. Successes and refusals are both produced, since they build their
    // texts in different ways.
    void secretsNeverLeak()
    {
        VELKO_FETCH_ENGINE();
        auto db = freshDb(dbEngine);
        QStringList texts;
        // Installed before the datasets and clients are created and put back after the inner block
        // has destroyed them, so messages from their clean-up are collected as well.
        const QtMessageHandler previous = qInstallMessageHandler(captureConsole);
        {
            auto ds = dataset(pesoSql());
            auto c = client();
            QVERIFY(c->AtualizaPesoEcotraceMETODO(ds.get()));
            QString retorno;
            auto ia = client(7);
            QVERIFY(ia->ConsultaSequencialMETODO_IA(QDateTime::currentDateTime(), QStringLiteral("15"), 1, retorno));
            texts << retorno << c->MSGRetorno();

            // The service refuses the stored password: every failure text is kept.
            db::Query q;
            // There is no WHERE clause, so the stored password changes for both services and their
            // logins are refused from here on.
            q.setSql(QStringLiteral("UPDATE VELKO_MAT.INTEGRACAO_API SET SENHA = :S"));
            q.paramByName(QStringLiteral("S")).setString(QStringLiteral("Wrong-Secret-55"));
            q.execSql();
            // The loop logs in twice: the first login gets this queued plain body, the second
            // meets the simulator's own check of the password. This yields two differently built
            // failure texts.
            sim().enqueue(Target::EcoTraceLogin, status(401, QString(), QStringLiteral("denied")), 1);
            for (int i = 0; i < 2; ++i) {
                try {
                    c->AutenticacaoExceptionEcoTraceMETODO();
                } catch (const TraceabilityError &e) {
                    texts << e.message();
                }
            }
            try {
                ia->AutenticacaoExceptionEcoTraceMETODO_IA();
            } catch (const TraceabilityError &e) {
                texts << e.message();
            }
            // These calls log their failures instead of raising them, which fills the log rows
            // that are searched below.
            QVERIFY(!c->AtualizaPesoEcotraceMETODO(ds.get()));
            QVERIFY(!ia->ConsultaSequencialMETODO_IA(QDateTime::currentDateTime(), QStringLiteral("15"), 1, retorno));
            QVERIFY(c->AutenticacaoEcoTraceMETODO().isEmpty());
        }
        qInstallMessageHandler(previous);

        QStringList secrets{kPassword, kIaPassword, QStringLiteral("Wrong-Secret-55")};
        // The tokens are not known in advance, so they are read from the recorded requests. The
        // cut at 7 removes the word Bearer and the blank after it.
        for (const auto &r : sim().requests()) {
            if (!r.header("x-access-token").isEmpty())
                secrets << QString::fromLatin1(r.header("x-access-token"));
            if (r.header("Authorization").startsWith("Bearer "))
                secrets << QString::fromLatin1(r.header("Authorization").mid(7));
        }
        // Three passwords are in the list from the start, and the two successful calls add a token
        // each, so fewer than five entries would mean that tokens were missed.
        QVERIFY(secrets.size() > 4);
        for (const LogRow &r : testing_support::logRows())
            texts << r.envio << r.retorno << r.mensagem << r.identificador;
        {
            QMutexLocker lock(&g_consoleMutex);
            texts << g_console;
        }
        // Makes sure that there is something to search. With an empty list the loops below would
        // pass without having checked a single text.
        QVERIFY(texts.size() > 8);
        for (const QString &t : texts)
            for (const QString &s : secrets)
                QVERIFY2(!t.contains(s), qPrintable(QStringLiteral("secret in: ") + t.left(80)));
    }
};

// The tests need an event loop but no window system, so main() gets a QCoreApplication.
QTEST_GUILESS_MAIN(TestOperations)
#include "test_operations.moc"
