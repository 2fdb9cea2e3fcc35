#include "ControlServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace servicesim {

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

ControlServer::ControlServer(ServiceSimulator *simulator, QObject *parent) : QObject(parent), m_simulator(simulator)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                RecordedRequest r;
                while (takeHttpRequest(*buffer, r)) {
                    const auto [status, body] = handle(r);
                    s->write(httpResponse(status, body, "application/json"));
                }
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

bool ControlServer::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

std::pair<int, QByteArray> ControlServer::handle(const RecordedRequest &r)
{
    auto error = [](const QString &text) {
        return std::pair<int, QByteArray>(400, QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact));
    };
    const std::pair<int, QByteArray> ok(200, "{\"ok\":true}");
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString path = r.pathOnly();
    if (r.method == QLatin1String("GET") && path == QLatin1String("/requests")) {
        QJsonArray list;
        for (const RecordedRequest &q : m_simulator->requests()) {
            QJsonObject o{{QStringLiteral("method"), q.method}, {QStringLiteral("path"), q.path}};
            QJsonArray headers;
            for (const auto &h : q.headers) {
                const bool secret = h.first.compare("x-access-token", Qt::CaseInsensitive) == 0
                                 || h.first.compare("Authorization", Qt::CaseInsensitive) == 0;
                headers.append(QJsonArray{QString::fromLatin1(h.first), secret ? QStringLiteral("***") : QString::fromLatin1(h.second)});
            }
            o.insert(QStringLiteral("headers"), headers);
            QJsonObject b = QJsonDocument::fromJson(q.body).object();
            if (b.contains(QLatin1String("password"))) {
                b.insert(QStringLiteral("password"), QStringLiteral("***"));
                o.insert(QStringLiteral("body"), QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact)));
            } else {
                o.insert(QStringLiteral("body"), QString::fromUtf8(q.body));
            }
            list.append(o);
        }
        return {200, QJsonDocument(list).toJson(QJsonDocument::Compact)};
    }
    if (r.method != QLatin1String("POST"))
        return error(QStringLiteral("unknown control request"));
    if (path == QLatin1String("/down")) {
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
    if (path == QLatin1String("/grading")) {
        m_simulator->setGrading(body.value(QLatin1String("id")).toInt(), body.value(QLatin1String("name")).toString());
        return ok;
    }
    if (path == QLatin1String("/behaviour")) {
        Target target;
        Behaviour b;
        if (!targetFromName(body.value(QLatin1String("target")).toString(), target))
            return error(QStringLiteral("unknown target"));
        if (!kindFromName(body.value(QLatin1String("kind")).toString(), b.kind))
            return error(QStringLiteral("unknown kind"));
        b.status = body.value(QLatin1String("status")).toInt(b.status);
        b.bodyKey = body.value(QLatin1String("bodyKey")).toString(b.bodyKey);
        b.text = body.value(QLatin1String("text")).toString(b.text);
        b.delayMs = body.value(QLatin1String("delayMs")).toInt(b.delayMs);
        m_simulator->enqueue(target, b, body.value(QLatin1String("times")).toInt(1));
        return ok;
    }
    return error(QStringLiteral("unknown control request"));
}

} // namespace servicesim
