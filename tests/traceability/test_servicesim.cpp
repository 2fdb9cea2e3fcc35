/*
 * Tests the service simulator from two sides: the HTTP framing function is called directly on byte
 * buffers, and the built program is run as a child process and spoken to over sockets. One
 * simulator, started in initTestCase on free ports, serves the tests that send requests; its HTTPS
 * port takes service calls and its plain HTTP port takes control calls. Those tests share its
 * state and its record file, so their checks must allow for requests sent by others. Tests of
 * start-up options run a process of their own and reuse only the certificates and the temporary
 * folder.
 */
#include "SimulatorFixture.h"

#include "HttpFraming.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using servicesim::Framing;

namespace {

// Also returned with its defaults when no connection could be made, so a test that compares the
// status fails instead of crashing.
struct Reply {
    int status = 0;   // 0: no reply
    QByteArray body;
};

// Sends bytes and reads one reply, each wait bounded.
Reply exchange(QAbstractSocket &s, const QByteArray &bytes)
{
    // This only queues the bytes; the waits below send them, as no event loop is running here.
    s.write(bytes);
    QByteArray in;
    // One limit for the whole reply. Each wait gets only the time that is left, so a peer that
    // trickles bytes cannot stretch the test.
    const QDeadlineTimer deadline(10000);
    for (;;) {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end >= 0) {
            // Matches the header as the simulator spells it, with capitals and one space. Without
            // a match the loop goes on until the peer closes or time runs out.
            const auto m = QRegularExpression(QStringLiteral("Content-Length: (\\d+)")).match(QString::fromLatin1(in.left(end)));
            // The 4 is the blank line's CR LF CR LF. With the head ending at offset 40 and a
            // length of 5, the reply is whole at 49 bytes.
            if (m.hasMatch() && in.size() >= end + 4 + m.captured(1).toLongLong())
                break;
        }
        // The wait also fails when the peer closes the connection, which ends a reply that has no
        // length. What has arrived by then is still parsed.
        if (deadline.hasExpired() || !s.waitForReadyRead(int(deadline.remainingTime())))
            break;
        in += s.readAll();
    }
    in += s.readAll();
    Reply r;
    // The prefix is nine characters long, so the status is the three digits at offset 9. Anything
    // else leaves it at 0.
    if (in.startsWith("HTTP/1.1 "))
        r.status = in.mid(9, 3).toInt();
    r.body = in.mid(in.indexOf("\r\n\r\n") + 4);
    return r;
}

} // namespace

// The service simulator as a plant's IT team and the tests run it: bad
// options and malformed requests are refused at once, never looped on, and
// the request record never shows a secret.
class TestServiceSim : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and not with the object, so that a failure can be reported as a test
    // failure.
    std::unique_ptr<testing_support::TestCertificates> m_certs;
    QTemporaryDir m_tmp;
    // Declared after m_tmp and so destroyed before it: the process is gone by the time the folder
    // with its record is removed.
    QProcess m_sim;
    // Both ports stay 0 until initTestCase has read them from the simulator's banner.
    quint16 m_port = 0;
    quint16 m_controlPort = 0;

    QString recordFile() const { return m_tmp.filePath(QStringLiteral("requests.jsonl")); }

    // Returns a connected socket, for HTTPS with the handshake done, or null when that takes
    // longer than ten seconds or fails. The caller must test for null.
    std::unique_ptr<QAbstractSocket> connectTo(bool https)
    {
        if (!https) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, m_controlPort);
            return s->waitForConnected(10000) ? std::move(s) : nullptr;
        }
        auto s = std::make_unique<QSslSocket>();
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        // Replaces the system's authorities with the test one. Peer verification stays on, so the
        // handshake succeeds only if the simulator's certificate comes from this authority and is
        // valid for 127.0.0.1.
        c.setCaCertificates(QSslCertificate::fromPath(m_certs->caFile()));
        s->setSslConfiguration(c);
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        return s->waitForEncrypted(10000) ? std::move(s) : nullptr;
    }

    // Opens a connection for this one request and drops it on return. Tests that look at the
    // connection afterwards use connectTo and exchange themselves.
    Reply send(bool https, const QByteArray &bytes)
    {
        auto s = connectTo(https);
        return s ? exchange(*s, bytes) : Reply{};
    }

private slots:
    // A failure here makes Qt Test skip the test functions, which could do nothing without a
    // running simulator.
    void initTestCase()
    {
        m_certs = std::make_unique<testing_support::TestCertificates>();
        QVERIFY2(m_certs->ok(), qPrintable(m_certs->error()));
        QVERIFY(m_tmp.isValid());
        // Port 0 lets the system pick free ports, so parallel runs do not collide. The chosen
        // numbers are known only from the banner.
        m_sim.start(QStringLiteral(SERVICE_SIM_PATH),
                    {QStringLiteral("--cert"), m_certs->certFile(), QStringLiteral("--key"), m_certs->keyFile(), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--record"), recordFile()});
        QVERIFY(m_sim.waitForStarted(10000));
        QVERIFY(m_sim.waitForReadyRead(10000));
        const QString banner = QString::fromLocal8Bit(m_sim.readAllStandardOutput());
        // The banner's wording is a contract with the simulator: the first number is the HTTPS
        // port and the second the control port. On a mismatch the banner itself is shown.
        const auto m = QRegularExpression(QStringLiteral("https://127\\.0\\.0\\.1:(\\d+) \\(control http://127\\.0\\.0\\.1:(\\d+)\\)")).match(banner);
        QVERIFY2(m.hasMatch(), qPrintable(banner));
        m_port = m.captured(1).toUShort();
        m_controlPort = m.captured(2).toUShort();
    }

    void cleanupTestCase()
    {
        m_sim.kill();
        // Waits until the process has really ended, since kill only requests it.
        m_sim.waitForFinished(5000);
    }

    // Each row gives the raw bytes, the expected result and a part of the reason. An empty reason
    // matches any text, so it checks nothing.
    void framing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("framing");
        QTest::addColumn<QString>("reason");
        const int complete = int(Framing::Complete), incomplete = int(Framing::Incomplete), malformed = int(Framing::Malformed);
        QTest::newRow("without body") << QByteArray("GET /requests HTTP/1.1\r\nHost: a\r\n\r\n") << complete << "";
        QTest::newRow("with body") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}") << complete << "";
        // Two of the five announced bytes are there, so the answer is to wait and not to refuse.
        QTest::newRow("body still coming") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\n{}") << incomplete << "";
        QTest::newRow("head still coming") << QByteArray("POST /x HTTP/1.1\r\nContent-Le") << incomplete << "";
        QTest::newRow("negative length") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: -1000\r\n\r\n") << malformed
                                         << "bad Content-Length";
        // Refused although +2 would fit the two-byte body: a sign is not allowed, only digits.
        QTest::newRow("signed length") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: +2\r\n\r\n{}") << malformed
                                       << "bad Content-Length";
        QTest::newRow("non-numeric length") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n") << malformed
                                            << "bad Content-Length";
        // Twenty nines do not fit in 64 bits, so this must be caught as an overflow and not wrap
        // to a small length.
        QTest::newRow("oversized length") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")
                                          << malformed << "bad Content-Length";
        // One more than 8388608, which is 8 MiB. It is refused from the header alone, before any
        // of the body arrives.
        QTest::newRow("length over the limit") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 8388609\r\n\r\n") << malformed
                                               << "bad Content-Length";
        // The first length fits the body, but choosing either one would be a guess about where the
        // next request starts.
        QTest::newRow("conflicting lengths") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
                                             << malformed << "conflicting Content-Length";
        // Refused although the chunked body is complete, because bodies are delimited by
        // Content-Length only.
        QTest::newRow("chunked") << QByteArray("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << malformed
                                 << "Transfer-Encoding";
        // The CR LF CR LF that ends a head can never come from such a sender, so Incomplete would
        // mean waiting for ever.
        QTest::newRow("line feeds only") << QByteArray("GET /x HTTP/1.1\nHost: a\n\n") << malformed << "CR LF";
        QTest::newRow("lone carriage return") << QByteArray("GET /x HTTP/1.1\rHost: a\r\n\r\n") << malformed << "CR LF";
        // One byte over the limit. Up to there a head without line ends may still be on its way.
        QTest::newRow("no line ends at all") << QByteArray(servicesim::kMaxHeaderBytes + 1, 'A') << malformed << "too large";
        QTest::newRow("bad request line") << QByteArray("HELLO\r\n\r\n") << malformed << "request line";
        QTest::newRow("header without name") << QByteArray("GET /x HTTP/1.1\r\n: a\r\n\r\n") << malformed << "header line";
        // A line that starts with a blank would continue the header above it; this old form is not
        // accepted.
        QTest::newRow("folded header") << QByteArray("GET /x HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << malformed << "header line";
    }

    void framing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, framing);
        QFETCH(QString, reason);
        // takeHttpRequest removes what it has read from its buffer, so it gets a copy and the
        // original stays for the comparison below.
        QByteArray buffer = bytes;
        servicesim::RecordedRequest r;
        QString why;
        QCOMPARE(int(servicesim::takeHttpRequest(buffer, r, &why)), framing);
        QVERIFY2(why.contains(reason), qPrintable(why));
        if (framing == int(Framing::Complete))
            QVERIFY(buffer.isEmpty());
        else
            QCOMPARE(buffer, bytes);   // nothing taken
    }

    // Requests that arrive back to back are taken one per call, each call leaving the rest of the
    // buffer for the next.
    void pipelinedRequests()
    {
        // The length of 3 ends the first body after abc, and GET follows with no separator. The
        // third request is cut off in its first line.
        QByteArray buffer("POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /b?x=1 HTTP/1.1\r\nX-Name: v\r\n\r\nGET /c HT");
        servicesim::RecordedRequest r;
        QCOMPARE(servicesim::takeHttpRequest(buffer, r), Framing::Complete);
        QCOMPARE(r.body, QByteArray("abc"));
        // The same record is passed in again, so each call has to replace what the previous one
        // stored.
        QCOMPARE(servicesim::takeHttpRequest(buffer, r), Framing::Complete);
        QCOMPARE(r.pathOnly(), QStringLiteral("/b"));
        QCOMPARE(r.query(), QStringLiteral("x=1"));
        QVERIFY(r.hasHeaderExactly("X-Name"));
        // The unfinished rest must stay untouched so that the next bytes from the socket can be
        // appended to it.
        QCOMPARE(servicesim::takeHttpRequest(buffer, r), Framing::Incomplete);
        QCOMPARE(buffer, QByteArray("GET /c HT"));
    }

    // Five kinds of bad request on both ports make ten rows, since each listener has to refuse
    // them.
    void malformedOnTheWire_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("mayResetFirst");   // the peer was still sending when it was cut off
        // The oversized length is 2 to the power of 64, which would wrap to 0 in an unsigned
        // 64-bit number and pass for an empty body.
        const QList<QPair<const char *, QByteArray>> requests{
            {"negative length", "POST /reset HTTP/1.1\r\nContent-Length: -1000\r\n\r\n"},
            {"non-numeric length", "POST /reset HTTP/1.1\r\nContent-Length: abc\r\n\r\n"},
            {"oversized length", "POST /reset HTTP/1.1\r\nContent-Length: 18446744073709551616\r\n\r\n"},
            {"line feeds only", "POST /reset HTTP/1.1\nContent-Length: 2\n\n{}"},
        };
        for (bool https : {true, false}) {
            const QByteArray port = https ? "https, " : "control, ";
            for (const auto &[name, bytes] : requests)
                QTest::newRow(port + name) << https << bytes << false;
            // Goes 4096 bytes past the limit, so the simulator can refuse while bytes are still
            // coming in. Closing with unread input may reset the connection and lose the 400 on
            // its way.
            QTest::newRow(port + "no line ends") << https << QByteArray(servicesim::kMaxHeaderBytes + 4096, 'A') << true;
        }
    }

    // Answered 400 and closed at once; the simulator serves the next connection.
    void malformedOnTheWire()
    {
        QFETCH(bool, https);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, mayResetFirst);
        auto s = connectTo(https);
        QVERIFY(s);
        const Reply bad = exchange(*s, bytes);
        // The state is tested first because exchange may already have seen the close, and
        // waitForDisconnected returns false on a socket that is no longer connected.
        QVERIFY(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(5000));
        // Only a row that may be reset can go without a reply. If a reply did arrive there, it has
        // to be the same 400.
        if (!mayResetFirst || bad.status != 0) {
            QCOMPARE(bad.status, 400);
            QVERIFY2(QJsonDocument::fromJson(bad.body).object().contains(QLatin1String("error")), bad.body.constData());
        }
        // A second connection shows that the refusal ended only the first one and not the
        // simulator.
        auto t = connectTo(https);
        QVERIFY(t);
        const Reply next = exchange(*t, https ? QByteArray("GET /Ecotrace/Operacao HTTP/1.1\r\nHost: a\r\n\r\n")
                                              : QByteArray("GET /requests HTTP/1.1\r\nHost: a\r\n\r\n"));
        // The service call carries no token and so gets 401, which still proves that it was parsed
        // and answered. The control port asks for none.
        QCOMPARE(next.status, https ? 401 : 200);
        QCOMPARE(t->state(), QAbstractSocket::ConnectedState);   // kept alive
    }

    void controlRefusesBadValues_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The accepted row shows that path and format are right, so the 400s below are due to the
        // values.
        QTest::newRow("good behaviour") << QByteArray("/behaviour") << QByteArray(R"({"target":"classification-login","kind":"ok","times":2})")
                                        << 200 << "";
        QTest::newRow("status as text") << QByteArray("/behaviour")
                                        << QByteArray(R"({"target":"ecotrace-login","kind":"status","status":"abc"})") << 400
                                        << "\"status\" must be a whole number from 100 to 599";
        // 99 is just below the lowest allowed value.
        QTest::newRow("status out of range") << QByteArray("/behaviour")
                                             << QByteArray(R"({"target":"ecotrace-login","kind":"status","status":99})") << 400
                                             << "\"status\" must be";
        // 500.5 lies within the range, so only the check for a whole number can refuse it. Cutting
        // it to 500 would hide the mistake.
        QTest::newRow("status with decimals") << QByteArray("/behaviour")
                                              << QByteArray(R"({"target":"ecotrace-login","kind":"status","status":500.5})") << 400
                                              << "\"status\" must be";
        QTest::newRow("negative times") << QByteArray("/behaviour")
                                        << QByteArray(R"({"target":"ecotrace-login","kind":"status","times":-5})") << 400
                                        << "\"times\" must be a whole number from 1 to 1000";
        // 0 is the nearest value below the allowed 1 to 1000.
        QTest::newRow("zero times") << QByteArray("/behaviour") << QByteArray(R"({"target":"ecotrace-login","kind":"ok","times":0})")
                                    << 400 << "\"times\" must be";
        QTest::newRow("negative delay") << QByteArray("/behaviour")
                                        << QByteArray(R"({"target":"ecotrace-login","kind":"slow","delayMs":-1})") << 400
                                        << "\"delayMs\" must be";
        QTest::newRow("text not a text") << QByteArray("/behaviour")
                                         << QByteArray(R"({"target":"ecotrace-login","kind":"status","text":5})") << 400
                                         << "\"text\" must be a text";
        QTest::newRow("body not JSON") << QByteArray("/behaviour") << QByteArray("{") << 400 << "JSON object";
        // Valid JSON this time, unlike the row above, but not an object; both get the same
        // message.
        QTest::newRow("body an array") << QByteArray("/behaviour") << QByteArray("[]") << 400 << "JSON object";
        QTest::newRow("grading without id") << QByteArray("/grading") << QByteArray(R"({"name":"x"})") << 400 << "\"id\" must be";
        QTest::newRow("grading name a number") << QByteArray("/grading") << QByteArray(R"({"id":2,"name":3})") << 400
                                               << "\"name\" must be a text";
    }

    void controlRefusesBadValues()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The length is computed from the body, so the request itself is well formed and any
        // refusal concerns its content.
        const Reply r = send(false, "POST " + path + " HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
                                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QCOMPARE(r.status, status);
        // A reply without an error member gives an empty text here, which satisfies the empty
        // expectation of the accepted row.
        QVERIFY2(QJsonDocument::fromJson(r.body).object().value(QLatin1String("error")).toString().contains(error), r.body.constData());
    }

    // Secrets in JSON at any depth, the query string, form fields and headers.
    void recordMasksSecrets()
    {
        // Each secret in this test starts with Segredo-, so one search finds any that leaks. These
        // three sit at the top level, in a nested object and in an object within an array.
        const QByteArray json = R"({"cnpj":"1","password":"Segredo-A1","perfil":{"token":"Segredo-B2","chaves":[{"senha":"Segredo-C3"}]}})";
        // %77 is the letter w, so the field name is password once decoded. Masking that compares
        // the raw name would miss it.
        const QByteArray form = "user=dif&pass%77ord=Segredo-I9&api_key=Segredo-J0";
        const QList<QByteArray> requests{
            "POST /Ecotrace/Autenticacao HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size())
                + "\r\n\r\n" + json,
            "GET /Ecotrace/CodigoBarras?in_nr_sequencial=1&access_token=Segredo-D4&Password=Segredo-E5 HTTP/1.1\r\n"
            "x-access-token: Segredo-F6\r\nAuthorization: Bearer Segredo-G7\r\nCookie: sid=Segredo-H8\r\n\r\n",
            "POST /form HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size())
                + "\r\n\r\n" + form,
        };
        // Any status will do. The reply only shows that the request was handled, as the record
        // file is read straight afterwards.
        for (const QByteArray &request : requests)
            QVERIFY(send(true, request).status != 0);

        QFile f(recordFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray recorded = f.readAll();
        // The control port's own listing must be masked as well as the file.
        const QByteArray shown = send(false, "GET /requests HTTP/1.1\r\n\r\n").body;
        for (const QByteArray &text : {recorded, shown}) {
            QVERIFY2(!text.contains("Segredo-"), text.constData());
            // The three requests carry ten secrets: three in the JSON, five in the second request
            // and two in the form. Other tests may have added masked values to the shared record,
            // hence at least ten.
            QVERIFY2(text.count("***") >= 10, text.constData());
            // What is no secret stays readable.
            for (const char *kept : {"\\\"cnpj\\\":\\\"1\\\"", "in_nr_sequencial=1", "user=dif", "x-access-token"})
                QVERIFY2(text.contains(kept), kept);
        }
        // A record file created by the simulator is for its owner alone. Qt reports the owner's
        // rights a second time as those of the current user, so both sets are listed.
        QCOMPARE(f.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // Names in braces are filled in by refusesBadOptions, because the busy port exists only while
    // that test runs. The message is a regular expression, so literal dots are escaped where it
    // matters.
    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");   // pattern
        const QStringList pair{QStringLiteral("--cert"), QStringLiteral("{cert}"), QStringLiteral("--key"), QStringLiteral("{key}")};
        QTest::newRow("no certificate") << QStringList{"--port", "0"} << "--cert and --key are required";
        QTest::newRow("port out of range") << pair + QStringList{"--port", "99999"} << "--port: '99999' is not a whole number from 0 to 65535";
        QTest::newRow("port not a number") << pair + QStringList{"--port", "abc"} << "--port: 'abc'";
        QTest::newRow("negative control port") << pair + QStringList{"--port", "0", "--control-port", "-1"} << "--control-port: '-1'";
        // A device such as this one never reaches an end of file, so reading it whole would hang;
        // it has to be refused by its type.
        QTest::newRow("certificate from a device") << QStringList{"--cert", "/dev/urandom", "--key", "{key}", "--port", "0"}
                                                   << "/dev/urandom: not a regular file";
        QTest::newRow("key from a device") << QStringList{"--cert", "{cert}", "--key", "/dev/zero", "--port", "0"}
                                           << "/dev/zero: not a regular file";
        QTest::newRow("key as certificate") << QStringList{"--cert", "{key}", "--key", "{key}", "--port", "0"} << "not valid PEM";
        // The authority's key is a valid key, so only comparing it with the certificate reveals
        // the mismatch.
        QTest::newRow("key of another certificate") << QStringList{"--cert", "{cert}", "--key", "{cakey}", "--port", "0"}
                                                    << "the key does not belong to the certificate";
        QTest::newRow("record into a missing folder") << pair + QStringList{"--port", "0", "--record", "{tmp}/missing/r.jsonl"}
                                                      << "cannot write the request record .*/missing/r\\.jsonl: No such file or directory";
        // Opening /dev/null for writing would succeed, so the type has to be checked here too.
        QTest::newRow("record onto a device") << pair + QStringList{"--port", "0", "--record", "/dev/null"}
                                              << "/dev/null: not a regular file";
        QTest::newRow("unknown option") << pair + QStringList{"--port", "0", "--verbose"} << "Unknown option 'verbose'";
        QTest::newRow("extra argument") << pair + QStringList{"--port", "0", "extra"} << "unexpected argument 'extra'";
        // The final pattern demands some text after the colon, so the system's reason must be
        // given, whatever its wording.
        QTest::newRow("port in use") << pair + QStringList{"--port", "{busy}"} << "cannot listen on 127\\.0\\.0\\.1:{busy}: \\S+";
        // The HTTPS port is free in this row; a control port that cannot be opened is enough to
        // end the program.
        QTest::newRow("control port in use") << pair + QStringList{"--port", "0", "--control-port", "{busy}"}
                                             << "cannot listen on the control port 127\\.0\\.0\\.1:{busy}: \\S+";
    }

    // An existing record file keeps its mode: the simulator appends to it and changes nothing else.
    void recordKeepsAnExistingFilesMode()
    {
        const QString path = m_tmp.filePath(QStringLiteral("shared.jsonl"));
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Three bytes of earlier content, which the size check at the end expects to find still
        // there.
        existing.write("{}\n");
        existing.close();
        // Readable by group and others, unlike the owner-only mode of a new record, so a simulator
        // that reset the mode would be noticed.
        const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                              | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(path, mode));
        QProcess p;
        p.start(QStringLiteral(SERVICE_SIM_PATH), {QStringLiteral("--cert"), m_certs->certFile(), QStringLiteral("--key"),
                                                   m_certs->keyFile(), QStringLiteral("--port"), QStringLiteral("0"),
                                                   QStringLiteral("--no-control"), QStringLiteral("--record"), path});
        QVERIFY(p.waitForStarted(10000));
        // Waits for the banner and not just for the process, so that start-up has got past its
        // options before the mode is compared.
        QVERIFY(p.waitForReadyRead(10000));
        QVERIFY2(p.readAllStandardOutput().contains("https://127.0.0.1:"), qPrintable(p.readAllStandardError()));
        p.terminate();
        p.waitForFinished(5000);
        QCOMPARE(QFile::permissions(path), mode);
        // A file that had been truncated would be shorter than the three bytes written above.
        QVERIFY(QFile(path).size() >= 3);
    }

    // Exit code 2 and the reason, at once: no hang, no fallback port.
    void refusesBadOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        // Held open until the test returns, so its port is taken for as long as the simulator
        // runs.
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost));
        const QList<QPair<QString, QString>> values{{QStringLiteral("{cert}"), m_certs->certFile()},
                                                    {QStringLiteral("{key}"), m_certs->keyFile()},
                                                    {QStringLiteral("{cakey}"), m_certs->caFile().replace(QLatin1String(".pem"), QLatin1String(".key"))},
                                                    {QStringLiteral("{tmp}"), m_tmp.path()},
                                                    {QStringLiteral("{busy}"), QString::number(busy.serverPort())}};
        // Fills the placeholders in the options and the pattern alike. Only the busy port occurs
        // in a pattern, and its digits need no escaping there.
        for (const auto &[name, value] : values) {
            for (QString &o : options)
                o.replace(name, value);
            message.replace(name, value);
        }
        // Remembered because the simulator restricts the mode of records it creates. Done to
        // /dev/null by a process with enough rights, that would affect the whole machine.
        const QFileDevice::Permissions devNull = QFile::permissions(QStringLiteral("/dev/null"));
        QProcess p;
        p.start(QStringLiteral(SERVICE_SIM_PATH), options);
        // Had the bad option been accepted, the simulator would go on serving and not end. It is
        // then killed and waited for before QFAIL leaves the test.
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
            QFAIL("service-sim did not end");
        }
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        QCOMPARE(QFile::permissions(QStringLiteral("/dev/null")), devNull);
        QVERIFY2(QRegularExpression(message).match(err).hasMatch(), qPrintable(err));
    }
};

// Qt Test needs only a QCoreApplication here, as sockets and processes work without a GUI.
QTEST_GUILESS_MAIN(TestServiceSim)
#include "test_servicesim.moc"
