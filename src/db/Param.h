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
// into the text; its type decides how the engine receives it.
class Param {
public:
    explicit Param(QString name = {}) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    ParamType type() const { return m_type; }
    const QVariant &value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    bool isBound() const { return m_bound; }
    // The value when it is held as a T (a bound value of its type: qlonglong
    // for Integer, double for Float, QString for String, QByteArray for Blob),
    // else null. Lets an engine bind it without converting it.
    template <class T>
    const T *valueIf() const
    {
        return m_value.metaType() == QMetaType::fromType<T>() ? static_cast<const T *>(m_value.constData()) : nullptr;
    }

    Param &setString(const QString &v);
    Param &setInteger(qlonglong v);
    Param &setFloat(double v);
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
    template <class T>
    bool overwrite(const T &v);
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    QVariant m_value;
    bool m_bound = false;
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
