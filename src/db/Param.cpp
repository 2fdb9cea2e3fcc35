#include "Param.h"

#include "DatabaseError.h"
#include "NameMatch.h"

namespace db {

// A parameter is mostly set again and again with values of one type: the
// value held is then overwritten in place.
template <class T>
bool Param::overwrite(const T &v)
{
    if (m_value.metaType() != QMetaType::fromType<T>())
        return false;
    *static_cast<T *>(m_value.data()) = v;
    return true;
}

Param &Param::setString(const QString &v)
{
    m_type = ParamType::String;
    if (v.isNull() || !overwrite(v))  // a null text is a null of the text type
        m_value = v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
    m_bound = true;
    return *this;
}

Param &Param::setInteger(qlonglong v)
{
    m_type = ParamType::Integer;
    if (!overwrite(v))
        m_value = v;
    m_bound = true;
    return *this;
}

Param &Param::setFloat(double v)
{
    m_type = ParamType::Float;
    if (!overwrite(v))
        m_value = v;
    m_bound = true;
    return *this;
}

Param &Param::setDate(const QDate &v)
{
    m_type = ParamType::Date;
    m_value = v.isValid() ? QVariant(v) : QVariant(QMetaType::fromType<QDate>());
    m_bound = true;
    return *this;
}

Param &Param::setDateTime(const QDateTime &v)
{
    m_type = ParamType::DateTime;
    m_value = v.isValid() ? QVariant(v) : QVariant(QMetaType::fromType<QDateTime>());
    m_bound = true;
    return *this;
}

Param &Param::setBlob(const QByteArray &v)
{
    m_type = ParamType::Blob;
    m_value = v.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(v);
    m_bound = true;
    return *this;
}

Param &Param::setNull(ParamType type)
{
    m_type = type;
    m_value = QVariant();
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
        return setNull(t);
    }
    return setPresent(v);
}

Param &Param::setPresent(const QVariant &v)
{
    // The types a dataset mostly holds are taken as they are, without a conversion.
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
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

void Param::clear()
{
    m_type = ParamType::Unknown;
    m_value = QVariant();
    m_bound = false;
}

void ParamList::reset(const QStringList &names)
{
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
    for (const Param &p : m_params)
        m_keys.push_back(nameKey(p.name()));
}

Param *ParamList::find(QAnyStringView name)
{
    // Names differ without regard to case, so one spelled alike is the one.
    for (Param &p : m_params)
        if (spelledAlike(p.name(), name))
            return &p;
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
