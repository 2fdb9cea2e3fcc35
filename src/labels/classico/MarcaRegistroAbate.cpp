// Marks a carcass's slaughter record as having its label printed.
#include "MarcaRegistroAbate.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "labels/TEtiqueta.h"

namespace labels {

namespace {

// A carcass: the first four characters of its badge, its slaughter date and its company.
const QStringList kCarcaca{QStringLiteral(" WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4) "),
                           QStringLiteral("   AND DATA_ABATE     = :DATA_ABATE  "),
                           QStringLiteral("   AND CODIGO_EMPRESA = :CODIGO_EMPRESA ")};

int executa(const QString &alias, const QStringList &linhas, const TEtiqueta &etq)
{
    db::Query q(alias);
    q.setSql(linhas);
    q.paramByName(QStringLiteral("CRACHA")).setString(etq.cracha);
    const QVariant &abate = etq.dataAbate;
    const QDate dia = abate.typeId() == QMetaType::QDate ? abate.toDate() : abate.toDateTime().date();
    if (dia.isValid())
        q.paramByName(QStringLiteral("DATA_ABATE")).setDate(dia);
    else
        q.paramByName(QStringLiteral("DATA_ABATE")).setNull(db::ParamType::Date);
    if (etq.codigoEmpresa.isNull())
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setNull(db::ParamType::Float);
    else
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setFloat(etq.codigoEmpresa.toDouble());
    return q.execSql();
}

} // namespace

void marcaRegistroAbateImpresso(const QString &alias, const TEtiqueta &etq)
{
    const QStringList impresso{QStringLiteral("UPDATE VELKO_PEC.REGISTRO_ABATE  "), QStringLiteral("   SET IMPRIMIU = 1  ")};
    if (!etq.seta2ViaImpressa) {
        executa(alias, impresso + kCarcaca, etq);
        return;
    }
    // A second copy: a carcass already printed gets the second-copy flag and
    // the database user; one not yet printed is only marked printed. Both in
    // one transaction, as the server runs them in one block.
    db::Database &banco = db::Database::byAlias(alias);
    const bool propria = !banco.inTransaction();
    if (propria)
        banco.startTransaction();
    try {
        const QStringList segundaVia{
            QStringLiteral("   UPDATE VELKO_PEC.REGISTRO_ABATE        "), QStringLiteral("      SET SEGUNDA_VIA = 1,  "),
            QStringLiteral("          USUARIO_SEGUNDA_VIA = TRIM(%1)  ").arg(banco.dialect().sessionUser())};
        if (executa(alias, segundaVia + kCarcaca + QStringList{QStringLiteral("   AND COALESCE(IMPRIMIU,0) = 1 ")}, etq) == 0)
            executa(alias, impresso + kCarcaca, etq);
        if (propria)
            banco.commit();
    } catch (...) {
        if (propria)
            banco.rollback();
        throw;
    }
}

} // namespace labels
