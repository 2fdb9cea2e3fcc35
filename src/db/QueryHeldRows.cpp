#include "Query.h"

#include "DatabaseError.h"
#include "NameMatch.h"

#include <QDateTime>

#include <algorithm>

namespace db {

namespace {

const char *const kPending = "Cannot change the rows held by a dataset with changes pending";

// The order of two values, as QVariant::compare gives it. Values of one
// type that a list's keys and times mostly are compare here directly: the
// general comparison costs more than the rest of placing a row.
QPartialOrdering order(const QVariant &a, const QVariant &b)
{
    const int type = a.metaType().id();
    if (type == b.metaType().id()) {
        const auto by = [](const auto &x, const auto &y) {
            return x < y ? QPartialOrdering::Less : y < x ? QPartialOrdering::Greater
                                                   : x == y ? QPartialOrdering::Equivalent
                                                            : QPartialOrdering::Unordered;
        };
        switch (type) {
        case QMetaType::LongLong: return by(*static_cast<const qlonglong *>(a.constData()),
                                            *static_cast<const qlonglong *>(b.constData()));
        case QMetaType::Int: return by(*static_cast<const int *>(a.constData()), *static_cast<const int *>(b.constData()));
        case QMetaType::Double: return by(*static_cast<const double *>(a.constData()),
                                          *static_cast<const double *>(b.constData()));
        case QMetaType::QDateTime: return by(*static_cast<const QDateTime *>(a.constData()),
                                             *static_cast<const QDateTime *>(b.constData()));
        default: break;
        }
    }
    // A number against a number of another type, one of them a double (a key
    // the caller gives as an integer, held as the engine's number): compared
    // as doubles, as QVariant::compare does.
    const auto isNumber = [](int t) { return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int; };
    const int other = b.metaType().id();
    if (isNumber(type) && isNumber(other) && (type == QMetaType::Double || other == QMetaType::Double)) {
        const auto real = [](const QVariant &v, int t) {
            return t == QMetaType::Double     ? *static_cast<const double *>(v.constData())
                   : t == QMetaType::LongLong ? double(*static_cast<const qlonglong *>(v.constData()))
                                              : double(*static_cast<const int *>(v.constData()));
        };
        const double x = real(a, type), y = real(b, other);
        return x < y ? QPartialOrdering::Less : y < x ? QPartialOrdering::Greater
                                           : x == y ? QPartialOrdering::Equivalent
                                                    : QPartialOrdering::Unordered;
    }
    return QVariant::compare(a, b);
}

// Numbers compare by value whatever type each engine gave them.
bool sameKey(const QVariant &a, const QVariant &b)
{
    return !a.isNull() && !b.isNull() && order(a, b) == QPartialOrdering::Equivalent;
}

// Whether a sorts strictly before b (a null, or values of no common order,
// place nothing before).
bool sortsBefore(const QVariant &a, const QVariant &b, bool descending)
{
    if (a.isNull() || b.isNull())
        return false;
    const QPartialOrdering o = order(a, b);
    return descending ? o == QPartialOrdering::Greater : o == QPartialOrdering::Less;
}

} // namespace

void Query::discardRows()
{
    requireBrowse("discard rows of");
    if (m_state != State::Browse || updatesPending())
        throw DatabaseError(QString::fromLatin1(kPending));
    m_rows.clear();
    m_current = -1;
    m_bof = m_eof = true;
}

void Query::renewRows(const QString &keyField, const QVariant &key, const Query &fresh, const QString &orderField,
                      bool descending)
{
    requireBrowse("renew rows of");
    if (m_state != State::Browse || updatesPending())
        throw DatabaseError(QString::fromLatin1(kPending));
    if (fresh.fieldCount() != fieldCount())
        throw DatabaseError(QStringLiteral("The rows read again have other columns"));
    for (int c = 0; c < fieldCount(); ++c)
        if (fresh.m_fields[size_t(c)].name != m_fields[size_t(c)].name
            && !sameName(fresh.m_fields[size_t(c)].name, m_fields[size_t(c)].name))
            throw DatabaseError(QStringLiteral("The rows read again have other columns"));
    const int k = fieldIndex(keyField);
    const int o = fieldIndex(orderField);
    if (k < 0 || o < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(k < 0 ? keyField : orderField));

    // The key is looked for in every held row: a number key is compared with
    // the rows' numbers as they are held (the engine's doubles), without the
    // general comparison for each.
    const bool numericKey = !key.isNull()
        && (key.metaType().id() == QMetaType::Double || key.metaType().id() == QMetaType::LongLong
            || key.metaType().id() == QMetaType::Int);
    const double keyNumber = numericKey ? key.toDouble() : 0;
    std::erase_if(m_rows, [&](const Row &r) {
        const QVariant &v = r.values[size_t(k)];
        const QVariant::Private &d = v.data_ptr();
        if (numericKey && !d.is_shared && !d.is_null && d.typeInterface() == QMetaType::fromType<double>().iface())
            return *static_cast<const double *>(v.constData()) == keyNumber;
        return sameKey(v, key);
    });
    // From the last: rows of equal order keep the order fresh gave them.
    for (auto r = fresh.m_rows.rbegin(); r != fresh.m_rows.rend(); ++r) {
        const QVariant &at = r->values[size_t(o)];
        auto pos = std::find_if(m_rows.begin(), m_rows.end(),
                                [&](const Row &held) { return !sortsBefore(held.values[size_t(o)], at, descending); });
        m_rows.insert(pos, Row{r->values, {}, RowStatus::Unchanged});
    }
    // A column all null until now takes its type from the rows read again.
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (m_fields[c].type == FieldType::Unknown)
            m_fields[c].type = fresh.m_fields[c].type;

    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

} // namespace db
