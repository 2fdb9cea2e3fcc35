/*
 * Runs single SQL statements for the tests on the connection that an alias names, so a database
 * with that alias must exist before the call. Every helper builds its own query, sets the text and
 * then binds the parameters before it runs. Reads go through scalar, on which count and
 * callFunction build, and come back as a QVariant.
 */
#pragma once

#include "db/Database.h"
#include "db/Query.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace suite_tests {

using Params = std::vector<std::pair<QString, QVariant>>;

inline void bindAll(db::Query &q, const Params &params)
{
    for (const auto &[name, value] : params) {
        // The metatype of a null picks its declared type: a null of QString type binds as String,
        // any other null, even an empty QVariant, as Float.
        if (value.isNull())
            q.paramByName(name).setNull(value.metaType().id() == QMetaType::QString ? db::ParamType::String
                                                                                    : db::ParamType::Float);
        else
            q.paramByName(name).setValue(value);
    }
}

inline void exec(const QString &sql, const Params &params = {}, const QString &alias = QStringLiteral("Data_Base"))
{
    db::Query q(alias);
    q.setSql(sql);
    bindAll(q, params);
    q.execSql();
}

// First column of the first row (null when there is none).
inline QVariant scalar(const QString &sql, const Params &params = {}, const QString &alias = QStringLiteral("Data_Base"))
{
    db::Query q(alias);
    q.setSql(sql);
    bindAll(q, params);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

inline const db::Dialect &dialect(const QString &alias = QStringLiteral("Data_Base"))
{
    return db::Database::byAlias(alias).dialect();
}

// Value of a server function called with the argument text.
inline QVariant callFunction(const QString &routine, const QString &args = {}, const Params &params = {},
                             const QString &alias = QStringLiteral("Data_Base"))
{
    return scalar(QStringLiteral("SELECT ") + dialect(alias).routine(routine, args) + QStringLiteral(" AS R FROM DUAL"),
                  params, alias);
}

// Runs a server procedure for its effect.
inline void callProcedure(const QString &routine, const QString &args = {}, const Params &params = {},
                          const QString &alias = QStringLiteral("Data_Base"))
{
    db::Query q(alias);
    q.setSql(dialect(alias).callStatement(routine, args));
    bindAll(q, params);
    q.open();
}

inline int count(const QString &fromWhere, const Params &params = {}, const QString &alias = QStringLiteral("Data_Base"))
{
    // The text is pasted after FROM, so it may carry aliases, joins and a WHERE clause, with the
    // values passed as params.
    return scalar(QStringLiteral("SELECT COUNT(*) AS N FROM ") + fromWhere, params, alias).toInt();
}

} // namespace suite_tests
