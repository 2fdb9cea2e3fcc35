/*
 * Looks up one label layout by its id and copies the row into a LayoutEtiqueta, or returns nothing
 * when the query finds no row.
 */
#include "LayoutEtiqueta.h"

#include "db/Query.h"

namespace labels {

std::optional<LayoutEtiqueta> leLayoutEtiqueta(const QString &alias, double idLayout)
{
    db::Query q(alias);
    q.setSql(QStringLiteral("SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP,        L.DESCRICAO,        L.PREFIXO,        "
                            "L.EXTENSAO,        L.TIPO,        L.ID_IDIOMA,        L.SQL,        L.ATIVO,        "
                            "COALESCE(L.NOVO_LAYOUT, 0) NOVO_LAYOUT  FROM VELKO_VEN.LAYOUT_EXP L  WHERE "
                            "L.ID_LAYOUT_EXP = :ID_LAYOUT "));
    q.paramByName(QStringLiteral("ID_LAYOUT")).setFloat(idLayout);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    LayoutEtiqueta layout;
    layout.id = q.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
    layout.descricao = q.fieldByName(QStringLiteral("DESCRICAO")).asString();
    layout.sql = q.fieldByName(QStringLiteral("SQL")).asString();
    layout.ativo = q.fieldByName(QStringLiteral("ATIVO")).asInteger() != 0;
    // COALESCE in the statement turns a null into 0, so a null column gives false here. Only 1
    // counts as new: a 2 would give false, while ativo takes every nonzero number as true.
    layout.novo = q.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1;
    return layout;
}

} // namespace labels
