/*
 * Builds JSON trees and writes them as compact text. fromQt copies a parsed Qt value into a tree
 * recursively, append and insert build one by hand, and writeTo walks it depth first, adding to
 * one string that nested values share. String values and object keys pass through jsonString for
 * escaping, while decimals were already turned into strings by formatDecimal when stored. The kind
 * alone decides which stored field is written.
 */
#include "JsonValue.h"

#include "shell/DecimalRounding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace traceability {

JsonValue JsonValue::decimal(double v) { return JsonValue(formatDecimal(v)); }

JsonValue JsonValue::array()
{
    JsonValue v;
    v.m_kind = Kind::Array;
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_kind = Kind::Object;
    return v;
}

JsonValue JsonValue::fromQt(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return JsonValue(v.toBool());
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Below 9.0e15 a double holds whole numbers exactly (the bound is 2^53, about 9.007e15),
        // so the cast loses nothing. 3.0 becomes the integer 3, while 2.5 becomes the string
        // "2.50".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return JsonValue(qint64(d));
        return decimal(d);
    }
    case QJsonValue::String:
        return JsonValue(v.toString());
    case QJsonValue::Array: {
        JsonValue a = array();
        for (const QJsonValue &item : v.toArray())
            a.append(fromQt(item));
        return a;
    }
    case QJsonValue::Object: {
        JsonValue o = object();
        const QJsonObject obj = v.toObject();
        // QJsonObject hands out its keys sorted, so the key order of the parsed text is not kept.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.insert(it.key(), fromQt(it.value()));
        return o;
    }
    // Null and undefined both end up as null.
    default:
        return {};
    }
}

void JsonValue::append(JsonValue v) { m_items.push_back(std::move(v)); }

void JsonValue::insert(const QString &key, JsonValue v)
{
    for (auto &m : m_members) {
        if (m.first == key) {
            m.second = std::move(v);
            return;
        }
    }
    m_members.emplace_back(key, std::move(v));
}

const JsonValue *JsonValue::find(const QString &key) const
{
    // The pointer refers into the member vector, so a later insert may leave it dangling.
    for (const auto &m : m_members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

QString JsonValue::toText() const
{
    QString out;
    writeTo(out);
    return out;
}

void JsonValue::writeTo(QString &out) const
{
    switch (m_kind) {
    case Kind::Null:
        out += QLatin1String("null");
        break;
    case Kind::Boolean:
        out += m_bool ? QLatin1String("true") : QLatin1String("false");
        break;
    case Kind::Integer:
        out += QString::number(m_int);
        break;
    case Kind::String:
        out += jsonString(m_string);
        break;
    case Kind::Array:
        out += u'[';
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i)
                out += u',';
            m_items[i].writeTo(out);
        }
        out += u']';
        break;
    case Kind::Object:
        out += u'{';
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (i)
                out += u',';
            out += jsonString(m_members[i].first);
            out += u':';
            m_members[i].second.writeTo(out);
        }
        out += u'}';
        break;
    }
}

namespace {

bool writtenAsIs(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'@': case u'!': case u'$': case u'\'': case u'(': case u')': case u'*': case u'-': case u'.': case u'_':
        return true;
    default:
        return false;
    }
}

} // namespace

QString jsonString(const QString &s, JsonEscaping escaping)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // A lower bound, the text plus its two quotes; the string grows further when escapes lengthen
    // it.
    out.reserve(s.size() + 2);
    out += u'"';
    char16_t previous = 0;
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default:
            if (c == u'/' && previous == u'<' && escaping == JsonEscaping::AsciiOnly) {
                out += QLatin1String("\\/");
            } else if (escaping == JsonEscaping::Required ? c >= 0x20 : writtenAsIs(c)) {
                out += QChar(c);
            } else {
                out += QLatin1String("\\u");
                // Four digits from the highest to the lowest: 0x00E9 gives 0, 0, E, 9.
                out += QLatin1Char(hex[(c >> 12) & 0xF]);
                out += QLatin1Char(hex[(c >> 8) & 0xF]);
                out += QLatin1Char(hex[(c >> 4) & 0xF]);
                out += QLatin1Char(hex[c & 0xF]);
            }
        }
        previous = c;
    }
    out += u'"';
    return out;
}

QString formatDecimal(double v)
{
    return shell::roundedDecimalText(v, 2);
}

} // namespace traceability
