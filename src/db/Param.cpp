/*
 * Keeps a statement's parameters and turns them into values an engine can bind. A setter records
 * the type and null state and stores the value in the member for that type, so readers must check
 * null first and then the type to know which member is current. BindValue then points into a
 * parameter or a dataset field instead of copying texts and other values, so its source must stay
 * put and unchanged until the binding is done. ParamList finds parameters by name and carries
 * their values over to a new statement text.
 */
#include "Param.h"

#include "DatabaseError.h"
#include "NameMatch.h"

namespace db {

QVariant Param::value() const
{
    // Null is tested first because the value members may still hold what an earlier setter left
    // there.
    if (m_null) {
        if (!m_typedNull)
            return QVariant();
        switch (m_type) {
        case ParamType::String: return QVariant(QMetaType::fromType<QString>());
        case ParamType::Date: return QVariant(QMetaType::fromType<QDate>());
        case ParamType::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
        case ParamType::Blob: return QVariant(QMetaType::fromType<QByteArray>());
        default: return QVariant();
        }
    }
    switch (m_type) {
    case ParamType::Integer: return QVariant(m_integer);
    case ParamType::Float: return QVariant(m_float);
    case ParamType::String: return QVariant(m_text);
    default: return m_other;
    }
}

// A null is stored as an invalid QVariant plus the typed-null flag; value() builds the null of the
// right type from m_type.
void Param::setOther(ParamType type, const QVariant &v, bool null)
{
    m_type = type;
    m_other = null ? QVariant() : v;
    m_null = null;
    m_typedNull = null;
    m_bound = true;
}

Param &Param::setDate(const QDate &v)
{
    setOther(ParamType::Date, QVariant(v), !v.isValid());
    return *this;
}

Param &Param::setDateTime(const QDateTime &v)
{
    setOther(ParamType::DateTime, QVariant(v), !v.isValid());
    return *this;
}

// Only a null array becomes a null; an empty one that is not null stays a value of zero bytes.
Param &Param::setBlob(const QByteArray &v)
{
    setOther(ParamType::Blob, QVariant(v), v.isNull());
    return *this;
}

Param &Param::setNull(ParamType type)
{
    m_type = type;
    m_null = true;
    m_typedNull = false;
    m_bound = true;
    return *this;
}

Param &Param::setValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        ParamType t = ParamType::Unknown;
        switch (v.metaType().id()) {
        case QMetaType::QString: t = ParamType::String; break;
        case QMetaType::QDate: t = ParamType::Date; break;
        case QMetaType::QDateTime: t = ParamType::DateTime; break;
        case QMetaType::Double: t = ParamType::Float; break;
        case QMetaType::QByteArray: t = ParamType::Blob; break;
        case QMetaType::Int:
        case QMetaType::LongLong: t = ParamType::Integer; break;
        default: break;
        }
        // The type is kept for binding, but value() gives an invalid QVariant here, since setNull
        // turns the typed-null flag off.
        return setNull(t);
    }
    return setPresent(v);
}

Param &Param::setPresent(const QVariant &v)
{
    // The types a dataset mostly holds are taken as they are, without a conversion.
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        // Reading through the raw pointer is valid only because the type id has just matched
        // exactly; the narrower and unsigned types go through a conversion instead.
        return setInteger(*static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return setInteger(v.toLongLong());
    case QMetaType::Double:
        return setFloat(*static_cast<const double *>(v.constData()));
    case QMetaType::Float:
        return setFloat(v.toDouble());
    case QMetaType::QString:
        return setString(*static_cast<const QString *>(v.constData()));
    case QMetaType::QDate:
        return setDate(v.toDate());
    case QMetaType::QDateTime:
        return setDateTime(v.toDateTime());
    case QMetaType::QByteArray:
        return setBlob(v.toByteArray());
    default:
        return setString(v.toString());
    }
}

// Unlike setNull, this also marks the parameter as unbound. The name stays, and the old numbers
// may remain because a null is never read as a number.
void Param::clear()
{
    m_type = ParamType::Unknown;
    m_null = true;
    m_typedNull = false;
    m_bound = false;
    m_text = QString();
    m_other = QVariant();
}

BindValue::BindValue(const Param &p) : m_type(p.m_type), m_name(&p.m_name)
{
    // The type was already copied, so a null still tells the engine which type it belongs to.
    if (p.m_null) {
        m_kind = Kind::Null;
        m_integer = 0;
        return;
    }
    switch (p.m_type) {
    case ParamType::Integer:
        m_kind = Kind::Integer;
        m_integer = p.m_integer;
        break;
    case ParamType::Float:
        m_kind = Kind::Float;
        m_number = p.m_float;
        break;
    case ParamType::String:
        m_kind = Kind::Text;
        m_text = &p.m_text;
        break;
    default:
        m_kind = Kind::Other;
        m_other = &p.m_other;
        break;
    }
}

void BindValue::setOther(const QVariant &field)
{
    // As Param::setValue takes it: the type follows the value.
    m_kind = Kind::Other;
    // The pointer shares a union with the number and text members: the cases below that store one
    // of those overwrite it, while dates and bytes leave it in place for other().
    m_other = &field;
    if (field.isNull()) {
        m_kind = Kind::Null;
        return;
    }
    switch (field.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        m_kind = Kind::Integer;
        m_type = ParamType::Integer;
        m_integer = field.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_kind = Kind::Float;
        m_type = ParamType::Float;
        m_number = field.toDouble();
        break;
    case QMetaType::QString:
        m_text = static_cast<const QString *>(field.constData());
        // A QVariant can hold a null QString without being null itself, so the text is checked
        // again.
        m_kind = m_text->isNull() ? Kind::Null : Kind::Text;
        m_type = ParamType::String;
        break;
    case QMetaType::QDate: m_type = ParamType::Date; break;
    case QMetaType::QDateTime: m_type = ParamType::DateTime; break;
    case QMetaType::QByteArray: m_type = ParamType::Blob; break;
    default: m_type = ParamType::String; break;  // bound as its text
    }
}

void ParamList::reset(const QStringList &names)
{
    // The new list is built aside because find() still reads the old parameters and keys. If ID
    // held 7 and the new text says id, the copy keeps 7 and is renamed id; a name not found before
    // starts null and unbound. References and BindValues taken from the old list are no longer
    // valid afterwards.
    std::vector<Param> next;
    next.reserve(size_t(names.size()));
    for (const QString &n : names) {
        if (const Param *old = find(n)) {
            next.push_back(*old);
            next.back().m_name = n;  // spelled as in the new text
        } else
            next.emplace_back(n);
    }
    m_params = std::move(next);
    m_keys.clear();
    // Keys must stay in step with m_params, as find() pairs them by index.
    for (const Param &p : m_params)
        m_keys.push_back(nameKey(p.name()));
}

Param *ParamList::find(QAnyStringView name)
{
    // Names differ without regard to case, so one spelled alike is the one.
    Param *alike = name.visit([this](auto v) -> Param * {
        for (Param &p : m_params)
            if (spelledAlikeView(p.name(), v))
                return &p;
        return nullptr;
    });
    if (alike)
        return alike;
    // Reached only when no spelling matched exactly: looking up ID folds it once to id and
    // compares that with each key.
    const NameProbe probe(name);
    for (size_t i = 0; i < m_params.size(); ++i)
        if (probe.matches(m_params[i].name(), m_keys[i]))
            return &m_params[i];
    return nullptr;
}

const Param *ParamList::find(QAnyStringView name) const
{
    return const_cast<ParamList *>(this)->find(name);
}

Param &ParamList::byName(QAnyStringView name)
{
    if (Param *p = find(name))
        return *p;
    throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name.toString()));
}

QStringList ParamList::names() const
{
    QStringList out;
    for (const Param &p : m_params)
        out << p.name();
    return out;
}

} // namespace db
