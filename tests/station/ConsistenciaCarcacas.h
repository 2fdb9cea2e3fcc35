/*
 * One query reads the requested carcasses with their weighing row, DIF count and occurrence
 * counts, and a loop compares each of these with the two halves' weighing dates, which serve as
 * the reference. Two further counts look for stray rows that the range query cannot show, whatever
 * the range. The result is text for a test's failure message, so an empty list means that no check
 * failed.
 */
#pragma once

#include "EstacaoDb.h"
#include "db/Query.h"

#include <QStringList>

namespace testing_support {

// Every inconsistency of the carcasses primeira .. primeira + quantas - 1, one
// line each: a half is weighed exactly when its classification flags, its
// weight, the carcass's weighing row, the DIF row and its occurrences say so
// (every weighing in these tests is above zero and carries an occurrence).
// Also weighing rows of the terminal that no carcass points at, and
// occurrences without a carcass.
inline QStringList inconsistencias(int primeira, int quantas, const QString &terminal)
{
    QStringList falhas;
    db::Query q;
    // The LEFT JOIN keeps a carcass that has no weighing row, and also one that points at a row
    // that is gone: APONTA is then 1 and TEM_PESAGEM 0. COALESCE lets a cleared flag or weight be
    // either null or 0.
    q.setSql(QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE,\n"
        "       CASE WHEN R.DATA_PESAGEM_BANDA_A IS NULL THEN 0 ELSE 1 END AS A,\n"
        "       CASE WHEN R.DATA_PESAGEM_BANDA_B IS NULL THEN 0 ELSE 1 END AS B,\n"
        "       COALESCE(R.CLASSIFICADO, 0) AS CA, COALESCE(R.CLASSIFICADO_DIF, 0) AS CDA,\n"
        "       COALESCE(R.CLASSIFICADO_BANDA_B, 0) AS CB, COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) AS CDB,\n"
        "       CASE WHEN C.ID_CARCACA_PESAGEM IS NULL THEN 0 ELSE 1 END AS TEM_PESAGEM,\n"
        "       CASE WHEN R.ID_CARCACA_PESAGEM IS NULL THEN 0 ELSE 1 END AS APONTA,\n"
        "       COALESCE(C.PESO1, 0) AS PESO1, COALESCE(C.PESO2, 0) AS PESO2,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_DIF D WHERE D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) AS DIFS,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA O\n"
        "         WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND O.BANDA = 'A') AS OCA,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA O\n"
        "         WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND O.BANDA = 'B') AS OCB\n"
        "  FROM VELKO_PEC.REGISTRO_ABATE R\n"
        "  LEFT JOIN VELKO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
        " WHERE R.ID_REGISTRO_ABATE BETWEEN :P AND :U\n"
        " ORDER BY R.ID_REGISTRO_ABATE"));
    q.paramByName(QStringLiteral("P")).setInteger(primeira);
    // BETWEEN includes both ends: 100 and 12 cover the ids 100 to 111.
    q.paramByName(QStringLiteral("U")).setInteger(primeira + quantas - 1);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        auto n = [&q](const char *c) { return q.fieldByName(QLatin1String(c)).asFloat(); };
        const bool a = n("A") == 1, b = n("B") == 1;
        const QString id = q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asString();
        // A failed check adds its line and the next ones still run, so one carcass can give
        // several lines.
        auto exige = [&](bool condicao, const char *o_que) {
            if (!condicao)
                falhas << QStringLiteral("carcaça %1 (A=%2 B=%3): %4").arg(id).arg(a).arg(b).arg(QLatin1String(o_que));
        };
        exige((n("CA") == 1) == a && (n("CDA") == 1) == a, "classificação da banda A");
        exige((n("CB") == 1) == b && (n("CDB") == 1) == b, "classificação da banda B");
        exige((n("TEM_PESAGEM") == 1) == (a || b) && (n("APONTA") == 1) == (a || b), "linha de pesagem");
        // With only half A weighed, PESO1 must be above zero and PESO2 zero or null.
        exige(!(a || b) || ((n("PESO1") > 0) == a && (n("PESO2") > 0) == b), "pesos da linha de pesagem");
        // Both halves share one DIF row, so the count is 1 for one half or two, and a duplicate
        // fails.
        exige(n("DIFS") == ((a || b) ? 1 : 0), "registro DIF");
        exige((n("OCA") > 0) == a && (n("OCB") > 0) == b, "ocorrências");
    }
    // An id with no slaughter row never enters the loop, so only this count reveals it.
    if (q.recordCount() != quantas)
        falhas << QStringLiteral("%1 carcaças lidas").arg(q.recordCount());
    // Orphan rows left under another terminal name are not counted.
    const int orfas = valor(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM C WHERE C.NOME_TERMINAL = :T "
                                           "AND NOT EXISTS (SELECT 1 FROM VELKO_PEC.REGISTRO_ABATE R "
                                           "WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM)"),
                            {terminal})
                          .toInt();
    if (orfas)
        falhas << QStringLiteral("%1 linhas de pesagem sem carcaça").arg(orfas);
    const int soltas =
        valor(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IS NULL"))
            .toInt();
    if (soltas)
        falhas << QStringLiteral("%1 ocorrências sem carcaça").arg(soltas);
    return falhas;
}

} // namespace testing_support
