#pragma once

#include "db/Query.h"

#include <QVariant>
#include <QVariantList>

namespace testing_support {

// Runs one statement with its parameters given in order of appearance.
inline int executa(const QString &sql, const QVariantList &valores = {})
{
    db::Query q;
    q.setSql(sql);
    const QStringList nomes = q.prepare();
    for (int i = 0; i < nomes.size(); ++i)
        q.paramByName(nomes[i]).setValue(valores.value(i));
    return q.execSql();
}

// First column of the first row (null when there is none).
inline QVariant valor(const QString &sql, const QVariantList &valores = {})
{
    db::Query q;
    q.setSql(sql);
    const QStringList nomes = q.prepare();
    for (int i = 0; i < nomes.size(); ++i)
        q.paramByName(nomes[i]).setValue(valores.value(i));
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

} // namespace testing_support
