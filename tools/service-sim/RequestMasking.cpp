/*
 * Turns a recorded request into JSON that can be shown or stored, with secret values replaced by a
 * fixed mask. maskedRequest handles path, headers and body separately, but all of them ask
 * isSecretName which names count as secret. A body is tried as JSON first, then as a form by its
 * Content-Type.
 */
#include "RequestMasking.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace servicesim {

namespace {

const QString kMask = QStringLiteral("***");

// "a=1&password=x" with the secret items' values masked; names and order kept.
QString maskedForm(const QString &form, bool *changed)
{
    QStringList items = form.split(u'&');
    for (QString &item : items) {
        const qsizetype eq = item.indexOf(u'=');
        QString name = item.left(eq < 0 ? item.size() : eq);
        // The name is decoded only for the comparison, so "api%2Dkey" is recognised as "api-key"
        // while the output keeps its spelling. "+" is replaced before percent-decoding, or a plus
        // sign written as "%2B" would become a space as well.
        const QString decoded = QUrl::fromPercentEncoding(name.replace(u'+', u' ').toUtf8());
        if (eq >= 0 && isSecretName(decoded)) {
            item = item.left(eq + 1) + kMask;
            *changed = true;
        }
    }
    return items.join(u'&');
}

QString maskedPath(const QString &path)
{
    const qsizetype q = path.indexOf(u'?');
    if (q < 0)
        return path;
    bool changed = false;
    // The path needs no `changed` result: items that are not masked are joined back exactly as
    // they were.
    return path.left(q + 1) + maskedForm(path.mid(q + 1), &changed);
}

QJsonValue maskedJson(const QJsonValue &v, bool *changed)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // The whole value under a secret name is replaced, whatever its type:
            // {"token":{"a":1}} becomes {"token":"***"}. Other values are searched further down.
            if (isSecretName(it.key())) {
                it.value() = kMask;
                *changed = true;
            } else {
                it.value() = maskedJson(it.value(), changed);
            }
        }
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (auto it = a.begin(); it != a.end(); ++it)
            *it = maskedJson(*it, changed);
        return a;
    }
    return v;
}

QString maskedBody(const RecordedRequest &r)
{
    bool changed = false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
        const QJsonValue masked = maskedJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), &changed);
        // An unmasked body is returned as it was sent, because serialising it again would change
        // its spacing and key order.
        if (!changed)
            return QString::fromUtf8(r.body);
        const QJsonDocument out = masked.isObject() ? QJsonDocument(masked.toObject()) : QJsonDocument(masked.toArray());
        return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
    }
    if (r.header("Content-Type").contains("x-www-form-urlencoded"))
        return maskedForm(QString::fromUtf8(r.body), &changed);
    return QString::fromUtf8(r.body);
}

} // namespace

bool isSecretName(const QString &name)
{
    static const char *const parts[] = {"password", "passwd", "senha", "token", "secret", "authorization", "cookie",
                                        "credential", "pwd", "api-key", "apikey", "api_key"};
    // A part of the name is enough, so "x-access-token" is caught by "token". This can also mask
    // harmless fields, which is the better side to err on.
    for (const char *p : parts)
        if (name.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

QJsonObject maskedRequest(const RecordedRequest &r)
{
    QJsonObject o{{QStringLiteral("method"), r.method}, {QStringLiteral("path"), maskedPath(r.path)}};
    QJsonArray headers;
    for (const auto &h : r.headers) {
        const QString name = QString::fromLatin1(h.first);
        // Each header is a [name, value] array rather than an object member, so repeated headers
        // and their order are kept.
        headers.append(QJsonArray{name, isSecretName(name) ? kMask : QString::fromLatin1(h.second)});
    }
    o.insert(QStringLiteral("headers"), headers);
    o.insert(QStringLiteral("body"), maskedBody(r));
    return o;
}

} // namespace servicesim
