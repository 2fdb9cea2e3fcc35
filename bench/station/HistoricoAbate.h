/*
 * Multiplies one slaughter day into many by INSERT ... SELECT, so the copied rows never pass
 * through the client. A fixed list of four statements runs once for each earlier day, with the
 * date and a key shift as parameters. The list follows the references between the rows: lots,
 * weighing rows, carcasses, DIF rows. Days are committed in blocks, and on PostgreSQL statistics
 * are gathered between blocks. The day being copied must already be in the database, along with at
 * least one weighing row.
 */
#pragma once

#include "db/Database.h"
#include "db/Query.h"
#include "suite/DemoData.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Earlier slaughter days as a plant's database holds them: every carcass of
// the demo day copied to each of `dias` days before it, both halves weighed,
// half of them at this terminal and half at another, with their lots, weighing
// rows and DIF rows. On the server the statistics are then gathered, as the
// server's own maintenance keeps them. Without a history the tables are a few
// pages, and a benchmark measures a planner that takes them for empty.
inline void semeiaHistoricoAbate(const QDate &hoje, int dias, const QString &terminal)
{
    // Zero or a negative count leaves the database as it is: no transaction is opened and no
    // statistics are gathered.
    if (dias <= 0)
        return;
    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    // The demo's first weighing row lends the keys every copy refers to.
    const QString modelo = QStringLiteral(
        "(SELECT * FROM VELKO_PEC.CARCACA_PESAGEM\n"
        "  WHERE ID_CARCACA_PESAGEM = (SELECT MIN(ID_CARCACA_PESAGEM) FROM VELKO_PEC.CARCACA_PESAGEM)) M");
    // Fills %1 in the lots' statement only; in the other three %1 is the model row.
    const QString doDia = QStringLiteral("VELKO_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :HOJE");
    // M is a single row, so the comma join gives one copy per carcass of the day; with no weighing
    // row to lend, no carcass would be copied. The shift ties the copies together: carcass 7 on
    // day 2 becomes 2000007, and its weighing row and DIF row take the same number. Copies carry
    // larger keys than the demo's, so MIN keeps finding the same model, and their earlier dates
    // keep them out of the :HOJE condition on the next round.
    const QStringList comandos{
        QStringLiteral("INSERT INTO VELKO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, SEQUENCIA, NUMERO_LOTE,\n"
                       "       ID_ORDEM_COMPRA_GADO, DATA, ID_DESTINO_ABATE)\n"
                       "SELECT L.ID_LOTE_ABATE + :DESLOCAMENTO, L.CODIGO_EMPRESA, L.SEQUENCIA, L.NUMERO_LOTE,\n"
                       "       L.ID_ORDEM_COMPRA_GADO, :DIA, L.ID_DESTINO_ABATE\n"
                       "  FROM VELKO_PEC.LOTE_ABATE L\n"
                       " WHERE L.ID_LOTE_ABATE IN (SELECT R.ID_LOTE_ABATE FROM %1)")
            .arg(doDia),
        QStringLiteral("INSERT INTO VELKO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, CARCACA2, PESO1, PESO2,\n"
                       "       SEQUENCIA1, SEQUENCIA2, ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA,\n"
                       "       ID_QUALIDADE_CARCACA_B, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B, ID_TIPIFICACAO_CARCACA,\n"
                       "       ID_LOTE_ABATE, ID_ESPECIE_GADO, ID_IDADE, IMPRESSO, ID_ENDERECO_ALMOXARIFADO,\n"
                       "       ID_ENDERECO_ALMOXARIFADO_B, TARA, NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO, LOCAL_PESAGEM_DIF)\n"
                       "SELECT R.ID_REGISTRO_ABATE + :DESLOCAMENTO, R.SEQUENCIA_ABATE, R.SEQUENCIA_ABATE, 120, 118,\n"
                       "       0, 0, M.ID_CLASSIFICACAO_PESAGEM, M.ID_QUALIDADE_CARCACA,\n"
                       "       M.ID_QUALIDADE_CARCACA, M.ID_TIPIFICACAO_GADO, M.ID_TIPIFICACAO_GADO, M.ID_TIPIFICACAO_CARCACA,\n"
                       "       R.ID_LOTE_ABATE + :DESLOCAMENTO, R.ID_ESPECIE, R.ID_IDADE, 1, M.ID_ENDERECO_ALMOXARIFADO,\n"
                       "       M.ID_ENDERECO_ALMOXARIFADO, M.TARA,\n"
                       "       CASE WHEN R.ID_REGISTRO_ABATE % 2 = 0 THEN :OUTRO ELSE :TERMINAL END, 0, 'D'\n"
                       "  FROM %1, %2")
            .arg(modelo, QStringLiteral("VELKO_PEC.REGISTRO_ABATE R")) + QStringLiteral(" WHERE R.DATA_ABATE = :HOJE"),
        QStringLiteral("INSERT INTO VELKO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE,\n"
                       "       SEQUENCIA_ABATE, ID_ESPECIE, CRACHA, SEXO, ID_IDADE, ID_RACA, ID_TIPIFICACAO_CARCACA,\n"
                       "       CLASSIFICADO, CLASSIFICADO_DIF, USUARIO_CLASSIFICACAO, DATA_CLASSIFICACAO, ID_TIPIFICACAO,\n"
                       "       ID_QUALIDADE, CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B, USUARIO_CLASS_BANDA_B,\n"
                       "       DATA_CLASS_BANDA_B, ID_TIPIFICACAO_B, ID_QUALIDADE_B, ULTIMO_PONTO_ATUALIZADO,\n"
                       "       ULTIMA_BANDA_CLASSIFICADA, ID_CARCACA_PESAGEM, DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B,\n"
                       "       ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B)\n"
                       "SELECT R.ID_REGISTRO_ABATE + :DESLOCAMENTO, R.CODIGO_EMPRESA, :DIA, R.ID_LOTE_ABATE + :DESLOCAMENTO,\n"
                       "       R.SEQUENCIA_ABATE, R.ID_ESPECIE, R.CRACHA, R.SEXO, R.ID_IDADE, R.ID_RACA, M.ID_TIPIFICACAO_CARCACA,\n"
                       "       1, 1, 'HISTORICO', :HORA, M.ID_TIPIFICACAO_GADO,\n"
                       "       M.ID_QUALIDADE_CARCACA, 1, 1, 'HISTORICO',\n"
                       "       :HORA, M.ID_TIPIFICACAO_GADO, M.ID_QUALIDADE_CARCACA, 'DIF',\n"
                       "       'B', R.ID_REGISTRO_ABATE + :DESLOCAMENTO, :HORA, :HORA,\n"
                       "       M.ID_ENDERECO_ALMOXARIFADO, M.ID_ENDERECO_ALMOXARIFADO\n"
                       "  FROM %1, VELKO_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :HOJE")
            .arg(modelo),
        QStringLiteral("INSERT INTO VELKO_PEC.REGISTRO_ABATE_DIF (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO,\n"
                       "       ID_MOTIVO_ENTRADA_DIF, MUTILACAO, CONTUSAO, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA)\n"
                       "SELECT R.ID_REGISTRO_ABATE + :DESLOCAMENTO, R.ID_REGISTRO_ABATE + :DESLOCAMENTO, M.ID_TIPIFICACAO_GADO,\n"
                       "       (SELECT MIN(ID_MOTIVO_ENTRADA_DIF) FROM VELKO_PEC.MOTIVO_ENTRADA_DIF), 0, 0, 120, 118\n"
                       "  FROM %1, VELKO_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :HOJE")
            .arg(modelo)};

    // The server plans its key checks by its statistics: gathered now and
    // then while the tables grow, or every check scans a whole table.
    auto analisa = [&banco] {
        // Other engines return here, so the callers need no test of their own.
        if (banco.engine() != db::Engine::PostgreSQL)
            return;
        db::Query analise;
        analise.setSql(QStringLiteral("ANALYZE"));
        analise.execSql();
    };
    for (int d = 1; d <= dias; ++d) {
        // True for days 1, 31, 61 and so on, so a transaction holds up to 30 days. At day 31, days
        // 1 to 30 are committed, analysed, and a new transaction starts. Day 1 has nothing to
        // commit yet. With 365 days the last block starts at 361 and holds five.
        if (d % 30 == 1) {
            if (d > 1)
                banco.commit();
            analisa();
            banco.startTransaction();
        }
        const QDate dia = hoje.addDays(-d);
        for (const QString &sql : comandos) {
            db::Query q;
            q.setSql(sql);
            q.paramByName("HOJE").setDate(hoje);
            // Each day has its own million: day 1 adds 1000000, day 365 adds 365000000. Keys of
            // different days stay apart while the copied day's keys are below 1000000. The cast
            // comes first so that the product is taken in 64 bits.
            q.paramByName("DESLOCAMENTO").setInteger(qlonglong(d) * 1000000);
            // HOJE and DESLOCAMENTO stand in all four texts and are set without a test; the
            // parameters from here on are in some of them only, so each is looked up first.
            if (q.params().find("DIA"))
                q.paramByName("DIA").setDate(dia);
            if (q.params().find("HORA"))
                q.paramByName("HORA").setDateTime(QDateTime(dia, QTime(10, 0)));
            // OUTRO stands in the same text as TERMINAL, so one test serves both. Carcasses with
            // an even key go to OUTRO, those with an odd key to this terminal.
            if (q.params().find("TERMINAL")) {
                q.paramByName("TERMINAL").setString(terminal);
                q.paramByName("OUTRO").setString(QString::fromLatin1(suite::demo::kOutroTerminal));
            }
            q.execSql();
        }
    }
    // Closes the last block, full or not: with 30 days or fewer it is the only commit.
    banco.commit();
    analisa();
}
