/*
 * Gets the suite ready for a run: creates it when absent, finds the slaughter day, lists the
 * carcasses that can be planned and adds more when they are too few. criaSeFaltar runs before the
 * caller opens the connection, the others after it. Their queries keep to the demo company, apart
 * from the highest id, taken over the whole table. Added rows are made to pass the filter of
 * carcacasEmEspera, so the caller lists again after adding.
 */
#include "PreparaSuite.h"

#include "db/DatabaseError.h"
#include "db/Query.h"
#include "suite/DemoData.h"

namespace preparacao {

namespace {

const int kEmpresa = suite::demo::kCodigoEmpresa;

// First column of the first row; the day and the company bound where the statement names them.
QVariant valor(const QString &sql, const QDate &dia = {})
{
    db::Query q;
    q.setSql(sql);
    // With a day, sql has to name both :DIA and :EMPRESA; without one nothing is bound, so it must
    // name neither.
    if (dia.isValid()) {
        q.paramByName(QStringLiteral("DIA")).setDate(dia);
        q.paramByName(QStringLiteral("EMPRESA")).setInteger(kEmpresa);
    }
    q.open();
    // No row gives an invalid QVariant, which the callers' toLongLong turns into 0.
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

} // namespace

bool criaSeFaltar(const suite::Target &alvo)
{
    if (suite::exists(alvo))
        return false;
    suite::CreateOptions opcoes;
    opcoes.demo = true;
    suite::create(alvo, opcoes);
    return true;
}

QDate diaDeAbate()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT MAX(DATA_ABATE) AS DIA FROM VELKO_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = :EMPRESA"));
    q.paramByName(QStringLiteral("EMPRESA")).setInteger(kEmpresa);
    q.open();
    return q.isEmpty() ? QDate() : q.field(0).asDate();
}

QList<CarcacaEspera> carcacasEmEspera(const QDate &dia)
{
    db::Query q;
    // COALESCE counts a NULL flag as 0. Badges are compared by their first four characters after
    // trimming, the form handed to the plan, so 1001 and 10012 clash and both are left out. The
    // order by id matters: montaPlano deals by position, and a fixed order lets a seed give the
    // same plan again.
    q.setSql(QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE, SUBSTR(TRIM(R.CRACHA), 1, 4) AS CRACHA, R.ID_LOTE_ABATE\n"
        "  FROM VELKO_PEC.REGISTRO_ABATE R\n"
        " WHERE R.CODIGO_EMPRESA = :EMPRESA AND R.DATA_ABATE = :DIA\n"
        "   AND R.DATA_PESAGEM_BANDA_A IS NULL AND R.DATA_PESAGEM_BANDA_B IS NULL\n"
        "   AND COALESCE(R.CLASSIFICADO, 0) = 0 AND COALESCE(R.CLASSIFICADO_DIF, 0) = 0\n"
        "   AND COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 0 AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = 0\n"
        "   AND R.ID_CARCACA_PESAGEM IS NULL\n"
        "   AND NOT EXISTS (SELECT 1 FROM VELKO_PEC.REGISTRO_ABATE_DIF D WHERE D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE)\n"
        "   AND NOT EXISTS (SELECT 1 FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA O\n"
        "                    WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE)\n"
        "   AND NOT EXISTS (SELECT 1 FROM VELKO_PEC.REGISTRO_ABATE R2\n"
        "                    WHERE R2.CODIGO_EMPRESA = R.CODIGO_EMPRESA AND R2.DATA_ABATE = R.DATA_ABATE\n"
        "                      AND R2.ID_REGISTRO_ABATE <> R.ID_REGISTRO_ABATE\n"
        "                      AND SUBSTR(TRIM(R2.CRACHA), 1, 4) = SUBSTR(TRIM(R.CRACHA), 1, 4))\n"
        " ORDER BY R.ID_REGISTRO_ABATE"));
    q.paramByName(QStringLiteral("EMPRESA")).setInteger(kEmpresa);
    q.paramByName(QStringLiteral("DIA")).setDate(dia);
    q.open();
    QList<CarcacaEspera> espera;
    for (q.first(); !q.eof(); q.next())
        espera << CarcacaEspera{q.field(0).asInteger(), q.field(1).asString(), q.field(2).asInteger()};
    return espera;
}

int acrescentaCarcacas(const QDate &dia, int quantas)
{
    if (quantas <= 0)
        return 0;
    QList<qlonglong> lotes;
    {
        db::Query q;
        q.setSql(QStringLiteral("SELECT DISTINCT ID_LOTE_ABATE FROM VELKO_PEC.REGISTRO_ABATE\n"
                                " WHERE CODIGO_EMPRESA = :EMPRESA AND DATA_ABATE = :DIA ORDER BY ID_LOTE_ABATE"));
        q.paramByName(QStringLiteral("EMPRESA")).setInteger(kEmpresa);
        q.paramByName(QStringLiteral("DIA")).setDate(dia);
        q.open();
        for (q.first(); !q.eof(); q.next())
            lotes << q.field(0).asInteger();
    }
    // An empty list has to stop here, since the modulo that picks a lot below would divide by
    // zero.
    if (lotes.isEmpty())
        throw db::DatabaseError(QStringLiteral("the slaughter day %1 has no lot").arg(dia.toString(Qt::ISODate)));
    // Taken over all days and companies, as a new id must not meet an existing one; the sequence
    // is counted within the day and company.
    const qlonglong ultimoId =
valor(QStringLiteral("SELECT MAX(ID_REGISTRO_ABATE) FROM VELKO_PEC.REGISTRO_ABATE")).toLongLong();
    const qlonglong ultimaSequencia =
        valor(QStringLiteral("SELECT MAX(SEQUENCIA_ABATE) FROM VELKO_PEC.REGISTRO_ABATE\n"
                             " WHERE CODIGO_EMPRESA = :EMPRESA AND DATA_ABATE = :DIA"),
              dia)
            .toLongLong();
    // A badge is 1000 plus the sequence: with 120 as the last sequence and 14 to add, they run
    // from 1121 to 1134, and 8999 is the highest sequence that fits. Refused before the
    // transaction starts, so there is nothing to undo.
    if (1000 + ultimaSequencia + quantas > 9999)
        throw db::DatabaseError(
            QStringLiteral("the slaughter day has no room for %1 more four-digit badges").arg(quantas));

    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    // All the rows or none: an error on one undoes those before it and goes on to the caller.
    banco.startTransaction();
    try {
        db::Query insere;
        // The weighing dates are not named and the classification flags are 0, as carcacasEmEspera
        // expects of a waiting carcass.
        insere.setSql(QStringLiteral(
            "INSERT INTO VELKO_PEC.REGISTRO_ABATE\n"
            "  (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, ID_ESPECIE, CRACHA,\n"
            "   SEXO, ID_IDADE, ID_RACA, CLASSIFICADO, CLASSIFICADO_BANDA_B, IMPRIMIU)\n"
            "VALUES (:ID, :EMPRESA, :DIA, :LOTE, :SEQUENCIA, 1, :CRACHA, 'M', 1, 1, 0, 0, 0)"));
        for (int i = 1; i <= quantas; ++i) {
            const qlonglong sequencia = ultimaSequencia + i;
            insere.paramByName(QStringLiteral("ID")).setInteger(ultimoId + i);
            insere.paramByName(QStringLiteral("EMPRESA")).setInteger(kEmpresa);
            insere.paramByName(QStringLiteral("DIA")).setDate(dia);
            // Lots take turns: with 3 of them, carcasses 1 to 5 go to list positions 0, 1, 2, 0,
            // 1.
            insere.paramByName(QStringLiteral("LOTE")).setInteger(lotes.at((i - 1) % lotes.size()));
            insere.paramByName(QStringLiteral("SEQUENCIA")).setInteger(sequencia);
            insere.paramByName(QStringLiteral("CRACHA")).setString(QString::number(1000 + sequencia));
            insere.execSql();
        }
        banco.commit();
    } catch (...) {
        banco.rollback();
        throw;
    }
    return quantas;
}

} // namespace preparacao
