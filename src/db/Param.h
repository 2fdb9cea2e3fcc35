#pragma once

#include <QAnyStringView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace db {

enum class ParamType { Unknown, String, Integer, Float, Date, DateTime, Blob };

// One named parameter of a statement. A value is always bound, never spliced
// into the text; its type decides how the engine receives it. Integers,
// numbers and texts, set again and again on statements run many times, are
// held as they are; other values in a QVariant.
class Param {
public:
    explicit Param(QString name = {}) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    ParamType type() const { return m_type; }
    // A null value given to a setter is a null of its type; setNull and
    // clear give an invalid QVariant.
    QVariant value() const;
    bool isNull() const { return m_null; }
    bool isBound() const { return m_bound; }
    Param &setString(const QString &v)
    {
        m_type = ParamType::String;
        m_text = v;
        m_null = v.isNull();  // a null text is a null of the text type
        m_typedNull = m_null;
        m_bound = true;
        return *this;
    }
    Param &setInteger(qlonglong v)
    {
        setHeld(ParamType::Integer);
        m_integer = v;
        return *this;
    }
    Param &setFloat(double v)
    {
        setHeld(ParamType::Float);
        m_float = v;
        return *this;
    }
    Param &setDate(const QDate &v);
    Param &setDateTime(const QDateTime &v);
    // Bytes as they are (any byte, NUL included).
    Param &setBlob(const QByteArray &v);
    // Null of the given type (a typed null binds on every engine).
    Param &setNull(ParamType type = ParamType::Unknown);
    // Takes a value as it comes from a dataset field; the type follows the value.
    Param &setValue(const QVariant &v);
    // The same for a value known to be neither invalid nor null.
    Param &setPresent(const QVariant &v);
    void clear();

private:
    friend class ParamList;
    friend class BindValue;
    void setHeld(ParamType type)
    {
        m_type = type;
        m_null = false;
        m_typedNull = false;
        m_bound = true;
    }
    void setOther(ParamType type, const QVariant &v, bool null);
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    bool m_bound = false;
    bool m_null = true;
    bool m_typedNull = false;  // null given to a setter of its type
    qlonglong m_integer = 0;   // an Integer's value
    double m_float = 0;        // a Float's value
    QString m_text;            // a String's value
    QVariant m_other;          // a Date's, DateTime's or Blob's value
};

// A value as an engine binds it, read where it is held (a parameter, or a
// field of a dataset's row) without copying it. Integers, numbers and texts
// are bound as they are; anything else (dates, bytes) as the dialect gives
// it (Dialect::toDriver). Good while what it was made from is unchanged.
class BindValue {
public:
    enum class Kind : quint8 { Null, Integer, Float, Text, Other };

    BindValue() : m_integer(0) {}
    // A bound parameter's value.
    explicit BindValue(const Param &p);
    // A field's value as a dataset holds it, for the parameter of that name.
    BindValue(const QVariant &field, const QString &name) : m_name(&name)
    {
        // The types a dataset mostly holds are read in place. They are told
        // by the address of their type, which is not read: its id lies in
        // Qt's data, a cache miss for every value bound after the engine ran.
        const QVariant::Private &d = field.data_ptr();
        const QtPrivate::QMetaTypeInterface *type = d.typeInterface();
        if (type == QMetaType::fromType<qlonglong>().iface()) {
            if (!d.is_null) {
                m_integer = *static_cast<const qlonglong *>(field.constData());
                m_kind = Kind::Integer;
                m_type = ParamType::Integer;
                return;
            }
        } else if (type == QMetaType::fromType<double>().iface()) {
            if (!d.is_null) {
                m_number = *static_cast<const double *>(field.constData());
                m_kind = Kind::Float;
                m_type = ParamType::Float;
                return;
            }
        } else if (type == QMetaType::fromType<QString>().iface()) {
            m_text = static_cast<const QString *>(field.constData());
            if (!m_text->isNull()) {
                m_kind = Kind::Text;
                m_type = ParamType::String;
                return;
            }
        } else {
            setOther(field);  // any other type, or one told apart by its id only
            return;
        }
        m_integer = 0;
        m_kind = Kind::Null;
    }

    Kind kind() const { return m_kind; }
    qlonglong integer() const { return m_integer; }
    double number() const { return m_number; }
    // Never a null text (that is Kind::Null).
    const QString &text() const { return *m_text; }
    // For Kind::Other: the value and the type it is bound as.
    const QVariant &other() const { return *m_other; }
    ParamType type() const { return m_type; }
    const QString &name() const { return *m_name; }

private:
    void setOther(const QVariant &field);
    Kind m_kind = Kind::Null;
    ParamType m_type = ParamType::Unknown;
    union {
        qlonglong m_integer;
        double m_number;
        const QString *m_text;
        const QVariant *m_other;
    };
    const QString *m_name = nullptr;
};

// The parameters of one statement, found by name without regard to case.
class ParamList {
public:
    // Rebuilds the list for new names; values of names that stay are kept.
    void reset(const QStringList &names);
    Param *find(QAnyStringView name);
    const Param *find(QAnyStringView name) const;
    // Throws DatabaseError naming the parameter when it does not exist.
    Param &byName(QAnyStringView name);
    int count() const { return int(m_params.size()); }
    Param &at(int i) { return m_params.at(size_t(i)); }
    const Param &at(int i) const { return m_params.at(size_t(i)); }
    QStringList names() const;

private:
    std::vector<Param> m_params;
    std::vector<QByteArray> m_keys;  // of each name (see nameKey)
};

} // namespace db
