/*
 * Lets a test steer the simulator over loopback HTTP and read back what it has recorded. Each
 * connection collects its bytes in its own buffer, serveRequests cuts complete requests out of it,
 * and handle() turns each one into a status and a JSON body that is written back on the same
 * socket. Bodies are checked completely before the simulator is called, so a request answered 400
 * changes nothing.
 */
#include "ControlServer.h"
#include "RequestMasking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <climits>
#include <cmath>

namespace servicesim {

// The match is exact, including case. `out` is written only on success, so the caller must check
// the result before using it.
bool targetFromName(const QString &name, Target &out)
{
    static const std::map<QString, Target> names{{QStringLiteral("ecotrace-login"), Target::EcoTraceLogin},
                                                 {QStringLiteral("ecotrace-operation"), Target::EcoTraceOperation},
                                                 {QStringLiteral("classification-login"), Target::ClassificationLogin},
                                                 {QStringLiteral("classification-query"), Target::ClassificationQuery}};
    const auto it = names.find(name);
    if (it == names.end())
        return false;
    out = it->second;
    return true;
}

// Works like targetFromName: exact names, and `out` keeps its value when the name is unknown.
bool kindFromName(const QString &name, Behaviour::Kind &out)
{
    using K = Behaviour::Kind;
    static const std::map<QString, K> names{{QStringLiteral("ok"), K::Ok},
                                            {QStringLiteral("slow"), K::Slow},
                                            {QStringLiteral("status"), K::Status},
                                            {QStringLiteral("not-json"), K::NotJson},
                                            {QStringLiteral("success-false"), K::SuccessFalse},
                                            {QStringLiteral("no-success"), K::NoSuccess},
                                            {QStringLiteral("success-text"), K::SuccessText},
                                            {QStringLiteral("barcode-without-peso"), K::BarcodeWithoutPeso},
                                            {QStringLiteral("classification-code-true"), K::ClassificationCodeTrue},
                                            {QStringLiteral("classification-without-data"), K::ClassificationWithoutData}};
    const auto it = names.find(name);
    if (it == names.end())
        return false;
    out = it->second;
    return true;
}

namespace {

// A whole-number member from min to max; when absent, `value` is kept unless required.
bool intMember(const QJsonObject &o, const char *key, int min, int max, bool required, int &value, QString &why)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Only a missing key counts as absent. An explicit JSON null is not undefined, so it goes on
    // to the type check and is refused.
    if (v.isUndefined() && !required)
        return true;
    const double d = v.toDouble(std::nan(""));
    // The range is tested on the double, before the conversion to int, so a number like 1e12 is
    // never cast. 500.0 passes as 500, while 2.5 differs from its truncation 2 and is refused; a
    // value that is no number arrives as NaN and fails too.
    if (!v.isDouble() || d != std::trunc(d) || d < min || d > max) {
        why = QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(min).arg(max);
        return false;
    }
    value = int(d);
    return true;
}

// A text member; when absent, `value` is kept unless required.
bool textMember(const QJsonObject &o, const char *key, bool required, QString &value, QString &why)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required)
        return true;
    // An empty text is a valid value; numbers, booleans and null are not converted.
    if (!v.isString()) {
        why = QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key));
        return false;
    }
    value = v.toString();
    return true;
}

} // namespace

ControlServer::ControlServer(ServiceSimulator *simulator, QObject *parent) : QObject(parent), m_simulator(simulator)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting connections, so all pending ones
        // are taken.
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            // The buffer keeps the start of a request between readyRead signals. The lambda holds
            // the shared pointer, so the buffer lives as long as the socket's connection to it and
            // goes when the socket is deleted.
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                serveRequests(s, *buffer, [this, s](const RecordedRequest &r) {
                    const auto [status, body] = handle(r);
                    s->write(httpResponse(status, body, "application/json"));
                });
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

// Port 0 lets the system choose a free port, which port() then reports.
bool ControlServer::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

std::pair<int, QByteArray> ControlServer::handle(const RecordedRequest &r)
{
    auto error = [](const QString &text) {
        return std::pair<int, QByteArray>(400, QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact));
    };
    const std::pair<int, QByteArray> ok(200, "{\"ok\":true}");
    const QString path = r.pathOnly();
    // The query string is ignored in matching. This is the one GET; after the method check below,
    // every remaining path can assume POST.
    if (r.method == QLatin1String("GET") && path == QLatin1String("/requests")) {
        QJsonArray list;
        // requests() returns a copy, so masking and serialising run without holding the
        // simulator's lock.
        for (const RecordedRequest &q : m_simulator->requests())
            list.append(maskedRequest(q));
        return {200, QJsonDocument(list).toJson(QJsonDocument::Compact)};
    }
    if (r.method != QLatin1String("POST"))
        return error(QStringLiteral("unknown control request"));
    if (path == QLatin1String("/down")) {
        // setDown waits for the simulator's thread, so the port is already closed when the reply
        // is written.
        m_simulator->setDown(true);
        return ok;
    }
    if (path == QLatin1String("/up")) {
        m_simulator->setDown(false);
        return ok;
    }
    if (path == QLatin1String("/reset")) {
        m_simulator->reset();
        return ok;
    }
    if (path == QLatin1String("/grading") || path == QLatin1String("/behaviour")) {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &parse);
        // A valid JSON array is refused as well, since the members are looked up by name.
        if (parse.error != QJsonParseError::NoError || !doc.isObject())
            return error(QStringLiteral("the body must be a JSON object"));
        const QJsonObject body = doc.object();
        QString why;
        if (path == QLatin1String("/grading")) {
            int id = 0;
            QString name;
            // Both members are required, and the id may be any int, negative ones included.
            if (!intMember(body, "id", INT_MIN, INT_MAX, true, id, why) || !textMember(body, "name", true, name, why))
                return error(why);
            m_simulator->setGrading(id, name);
            return ok;
        }
        Target target;
        Behaviour b;
        // A missing or non-text member reads as an empty string, which is not in the table, so it
        // needs no check of its own.
        if (!targetFromName(body.value(QLatin1String("target")).toString(), target))
            return error(QStringLiteral("unknown target"));
        if (!kindFromName(body.value(QLatin1String("kind")).toString(), b.kind))
            return error(QStringLiteral("unknown kind"));
        int times = 1;
        // These members are optional: an absent one leaves the default in `b` or `times`. The
        // checks stop at the first failure, so `why` names that member, and the half-filled `b` is
        // dropped.
        if (!intMember(body, "status", 100, 599, false, b.status, why) || !textMember(body, "bodyKey", false, b.bodyKey, why)
            || !textMember(body, "text", false, b.text, why) || !intMember(body, "delayMs", 0, 600000, false, b.delayMs, why)
            || !intMember(body, "times", 1, 1000, false, times, why))
            return error(why);
        m_simulator->enqueue(target, b, times);
        return ok;
    }
    return error(QStringLiteral("unknown control request"));
}

} // namespace servicesim
