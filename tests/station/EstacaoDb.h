#pragma once

#include "db/Query.h"

#include <QVariant>
#include <QVariantList>

namespace testing_support {

// Sets the statement and binds its parameters in order of appearance.
inline void prepara(db::Query &q, const QString &sql, const QVariantList &valores)
{
    q.setSql(sql);
    const QStringList nomes = q.prepare();
    for (int i = 0; i < nomes.size(); ++i)
        q.paramByName(nomes[i]).setValue(valores.value(i));
}

// Runs one statement; returns the rows affected.
inline int executa(const QString &sql, const QVariantList &valores = {})
{
    db::Query q;
    prepara(q, sql, valores);
    return q.execSql();
}

// First column of the first row (null when there is none).
inline QVariant valor(const QString &sql, const QVariantList &valores = {})
{
    db::Query q;
    prepara(q, sql, valores);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

// A column of one carcass's slaughter row.
inline QVariant ra(const char *coluna, int id)
{
    return valor(QStringLiteral("SELECT %1 FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID")
                     .arg(QLatin1String(coluna)),
                 {id});
}

// The occurrences stored for one carcass.
inline int ocorrenciasDe(int idRegistro)
{
    return valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = :ID", {idRegistro})
        .toInt();
}

} // namespace testing_support
