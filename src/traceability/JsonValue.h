#pragma once

#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

namespace traceability {

// A JSON value whose text is written the way the traceability service and the
// integration log expect it: compact, keys in insertion order, pure ASCII
// (see JsonValue::toText), non-integer numbers as strings with two decimals.
class JsonValue {
public:
    enum class Kind { Null, Boolean, Integer, String, Array, Object };

    JsonValue() = default;
    JsonValue(bool b) : m_kind(Kind::Boolean), m_bool(b) {}
    JsonValue(int i) : m_kind(Kind::Integer), m_int(i) {}
    JsonValue(qint64 i) : m_kind(Kind::Integer), m_int(i) {}
    JsonValue(const QString &s) : m_kind(Kind::String), m_string(s) {}
    JsonValue(const char *s) : m_kind(Kind::String), m_string(QString::fromUtf8(s)) {}

    static JsonValue null() { return {}; }
    // A non-integer number: the text "######0.00" as a JSON string.
    static JsonValue decimal(double v);
    static JsonValue array();
    static JsonValue object();
    // Takes a parsed value over; integral numbers stay integers, others become decimals.
    static JsonValue fromQt(const QJsonValue &v);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool toBool() const { return m_bool; }
    qint64 toInteger() const { return m_int; }
    const QString &toString() const { return m_string; }

    // Arrays.
    void append(JsonValue v);
    const std::vector<JsonValue> &items() const { return m_items; }
    // Objects: a key added twice keeps its first position and takes the new value.
    void insert(const QString &key, JsonValue v);
    const JsonValue *find(const QString &key) const;
    const std::vector<std::pair<QString, JsonValue>> &members() const { return m_members; }

    QString toText() const;
    void writeTo(QString &out) const;

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_int = 0;
    QString m_string;
    std::vector<JsonValue> m_items;
    std::vector<std::pair<QString, JsonValue>> m_members;
};

enum class JsonEscaping {
    // What the service receives: '"' and '\' escaped, \b \t \n \f \r, "/"
    // after "<" as "\/", letters, digits and @ ! $ ' ( ) * - . _ as they are,
    // every other UTF-16 code unit as \u plus four upper-case hexadecimal digits.
    AsciiOnly,
    // Only what JSON requires: '"', '\' and control characters; the rest as it is.
    Required,
};

// A string literal with its quotes.
QString jsonString(const QString &s, JsonEscaping escaping = JsonEscaping::AsciiOnly);

// "######0.00" with a point: at least one integer digit, two decimals, rounded
// as a decimal (shell::roundedDecimalText). Infinity and NaN throw
// shell::NonFiniteValueError: they never reach a body.
QString formatDecimal(double v);

} // namespace traceability
