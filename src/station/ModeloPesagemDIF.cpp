/*
 * Builds the SQL behind a weighing station's datasets and fills their parameters before each read.
 * The constructor ties the datasets to one database alias and sets most texts; those that depend
 * on the SQL dialect wait until a method first needs them. The abre methods leave a dataset open,
 * while the prepara methods stop before the open, so a caller can run the read itself. Edits are
 * held as cached updates and written by update objects, whose statements name the fields of the
 * matching select. A carcass has halves A and B in separate columns, so the half chosen must agree
 * between the fields filled and the statement that writes them.
 */
#include "ModeloPesagemDIF.h"

#include "db/Database.h"

namespace station {

namespace {

// Reads the literals as UTF-8, because several column aliases carry accents, such as "Número
// Carcaça1". A Latin-1 conversion would change those names, and the fields and parameters spelled
// with them would no longer match.
QString s(const char *text) { return QString::fromUtf8(text); }

// Columns of the carcass as the identification reads it, for both branches.
const char *const kRegistroAbateColunas =
    "SELECT RA.ID_REGISTRO_ABATE, LA.SEQUENCIA, RA.SEQUENCIA_ABATE, RA.ID_ESPECIE AS ID_ESPECIE_GADO,\n"
    "       LA.NUMERO_LOTE, EG.DESCRICAO AS DESCRICAO_ESPECIE, RA.CRACHA, EG.PESAGEM,\n"
    "       CASE WHEN DIF.ID_REGISTRO_ABATE_DIF IS NULL THEN 'N'\n"
    "            WHEN COALESCE(DIF.PESO_BANDA1_SAIDA, 0) + COALESCE(DIF.PESO_BANDA2_SAIDA, 0) = 0 THEN 'E'\n"
    "            ELSE 'S' END AS TIPO_MOVIMENTO,\n"
    "       RA.ID_TIPIFICACAO_CARCACA, RA.CLASSIFICADO, RA.CLASSIFICADO_DIF, RA.USUARIO_CLASSIFICACAO,\n"
    "       RA.SEQUENCIA_CLASSIFICACAO, RA.DATA_CLASSIFICACAO, RA.ID_TIPIFICACAO, RA.ID_QUALIDADE,\n"
    "       RA.CLASSIFICADO_BANDA_B, RA.USUARIO_CLASS_BANDA_B, RA.DATA_CLASS_BANDA_B, RA.ID_TIPIFICACAO_B,\n"
    "       RA.ID_QUALIDADE_B, RA.CLASSIFICADO_DIF_BANDA_B, RA.ULTIMO_PONTO_ATUALIZADO,\n"
    "       RA.ULTIMA_BANDA_CLASSIFICADA, RA.ID_CARCACA_PESAGEM,\n"
    "       CAST(:BANDA AS VARCHAR(2)) AS BANDA, E.NOME AS PECUARISTAS, RA.SEXO, EG.PESO_MINIMO,\n"
    "       EG.ID_GRUPO_ESPECIE, RA.ID_LOTE_ABATE, RA.ID_IDADE, RA.DATA_PESAGEM_BANDA_A,\n"
    "       RA.DATA_PESAGEM_BANDA_B, RA.ID_ENDERECO_ALMOXARIFADO, RA.ID_ENDERECO_ALMOXARIFADO_B,\n"
    "       RA.DATA_ABATE, RA.ID_CLASSIFICACAO_AUTO, RA.ID_CLASSIFICACAO_AUTO_B\n"
    "  FROM VELKO_PEC.REGISTRO_ABATE RA\n"
    "  LEFT JOIN VELKO_PEC.REGISTRO_ABATE_DIF DIF ON DIF.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE\n"
    "  JOIN VELKO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE\n"
    "  LEFT JOIN VELKO_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = RA.ID_ESPECIE\n"
    "  JOIN VELKO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO\n"
    "  JOIN VELKO_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO\n"
    " WHERE RA.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND RA.DATA_ABATE = :DATA_ABATE\n";

// Joins two copies of the same select that differ only in their last conditions, so the columns
// stay alike for the union. The badge branch compares the first four characters of the trimmed
// CRACHA with the whole trimmed parameter: a stored "0123-7" is found by "0123", but a parameter
// of five characters finds nothing. TIPO_MOVIMENTO is N for a carcass without a DIF row, E while
// both exit weights are null or 0, and S once they add up to something, as with 0 and 92.5.
QString registroAbate()
{
    // Exactly one branch returns rows, chosen by TIPO_LEITURA: "C" badge, "R" label.
    return s(kRegistroAbateColunas)
           + s("   AND SUBSTR(TRIM(RA.CRACHA), 1, 4) = TRIM(CAST(:CRACHA AS VARCHAR(20)))\n"
               "   AND CAST(:TIPO_LEITURA AS VARCHAR(1)) = 'C'\n"
               "UNION ALL\n")
           + s(kRegistroAbateColunas)
           + s("   AND RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE\n"
               "   AND CAST(:TIPO_LEITURA AS VARCHAR(1)) = 'R'");
}

// The carcass's DIF row as a registration writes it: its own table's columns.
const char *const kRegistroAbateDIFDaCarcaca =
    "SELECT ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO, ID_MOTIVO_ENTRADA_DIF, MUTILACAO,\n"
    "       ID_GRAU_MUTILACAO, ID_QUARTO_MUTILACAO, CONTUSAO, ID_GRAU_CONTUSAO, ID_QUARTO_CONTUSAO,\n"
    "       PESO_BANDA1_ENTRADA, PESO_BANDA2_ENTRADA, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA\n"
    "  FROM VELKO_PEC.REGISTRO_ABATE_DIF\n"
    " WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE\n"
    " ORDER BY ID_REGISTRO_ABATE_DIF";

// Reads the DIF rows of one slaughter day with the descriptions to show beside them. Destination
// and entry reason are inner joins, so a row lacking either is left out; grades and quarters are
// left joins, since a carcass may have no mutilation or bruise to grade.
QString registroAbateDIF()
{
    // PESO_ENTRADA stays null when neither half has an entry weight, which tells "not weighed"
    // from a weight of 0; with 80 and null it gives 80. PESO_SAIDA makes no such difference and
    // gives 0 for two nulls. POSSUI_DUAS_BANDAS is 2 or 0 here, whereas ultimoPeso() answers 2 or
    // 1.
    return s("SELECT RAD.ID_REGISTRO_ABATE_DIF, RAD.ID_REGISTRO_ABATE, RAD.ID_TIPIFICACAO, RAD.ID_MOTIVO_ENTRADA_DIF,\n"
             "       RAD.MUTILACAO, RAD.ID_GRAU_MUTILACAO, RAD.ID_QUARTO_MUTILACAO, RAD.CONTUSAO,\n"
             "       RAD.ID_GRAU_CONTUSAO, RAD.ID_QUARTO_CONTUSAO, RAD.PESO_BANDA1_ENTRADA, RAD.PESO_BANDA2_ENTRADA,\n"
             "       RAD.PESO_BANDA1_SAIDA, RAD.PESO_BANDA2_SAIDA, RA.SEQUENCIA_ABATE, LA.NUMERO_LOTE,\n"
             "       CASE WHEN RAD.PESO_BANDA1_ENTRADA IS NULL AND RAD.PESO_BANDA2_ENTRADA IS NULL THEN NULL\n"
             "            ELSE COALESCE(RAD.PESO_BANDA1_ENTRADA, 0) + COALESCE(RAD.PESO_BANDA2_ENTRADA, 0) END\n"
             "         AS PESO_ENTRADA,\n"
             "       COALESCE(RAD.PESO_BANDA1_SAIDA, 0) + COALESCE(RAD.PESO_BANDA2_SAIDA, 0) AS PESO_SAIDA,\n"
             "       MED.DESCRICAO_MOTIVO_ENTRADA_DIF, TG.DESCRICAO AS DESCRICAO_DESTINO,\n"
             "       GM.DESCRICAO AS DESC_GRAU_MUTILACAO, QM.DESCRICAO AS DESC_QUARTO_MUTILACAO,\n"
             "       GC.DESCRICAO AS DESC_GRAU_CONTUSAO, QC.DESCRICAO AS DESC_QUARTO_CONTUSAO,\n"
             "       CASE WHEN RAD.MUTILACAO = 0 THEN 'Ausenta' ELSE 'Presente' END AS DESCRICAO_MUTILACAO,\n"
             "       CASE WHEN RAD.CONTUSAO = 0 THEN 'Ausenta' ELSE 'Presente' END AS DESCRICAO_CONTUSAO,\n"
             "       CASE WHEN RA.DATA_PESAGEM_BANDA_A IS NOT NULL AND RA.DATA_PESAGEM_BANDA_B IS NOT NULL\n"
             "            THEN 2 ELSE 0 END AS POSSUI_DUAS_BANDAS\n"
             "  FROM VELKO_PEC.REGISTRO_ABATE_DIF RAD\n"
             "  JOIN VELKO_PEC.REGISTRO_ABATE RA ON RA.ID_REGISTRO_ABATE = RAD.ID_REGISTRO_ABATE\n"
             "  JOIN VELKO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE\n"
             "  JOIN VELKO_PEC.TIPIFICACAO_GADO TG ON TG.ID_TIPIFICACAO_GADO = RAD.ID_TIPIFICACAO\n"
             "  JOIN VELKO_PEC.MOTIVO_ENTRADA_DIF MED ON MED.ID_MOTIVO_ENTRADA_DIF = RAD.ID_MOTIVO_ENTRADA_DIF\n"
             "  LEFT JOIN VELKO_PEC.GRAU_MULTILACAO_CONTUSAO GM ON GM.ID_GRAU_MULTILACAO_CONTUSAO = RAD.ID_GRAU_MUTILACAO\n"
             "  LEFT JOIN VELKO_PEC.GRAU_MULTILACAO_CONTUSAO GC ON GC.ID_GRAU_MULTILACAO_CONTUSAO = RAD.ID_GRAU_CONTUSAO\n"
             "  LEFT JOIN VELKO_PEC.QUARTO_MULTILACAO_CONTUSAO QM\n"
             "         ON QM.ID_QUARTO_MULTILACAO_CONTUSAO = RAD.ID_QUARTO_MUTILACAO\n"
             "  LEFT JOIN VELKO_PEC.QUARTO_MULTILACAO_CONTUSAO QC\n"
             "         ON QC.ID_QUARTO_MULTILACAO_CONTUSAO = RAD.ID_QUARTO_CONTUSAO\n")
           + s(" WHERE RA.DATA_ABATE = :DATA_ABATE\n")
           + s(" ORDER BY RAD.ID_REGISTRO_ABATE_DIF");
}

// Tables of the carcass weighing row and of the station list.
const char *const kPesagemTabelas =
    "  FROM VELKO_PEC.CARCACA_PESAGEM C\n"
    "  JOIN VELKO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM\n"
    "  JOIN VELKO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "  JOIN VELKO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
    "  JOIN VELKO_VEN.ENTIDADE E ON E.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO\n"
    "  JOIN VELKO_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO\n"
    "  JOIN VELKO_PEC.CLASSIFICACAO_PESAGEM CL ON CL.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM\n";

// Columns from "Espécie" to PESO_MINIMO; the half decides weight, date and half letter.
QString colunasPesagem(const char *peso, const char *banda, const char *data)
{
    // Ends without a FROM, so a caller can add columns that start with a comma before it adds the
    // tables. It uses the aliases Q and T, which kPesagemTabelas does not join: each caller has to
    // join quality and type itself. The three values go in through one arg() call, which fills %1
    // to %3 in a single pass and doesn't look for markers in the inserted text.
    return s("SELECT EG.DESCRICAO AS \"Espécie\", C.CARCACA1 AS \"Número Carcaça1\",\n"
             "       C.CARCACA2 AS \"Número Carcaça2\", %1 AS \"Peso\", '%2' AS BANDA, %3 AS DATA_PESAGEM,\n"
             "       COALESCE(C.PESO1, 0) + COALESCE(C.PESO2, 0) AS \"Total\", T.SIGLA, T.DESCRICAO AS \"Tipificação\",\n"
             "       Q.DESCRICAO AS \"Qualidade\", CL.DESCRICAO AS \"Classificação\", C.ID_CARCACA_PESAGEM,\n"
             "       C.ID_CLASSIFICACAO_PESAGEM, C.ID_QUALIDADE_CARCACA, C.ID_TIPIFICACAO_GADO, C.ID_LOTE_ABATE,\n"
             "       C.ID_ESPECIE_GADO, C.SEQUENCIA1, C.SEQUENCIA2, EG.PESAGEM AS PESAGEM_UNICA, C.IMPRESSO,\n"
             "       C.CODIGO_ALMOXARIFADO, C.ID_ENDERECO_ALMOXARIFADO, C.ID_TIPIFICACAO_CARCACA, EG.SEXO, C.TARA,\n"
             "       C.NOME_TERMINAL, C.PERCENTUAL_DESCONTO_PESO, R.SEQUENCIA_ABATE AS \"Rastreabilidade\", C.ID_RACA,\n"
             "       C.ID_IDADE, C.ID_DESTINO_ABATE, C.ID_OCORRENCIA_ABATE, C.ID_ENDERECO_ALMOXARIFADO_B,\n"
             "       CASE WHEN T.GERA_QUARTEIO_VIRTUAL = 1 THEN 1 ELSE 0 END AS GERA_QUARTEIO_VIRTUAL,\n"
             "       L.NUMERO_LOTE, E.NOME AS NOME_PECUARISTA, C.PESO1, C.PESO2, C.ID_QUALIDADE_CARCACA_B,\n"
             "       C.ID_TIPIFICACAO_GADO_B, EG.PESO_MINIMO")
        .arg(QLatin1String(peso), QLatin1String(banda), QLatin1String(data));
}

// Text of the dataset through which a weighing row is inserted and changed. Since kPesagemTabelas
// joins the carcass by its ID_CARCACA_PESAGEM, a weighing row is found only once a carcass points
// to it.
QString gravaPesagem()
{
    // The half is fixed as A, so the field "Peso" holds PESO1 here and PESO2 comes under its own
    // name; the statements of Upd_Principal rely on that. Left joins keep the row readable while
    // quality or type is still null. The outer select lets the order name the alias DATA_PESAGEM.
    return s("SELECT tmp.* FROM (\n") + colunasPesagem("C.PESO1", "A", "R.DATA_PESAGEM_BANDA_A")
           + s(", C.LOCAL_PESAGEM_DIF, C.ORDEM_PESAGEM1, C.ORDEM_PESAGEM2\n") + s(kPesagemTabelas)
           + s("  LEFT JOIN VELKO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA\n"
               "  LEFT JOIN VELKO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO\n"
               " WHERE C.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM\n"
               ") tmp ORDER BY tmp.DATA_PESAGEM DESC");
}

// The station list; daCarcaca: the rows of one weighing row only.
// The station list: a branch for each half. Narrowed to one weighing row it
// may also be narrowed to the branch of one half ("A" or "B").
QString gridPrincipal(bool daCarcaca, QLatin1String soMetade = {})
{
    // Closes each branch's WHERE when the list is narrowed. For the full list it is empty, and the
    // parameter ID_CARCACA_PESAGEM doesn't exist in the text at all.
    const QString daPesagem = daCarcaca ? s("   AND C.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM\n") : QString();
    // Builds the list branch of one half. The joins come in as a parameter because the halves find
    // quality and type differently, and the filter because each half has its own classification
    // flag and weighing date.
    auto ramo = [&daPesagem](const char *peso, const char *banda, const char *data, const char *juncoes,
                             const char *filtro) {
        // The arg() call binds to the occurrence subquery alone, as the columns before it are
        // already filled in. Occurrences are counted for this half's letter, so those of half A
        // don't show on the row of half B. DIF row and entry reason are inner joins, hence a
        // carcass without them isn't listed. The terminal name is compared without regard to case.
        return colunasPesagem(peso, banda, data)
               + s(",\n       MD.DESCRICAO_MOTIVO_ENTRADA_DIF,\n"
                   "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA RO\n"
                   "         WHERE RO.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND RO.BANDA = '%1')\n"
                   "         AS QUANTIDADE_OCORRENCIA\n")
                     .arg(QLatin1String(banda))
               + s(kPesagemTabelas) + s(juncoes)
               + s("  JOIN VELKO_PEC.REGISTRO_ABATE_DIF RD ON RD.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE\n"
                   "  JOIN VELKO_PEC.MOTIVO_ENTRADA_DIF MD ON MD.ID_MOTIVO_ENTRADA_DIF = RD.ID_MOTIVO_ENTRADA_DIF\n"
                   " WHERE R.DATA_ABATE = :DATA_ABATE\n"
                   "   AND UPPER(C.NOME_TERMINAL) = UPPER(CAST(:NOME_TERMINAL AS VARCHAR(60)))\n")
               + s(filtro) + daPesagem;
    };
    // Half A reads its own quality and type by left joins: a null in either leaves the description
    // empty but keeps the row in the list.
    const QString a = ramo("C.PESO1", "A", "R.DATA_PESAGEM_BANDA_A",
                           "  LEFT JOIN VELKO_PEC.QUALIDADE_CARCACA Q ON Q.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA\n"
                           "  LEFT JOIN VELKO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO\n",
                           "   AND R.CLASSIFICADO_DIF = 1 AND R.DATA_PESAGEM_BANDA_A IS NOT NULL\n");
    // Half B takes its own quality and type where it has them and half A's otherwise: with
    // ID_QUALIDADE_CARCACA_B null and ID_QUALIDADE_CARCACA 7, quality 7 is shown. These are inner
    // joins, so a row appears when the resulting key is found in both tables.
    const QString b = ramo("C.PESO2", "B", "R.DATA_PESAGEM_BANDA_B",
                           "  JOIN VELKO_PEC.QUALIDADE_CARCACA Q\n"
                           "    ON Q.ID_QUALIDADE_CARCACA = COALESCE(C.ID_QUALIDADE_CARCACA_B, C.ID_QUALIDADE_CARCACA)\n"
                           "  JOIN VELKO_PEC.TIPIFICACAO_GADO T\n"
                           "    ON T.ID_TIPIFICACAO_GADO = COALESCE(C.ID_TIPIFICACAO_GADO_B, C.ID_TIPIFICACAO_GADO)\n",
                           "   AND R.CLASSIFICADO_DIF_BANDA_B = 1 AND R.DATA_PESAGEM_BANDA_B IS NOT NULL\n");
    // Without a half, both branches are joined and a carcass weighed twice gives two rows with the
    // same ID_CARCACA_PESAGEM. UNION ALL fits because the rows differ in BANDA, so there are no
    // duplicates to remove.
    const QString ramos = soMetade == QLatin1String("A")   ? a
                          : soMetade == QLatin1String("B") ? b
                                                           : a + s("UNION ALL\n") + b;
    // The order stands outside the union so that it sorts the rows of both halves together by the
    // shared alias.
    return s("SELECT tmp.* FROM (\n") + ramos + s(") tmp ORDER BY tmp.DATA_PESAGEM DESC");
}

// Lists the weighed halves of one day and terminal with the latest first, so its first row is the
// last weighing. Each half is a row of its own, which lets the two halves of one carcass be told
// apart.
QString ultimoPeso()
{
    // One branch for each half, with the same columns in the same order as the union requires. The
    // order column travels along because the outer select sorts by it, though it isn't among the
    // columns returned.
    auto ramo = [](const char *data, const char *banda, const char *peso, const char *classificado,
                   const char *ordem) {
        // The arguments follow the marker numbers, not their place in the text: %5 stands before
        // %4 here and still takes the fifth argument. %1 appears twice and is filled in both
        // places. Unlike the station list, this compares the terminal name exactly, case included.
        // A null classification flag counts as 0 and leaves the half out.
        return s("SELECT %1 AS DATA_PESAGEM, '%2' AS BANDA, %3 AS PESO, %5 AS ORDEM, CP.ID_CARCACA_PESAGEM,\n"
                 "       COALESCE(CP.PESO1, 0) + COALESCE(CP.PESO2, 0) AS PESO_TOTAL, CP.ID_ESPECIE_GADO,\n"
                 "       R.ID_REGISTRO_ABATE, R.DATA_PESAGEM_BANDA_A, R.DATA_PESAGEM_BANDA_B\n"
                 "  FROM VELKO_PEC.CARCACA_PESAGEM CP\n"
                 "  JOIN VELKO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM\n"
                 " WHERE R.DATA_ABATE = :DATA_ABATE\n"
                 "   AND CP.NOME_TERMINAL = CAST(:NOME_TERMINAL AS VARCHAR(60))\n"
                 "   AND COALESCE(%4, 0) = 1 AND %1 IS NOT NULL\n")
            .arg(QLatin1String(data), QLatin1String(banda), QLatin1String(peso), QLatin1String(classificado),
                 QLatin1String(ordem));
    };
    // POSSUI_DUAS_BANDAS is 2 when both halves have a weighing date and 1 otherwise, as a row here
    // means at least one was weighed. The CASE in the order puts known ordinals first whatever the
    // database does with nulls: ordinals null, 11 and 12 come out as 12, 11, null.
    return s("SELECT tmp.DATA_PESAGEM, tmp.BANDA, tmp.PESO, tmp.ID_CARCACA_PESAGEM, tmp.PESO_TOTAL,\n"
             "       tmp.ID_ESPECIE_GADO, tmp.ID_REGISTRO_ABATE,\n"
             "       CASE WHEN tmp.DATA_PESAGEM_BANDA_A IS NOT NULL AND tmp.DATA_PESAGEM_BANDA_B IS NOT NULL\n"
             "            THEN 2 ELSE 1 END AS POSSUI_DUAS_BANDAS\n"
             "  FROM (\n")
           + ramo("R.DATA_PESAGEM_BANDA_A", "A", "CP.PESO1", "R.CLASSIFICADO_DIF", "CP.ORDEM_PESAGEM1")
           + s("UNION ALL\n")
           + ramo("R.DATA_PESAGEM_BANDA_B", "B", "CP.PESO2", "R.CLASSIFICADO_DIF_BANDA_B", "CP.ORDEM_PESAGEM2")
           // The weighing order decides, whatever the second the halves share;
           // halves weighed before it was kept follow, by their date.
           + s(") tmp ORDER BY CASE WHEN tmp.ORDEM IS NULL THEN 0 ELSE 1 END DESC, tmp.ORDEM DESC,\n"
               "          tmp.DATA_PESAGEM DESC, tmp.ID_CARCACA_PESAGEM DESC, tmp.BANDA DESC");
}

// Finds the storage addresses a half can be sent to. The first branch takes active chambers with
// room left today; the second takes active addresses in warehouses of V_ALMOXARIFADO whose chamber
// has a capacity above 0, without counting what is stored. UNION drops an address that both give.
QString endereco(const db::Dialect &d)
{
    // Limits both branches to the warehouses of the company's active production lines. Kept as one
    // text and inserted twice through %1, so the two branches can't drift apart.
    const QString linhas = s("SELECT LP.CODIGO_ALMOXARIFADO_PRODUCAO FROM VELKO_PCP.LINHA_PRODUCAO LP\n"
                             "        WHERE LP.CODIGO_EMPRESA = :codigo_empresa AND LP.ATIVA = 1");
    // Room is the chamber's capacity less the weighings at the address whose lot is dated today:
    // 40 less 39 leaves 1 and passes, 40 less 40 leaves 0 and doesn't. "Today" is the server clock
    // cut to the day in the dialect's own syntax, hence the Dialect argument.
    return s("SELECT DISTINCT X.ID_ENDERECO_ALMOXARIFADO, X.CODIGO_ALMOXARIFADO, X.DESCRICAO, X.BUSCA FROM (\n"
             "SELECT EA.ID_ENDERECO_ALMOXARIFADO, EA.CODIGO_ALMOXARIFADO, EA.DESCRICAO, EA.BUSCA /* PRG# 7184 */\n"
             "  FROM VELKO_MAT.ENDERECO_ALMOXARIFADO EA\n"
             "  JOIN VELKO_MAT.CAMARA C ON C.ID_CAMARA = EA.ID_CAMARA\n"
             " WHERE EA.CODIGO_ALMOXARIFADO IN (%1)\n"
             "   AND EA.ATIVO = 1 AND C.ATIVO = 1 AND C.TIPO_CAMARA IN ('C', 'S')\n"
             "   AND C.CAPACIDADE - (SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM CP\n"
             "                         JOIN VELKO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = CP.ID_LOTE_ABATE\n"
             "                         JOIN VELKO_PEC.ORDEM_COMPRA_GADO OCG\n"
             "                           ON OCG.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO\n"
             "                        WHERE CP.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO\n"
             "                          AND L.DATA = %2) > 0\n"
             "UNION\n"
             "SELECT EA.ID_ENDERECO_ALMOXARIFADO, EA.CODIGO_ALMOXARIFADO, EA.DESCRICAO, EA.BUSCA\n"
             "  FROM VELKO_MAT.ENDERECO_ALMOXARIFADO EA\n"
             "  JOIN VELKO_MAT.CAMARA C ON C.ID_CAMARA = EA.ID_CAMARA\n"
             " WHERE EA.ATIVO = 1\n"
             "   AND EA.CODIGO_ALMOXARIFADO IN (%1)\n"
             "   AND EA.CODIGO_ALMOXARIFADO IN (SELECT VA.CODIGO_ALMOXARIFADO FROM VELKO_MAT.V_ALMOXARIFADO VA)\n"
             "   AND C.CAPACIDADE > 0 AND C.TIPO_CAMARA IN ('C', 'S')\n"
             ") X ORDER BY X.DESCRICAO, X.BUSCA")
        .arg(linhas, d.truncDate(d.serverClock()));
}

// The label layout is a left join, so a company without one still gets its parameters, with
// layout_ativo read as 0. UTILIZA_CLASS_AUTO_CARCACA is likewise 0 when null.
const char *const kParametro =
    "SELECT p.exibir_media_pesagem_carcaca AS Media, p.tara_pesagem_carcaca, p.codigo_almoxarifado_padrao,\n"
    "       p.codigo_tipo_movimentacao, p.utiliza_end_class_final, p.grava_dados_porta, p.imprime_romaneio_final,\n"
    "       p.aguarda_estabilizacao, p.etq_abate_sem_rastreabilidade, p.porta_impressao_etq_abate,\n"
    "       p.id_layout_etq_abate, p.quando_imp_etq_carcaca_abate, p.perc_desconto_acerto_preco,\n"
    "       p.utiliza_desconto_default_preco, p.modo_classificacao_final, p.exibir_resumo_abate_destino,\n"
    "       p.exibir_resumo_abate_sexo, p.exibir_resumo_abate_peso, p.exibir_resumo_abate_especie,\n"
    "       p.exibir_resumo_abate_classif, p.LOCAL_IMP_ETQ_RASTREABILIDADE, p.LAYOUT_ETIQUETA_CLASSIFICACAO,\n"
    "       p.UTILIZA_ETIQUETAS_SIMULTANEAS, p.IMPRIMIR_P1_TRASEIRO, p.IMPRIMIR_P2_TRASEIRO,\n"
    "       p.IMPRIMIR_P1_PONTA_AGULHA, p.IMPRIMIR_P2_PONTA_AGULHA, p.IMPRIMIR_P1_DIANTEIRO,\n"
    "       p.IMPRIMIR_P2_DIANTEIRO, COALESCE(etqClassificacao.Ativo, 0) AS layout_ativo,\n"
    "       COALESCE(p.UTILIZA_CLASS_AUTO_CARCACA, 0) AS UTILIZA_CLASS_AUTO_CARCACA,\n"
    "       p.utiliza_desclassificacao_banda, p.EXIBIR_CARCACA_FORA_SEQUENCIA /* PRG# 7184 */\n"
    "  FROM VELKO_PEC.PARAMETROS p\n"
    "  LEFT JOIN VELKO_VEN.LAYOUT_EXP etqClassificacao\n"
    "         ON etqClassificacao.Id_Layout_Exp = p.LAYOUT_ETIQUETA_CLASSIFICACAO\n"
    " WHERE p.codigo_empresa = :codigo_empresa";

// Columns every half writes in the carcass row.
const char *const kRegistroAbateComum =
    "UPDATE VELKO_PEC.REGISTRO_ABATE SET\n"
    "  ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,\n"
    "  ULTIMO_PONTO_ATUALIZADO = :ULTIMO_PONTO_ATUALIZADO,\n"
    "  ULTIMA_BANDA_CLASSIFICADA = :ULTIMA_BANDA_CLASSIFICADA,\n"
    "  ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM,\n";

// Second part of the carcass update for half A. It continues the comma that ends
// kRegistroAbateComum, so it must start with a column, and it closes the statement with the key as
// it was read. Half B's columns aren't named, which leaves what the database holds for that half
// untouched.
const char *const kRegistroAbateBandaA =
    "  CLASSIFICADO = :CLASSIFICADO,\n"
    "  CLASSIFICADO_DIF = :CLASSIFICADO_DIF,\n"
    "  USUARIO_CLASSIFICACAO = :USUARIO_CLASSIFICACAO,\n"
    "  DATA_CLASSIFICACAO = :DATA_CLASSIFICACAO,\n"
    "  ID_TIPIFICACAO = :ID_TIPIFICACAO,\n"
    "  ID_QUALIDADE = :ID_QUALIDADE,\n"
    "  DATA_PESAGEM_BANDA_A = :DATA_PESAGEM_BANDA_A,\n"
    "  ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO\n"
    "WHERE ID_REGISTRO_ABATE = :OLD_ID_REGISTRO_ABATE";

// The same ending for half B, with its own flags, dates, type, quality and address. A column added
// for one half usually needs its partner in the other text and in poeMetadeNaCarcaca().
const char *const kRegistroAbateBandaB =
    "  CLASSIFICADO_BANDA_B = :CLASSIFICADO_BANDA_B,\n"
    "  USUARIO_CLASS_BANDA_B = :USUARIO_CLASS_BANDA_B,\n"
    "  DATA_CLASS_BANDA_B = :DATA_CLASS_BANDA_B,\n"
    "  ID_TIPIFICACAO_B = :ID_TIPIFICACAO_B,\n"
    "  ID_QUALIDADE_B = :ID_QUALIDADE_B,\n"
    "  CLASSIFICADO_DIF_BANDA_B = :CLASSIFICADO_DIF_BANDA_B,\n"
    "  DATA_PESAGEM_BANDA_B = :DATA_PESAGEM_BANDA_B,\n"
    "  ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO_ALMOXARIFADO_B\n"
    "WHERE ID_REGISTRO_ABATE = :OLD_ID_REGISTRO_ABATE";

} // namespace

// Sets aliases, texts and update rules and opens no dataset. The order within matters little,
// except that a text comes before anything that reads its parameters.
ModeloPesagemDIF::ModeloPesagemDIF(const QString &alias) : m_alias(alias)
{
    // Goes over the datasets in one list so that they share the alias. A dataset added to the
    // class has to be added here too, or it gets no alias from this constructor.
    for (db::Query *q : {&Q_SiglaTipificacao, &Q_TipificacaoCarcaca, &Q_QualidadeCarcaca, &Q_MotivoDIF, &Q_Endereco,
                         &Q_Ocorrencia, &Q_ParametroCompraGado, &Q_Parametro, &qryTaraGrupoEspecie, &Q_ClassifPeso,
                         &Q_TravaLote, &Q_TotalCarcaca, &Q_RegistroAbate, &Q_RegistroAbateDIF,
                         &Q_RegistroAbateDIFDaCarcaca, &Q_GravaPesagem, &Q_OcorrenciaGrid,
                         &Q_SituacaoRegistroAbate, &Q_GridPrincipal, &Q_GridPrincipalCarcaca, &Q_GridPrincipalMetade, &Q_UltimoPeso, &Q_Transacao, &Q_TestaMetodo,
                         &Q_SequenciaDIF, &Q_SequenciaPesagem})
        q->setDatabaseAlias(alias);

    // Offers the active types marked as condemnation. Higher PADRAO values sort first and the
    // description decides among equals, so the preferred destination heads the list.
    Q_SiglaTipificacao.setSql(
        s("SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA, GRAXARIA, PESAGEM_CARCACA_DIF /* PRG# 7184 */\n"
          "  FROM VELKO_PEC.TIPIFICACAO_GADO\n"
          " WHERE CONDENACAO = 1 AND ATIVO = 1\n"
          " ORDER BY PADRAO DESC, DESCRICAO"));
    // Has no ORDER BY, so nothing may depend on which type comes first.
    Q_TipificacaoCarcaca.setSql(s("SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO /* PRG# 7415 */\n"
                                  "  FROM VELKO_PEC.TIPIFICACAO_CARCACA\n"
                                  " WHERE ATIVO = 1"));
    // Takes the qualities without a condition, with the higher PADRAO at the top and then by
    // description.
    Q_QualidadeCarcaca.setSql(s("SELECT ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO\n"
                                "  FROM VELKO_PEC.QUALIDADE_CARCACA\n"
                                " ORDER BY PADRAO DESC, DESCRICAO"));
    Q_MotivoDIF.setSql(s("SELECT ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, DESCRICAO_MOTIVO_ENTRADA_DIF\n"
                         "  FROM VELKO_PEC.MOTIVO_ENTRADA_DIF"));
    Q_Ocorrencia.setSql(QStringList{s("SELECT id_ocorrencia_qualidade, codigo"),
                                    s("from velko_pec.ocorrencia_qualidade"), s("order by codigo")});
    // Brings the whole parameter row plus the name of the automatic classification API. The left
    // join keeps the row for a company that has no API set.
    Q_ParametroCompraGado.setSql(s("SELECT P.*, I.NOME AS DESC_API_CLASS_AUTO_CARCACA\n"
                                   "  FROM VELKO_PEC.PARAMETROS P\n"
                                   "  LEFT JOIN VELKO_MAT.INTEGRACAO_API I ON I.ID_INTEGRACAO_API = P.ID_API_CLASS_AUTO_CARCACA\n"
                                   " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_Parametro.setSql(s(kParametro));
    // The tare depends on both species group and company, so both parameters must be filled before
    // the open.
    qryTaraGrupoEspecie.setSql(s("select tara from velko_pec.tara_grupo_especie\n"
                                 " where id_grupo_especie = :id_grupo_especie and codigo_empresa = :codigo_empresa"));
    // A total of exactly 0 (a half confirmed without weight) is looked up as 0.1.
    Q_ClassifPeso.setSql(
        s("SELECT ID_CLASSIFICACAO_PESAGEM, DESCRICAO, PESO_INICIAL, PESO_FINAL, CODIGO_EMPRESA, ID_ESPECIE_GADO,\n"
          "       RENEGOCIAR /* PRG# 7184 */\n"
          "  FROM VELKO_PEC.CLASSIFICACAO_PESAGEM\n"
          " WHERE CASE WHEN CAST(:PESO_TOTAL AS DECIMAL(18,6)) = 0 THEN 0.1\n"
          "            ELSE CAST(:PESO_TOTAL AS DECIMAL(18,6)) END BETWEEN PESO_INICIAL AND PESO_FINAL\n"
          "   AND ATIVO = 1\n"
          "   AND ID_ESPECIE_GADO = :ID_ESPECIE_GADO\n"
          "   AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // The next ordinal of the lot: past both the count of its weighed halves
    // and the highest ordinal any of them holds (a half reversed out of turn
    // leaves a gap, never a number given twice). One pass over the lot's
    // carcasses: each counts its weighed halves and gives the higher ordinal
    // of them.
    Q_TotalCarcaca.setSql(s("select count(r.data_pesagem_banda_a) + count(r.data_pesagem_banda_b) qtde,\n"
                            "       max(case when r.data_pesagem_banda_b is null or cp.carcaca2 is null\n"
                            "                then case when r.data_pesagem_banda_a is not null then cp.carcaca1 end\n"
                            "                when r.data_pesagem_banda_a is null or cp.carcaca1 is null\n"
                            "                  or cp.carcaca2 > cp.carcaca1 then cp.carcaca2\n"
                            "                else cp.carcaca1 end) ordinal\n"
                            "  from velko_pec.registro_abate r\n"
                            "  left join velko_pec.carcaca_pesagem cp on cp.id_carcaca_pesagem = r.id_carcaca_pesagem\n"
                            " where r.id_lote_abate = :id_lote_abate"));

    Q_RegistroAbate.setSql(registroAbate());
    // Changes to the carcass stay in the dataset until they are applied, which lets the whole half
    // be filled in first and written as one statement.
    Q_RegistroAbate.setCachedUpdates(true);
    // The select is a union over several joined tables, so the statement that writes the carcass
    // has to be given separately. It gets a modifySql only: a carcass is changed here, not created
    // or deleted.
    Q_RegistroAbate.setUpdateObject(&upd_RegistroAbate);
    // Gives the update object a valid statement from the start. poeMetadeNaCarcaca() chooses again
    // for the half it fills.
    escolheBandaGravada(QStringLiteral("A"));

    Q_RegistroAbateDIF.setSql(registroAbateDIF());
    Q_RegistroAbateDIFDaCarcaca.setSql(s(kRegistroAbateDIFDaCarcaca));
    // The day's list and the single carcass's rows share one update object. Both selects must
    // therefore offer each field its statements name; a column added to the insert belongs in both
    // texts.
    for (db::Query *q : {&Q_RegistroAbateDIF, &Q_RegistroAbateDIFDaCarcaca}) {
        q->setCachedUpdates(true);
        q->setUpdateObject(&UPD_RegistroAbateDIF);
    }
    // Writes the entry weights too, since a new DIF row is where they are first recorded. The key
    // ID_REGISTRO_ABATE_DIF is an ordinary parameter, so it has to be set on the row before the
    // changes are applied.
    UPD_RegistroAbateDIF.insertSql = QStringList{
        s("insert into VELKO_PEC.REGISTRO_ABATE_DIF"),
        s("(ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO, ID_MOTIVO_ENTRADA_DIF, MUTILACAO,"),
        s(" ID_GRAU_MUTILACAO, ID_QUARTO_MUTILACAO, CONTUSAO, ID_GRAU_CONTUSAO, ID_QUARTO_CONTUSAO,"),
        s(" PESO_BANDA1_ENTRADA, PESO_BANDA2_ENTRADA, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA)"), s("values"),
        s("(:ID_REGISTRO_ABATE_DIF, :ID_REGISTRO_ABATE, :ID_TIPIFICACAO, :ID_MOTIVO_ENTRADA_DIF, :MUTILACAO,"),
        s(" :ID_GRAU_MUTILACAO, :ID_QUARTO_MUTILACAO, :CONTUSAO, :ID_GRAU_CONTUSAO, :ID_QUARTO_CONTUSAO,"),
        s(" :PESO_BANDA1_ENTRADA, :PESO_BANDA2_ENTRADA, :PESO_BANDA1_SAIDA, :PESO_BANDA2_SAIDA)")};
    // The entry weights belong to the DIF's entry and are never written here.
    UPD_RegistroAbateDIF.modifySql = QStringList{
        s("update VELKO_PEC.REGISTRO_ABATE_DIF set"), s("  ID_TIPIFICACAO = :ID_TIPIFICACAO,"),
        s("  ID_MOTIVO_ENTRADA_DIF = :ID_MOTIVO_ENTRADA_DIF,"), s("  MUTILACAO = :MUTILACAO,"),
        s("  ID_GRAU_MUTILACAO = :ID_GRAU_MUTILACAO,"), s("  ID_QUARTO_MUTILACAO = :ID_QUARTO_MUTILACAO,"),
        s("  CONTUSAO = :CONTUSAO,"), s("  ID_GRAU_CONTUSAO = :ID_GRAU_CONTUSAO,"),
        s("  ID_QUARTO_CONTUSAO = :ID_QUARTO_CONTUSAO,"), s("  PESO_BANDA1_SAIDA = :PESO_BANDA1_SAIDA,"),
        s("  PESO_BANDA2_SAIDA = :PESO_BANDA2_SAIDA"),
        s("where ID_REGISTRO_ABATE_DIF = :OLD_ID_REGISTRO_ABATE_DIF")};

    Q_GravaPesagem.setSql(gravaPesagem());
    // The text joins many tables but finds its row by one key, so a single plan serves whatever
    // key comes and the planning isn't repeated for each registration.
    Q_GravaPesagem.setGenericPlan(true);
    Q_GravaPesagem.setCachedUpdates(true);
    Q_GravaPesagem.setUpdateObject(&Upd_Principal);
    // Parameters are matched to dataset fields by name, so those with spaces or accents are quoted
    // just as in the select. :Peso goes to PESO1 because the select is fixed on half A. Lot,
    // warehouse and LOCAL_PESAGEM_DIF are absent: they are set when the row is inserted and an
    // update leaves them alone.
    Upd_Principal.modifySql = QStringList{
        s("update VELKO_PEC.CARCACA_PESAGEM set /* PRG# 7184 */"),
        s("  CARCACA1 = :\"Número Carcaça1\", PESO1 = :Peso, CARCACA2 = :\"Número Carcaça2\", PESO2 = :Peso2,"),
        s("  SEQUENCIA1 = :sequencia1, SEQUENCIA2 = :sequencia2, ID_ESPECIE_GADO = :ID_ESPECIE_GADO,"),
        s("  ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA,"),
        s("  ID_TIPIFICACAO_GADO = :ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,"),
        s("  IMPRESSO = :IMPRESSO, ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO, TARA = :TARA,"),
        s("  NOME_TERMINAL = :NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO = :PERCENTUAL_DESCONTO_PESO,"),
        s("  ID_RACA = :ID_RACA, ID_IDADE = :ID_IDADE, ID_DESTINO_ABATE = :ID_DESTINO_ABATE,"),
        s("  ID_OCORRENCIA_ABATE = :ID_OCORRENCIA_ABATE, ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO_ALMOXARIFADO_B,"),
        s("  ID_TIPIFICACAO_GADO_B = :ID_TIPIFICACAO_GADO_B, ID_QUALIDADE_CARCACA_B = :ID_QUALIDADE_CARCACA_B,"),
        s("  ORDEM_PESAGEM1 = :ORDEM_PESAGEM1, ORDEM_PESAGEM2 = :ORDEM_PESAGEM2"),
        s("where ID_CARCACA_PESAGEM = :OLD_ID_CARCACA_PESAGEM")};
    // Has the columns of the update plus the key, the lot, the warehouse and LOCAL_PESAGEM_DIF.
    // The key isn't generated by the statement and must already be on the row.
    Upd_Principal.insertSql = QStringList{
        s("insert into VELKO_PEC.CARCACA_PESAGEM /* PRG# 7184 */"),
        s("  (CARCACA1, PESO1, CARCACA2, PESO2, ID_CARCACA_PESAGEM, ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA,"),
        s("   ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_CARCACA, ID_LOTE_ABATE, ID_ESPECIE_GADO, SEQUENCIA1, SEQUENCIA2,"),
        s("   IMPRESSO, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, TARA, NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO,"),
        s("   ID_RACA, ID_IDADE, ID_DESTINO_ABATE, ID_OCORRENCIA_ABATE, ID_QUALIDADE_CARCACA_B, ID_TIPIFICACAO_GADO_B,"),
        s("   LOCAL_PESAGEM_DIF, ID_ENDERECO_ALMOXARIFADO_B, ORDEM_PESAGEM1, ORDEM_PESAGEM2)"),
        s("values"),
        s("  (:\"Número Carcaça1\", :Peso, :\"Número Carcaça2\", :Peso2, :ID_CARCACA_PESAGEM, :ID_CLASSIFICACAO_PESAGEM,"),
        s("   :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO, :ID_TIPIFICACAO_CARCACA, :ID_LOTE_ABATE, :ID_ESPECIE_GADO,"),
        s("   :SEQUENCIA1, :SEQUENCIA2, :IMPRESSO, :CODIGO_ALMOXARIFADO, :ID_ENDERECO_ALMOXARIFADO, :TARA,"),
        s("   :NOME_TERMINAL, :PERCENTUAL_DESCONTO_PESO, :ID_RACA, :ID_IDADE, :ID_DESTINO_ABATE, :ID_OCORRENCIA_ABATE,"),
        s("   :ID_QUALIDADE_CARCACA_B, :ID_TIPIFICACAO_GADO_B, :LOCAL_PESAGEM_DIF, :ID_ENDERECO_ALMOXARIFADO_B,"),
        s("   :ORDEM_PESAGEM1, :ORDEM_PESAGEM2)")};

    // Reads the occurrences of one half of one carcass with their code, place and type. OC.*
    // supplies the key that the delete needs. The joins are inner ones, so an occurrence whose
    // place or type isn't found doesn't appear.
    Q_OcorrenciaGrid.setSql(QStringList{
        s("select OC.* ,"), s("OQ.CODIGO ,"), s("LO.DESCRICAO DESCRICAO_LOCAL ,"), s("TOQ.DESCRICAO DESCRICAO_TIPO"),
        s("from VELKO_PEC.REGISTRO_ABATE_OCORRENCIA OC ,"), s("VELKO_PEC.OCORRENCIA_QUALIDADE OQ ,"),
        s("VELKO_PEC.LOCAL_OCORRENCIA LO ,"), s("VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE TOQ"),
        s("WHERE  LO.ID_LOCAL_OCORRENCIA = OQ.ID_LOCAL_OCORRENCIA"),
        s("AND TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE"),
        s("AND OQ.ID_OCORRENCIA_QUALIDADE = OC.ID_OCORRENCIA_QUALIDADE"),
        s("AND OC.ID_REGISTRO_ABATE  = :ID_REGISTRO_ABATE"),
        s("AND OC.BANDA              = CAST(:BANDA AS VARCHAR(2))")});
    Q_OcorrenciaGrid.setCachedUpdates(true);
    Q_OcorrenciaGrid.setUpdateObject(&updOcorrencia);
    // Only insert and delete are given: an occurrence is added or removed as a whole, not edited.
    // The inserted key has to be set on the row beforehand.
    updOcorrencia.insertSql = QStringList{
        s("insert into VELKO_PEC.REGISTRO_ABATE_OCORRENCIA"),
        s("(ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE,"), s("BANDA)"), s("values"),
        s("(:ID_REGISTRO_ABATE_OCORRENCIA, :ID_REGISTRO_ABATE, :ID_OCORRENCIA_QUALIDADE,"), s(":BANDA)")};
    // Uses the key as it was read, so the row deleted is the one that came from the database.
    updOcorrencia.deleteSql = QStringList{s("delete from VELKO_PEC.REGISTRO_ABATE_OCORRENCIA"), s("where"),
                                          s("ID_REGISTRO_ABATE_OCORRENCIA = :OLD_ID_REGISTRO_ABATE_OCORRENCIA")};

    Q_GridPrincipal.setSql(gridPrincipal(false));
    Q_GridPrincipalCarcaca.setSql(gridPrincipal(true));
    // Rows found by their keys in joins of many tables, read at each
    // registration: planned once, not for each key.
    Q_GridPrincipalCarcaca.setGenericPlan(true);
    // The text of this one is set in preparaGridPrincipalCarcaca(), when the half is known.
    Q_GridPrincipalMetade.setGenericPlan(true);
    Q_UltimoPeso.setSql(ultimoPeso());
    // A read that touches none of the station's tables and returns one constant row.
    Q_Transacao.setSql(s("SELECT 1 FROM DUAL "));
    Q_TestaMetodo.setSql(
        s("select id_integracao_api from velko_mat.integracao_api where nome = 'ECOTRACE'"));
}

// Gives the weighing factor query as separate lines. Each line keeps spaces at its ends, so the
// words stay apart even if the lines are joined without a break.
QStringList ModeloPesagemDIF::textoFatores()
{
    return {s(" select Tipo_Fator "), s("       ,Fator "), s("       ,K "), s("       ,fator_macho "),
            s("       ,fator_femea "), s("   FROM VELKO_PEC.PARAMETRO_PESAGEM ")};
}

// Picks the statement that will write the carcass: "B" selects half B and anything else half A. It
// must agree with the fields filled before the changes are applied; with the wrong half, the old
// values of that half would be written and the new ones left out.
void ModeloPesagemDIF::escolheBandaGravada(const QString &banda)
{
    // The common part and the half's part are joined into a single list entry, as the first ends
    // in a comma and is no statement on its own.
    upd_RegistroAbate.modifySql =
        QStringList{s(kRegistroAbateComum) + s(banda == QLatin1String("B") ? kRegistroAbateBandaB : kRegistroAbateBandaA)};
}

// Records one weighed half on the current carcass row. It needs Q_RegistroAbate open on that
// carcass and ready to take values; it calls neither edit nor post nor apply, so these remain with
// the caller.
void ModeloPesagemDIF::poeMetadeNaCarcaca(const MetadeCarcaca &m)
{
    // Comes with the field values so that the statement and the fields can't refer to different
    // halves.
    escolheBandaGravada(m.banda);
    db::Query &c = Q_RegistroAbate;
    auto poe = [&c](const char *campo, const QVariant &v) { c.fieldByName(QString::fromLatin1(campo)).setValue(v); };
    poe("ID_TIPIFICACAO_CARCACA", m.tipificacaoCarcaca);
    // Makes the same test as escolheBandaGravada(): whatever isn't "B" counts as half A in both
    // places, an empty text included.
    if (m.banda != QLatin1String("B")) {
        poe("CLASSIFICADO", 1);
        poe("CLASSIFICADO_DIF", 1);
        // The same moment goes into the classification and the weighing date, so the two are equal
        // for a half registered here. The weighing date is what ultimoPeso() and the station list
        // test to tell that the half was weighed.
        poe("DATA_CLASSIFICACAO", m.agora);
        poe("USUARIO_CLASSIFICACAO", m.usuario);
        poe("ID_TIPIFICACAO", m.destino);
        poe("ID_QUALIDADE", m.qualidade);
        poe("DATA_PESAGEM_BANDA_A", m.agora);
        poe("ID_ENDERECO_ALMOXARIFADO", m.endereco);
    } else {
        // Half B needs both this flag and CLASSIFICADO_DIF_BANDA_B; the station list and
        // ultimoPeso() filter on the second.
        poe("CLASSIFICADO_BANDA_B", 1);
        poe("USUARIO_CLASS_BANDA_B", m.usuario);
        poe("DATA_CLASS_BANDA_B", m.agora);
        poe("ID_TIPIFICACAO_B", m.destino);
        poe("ID_QUALIDADE_B", m.qualidade);
        poe("CLASSIFICADO_DIF_BANDA_B", 1);
        poe("DATA_PESAGEM_BANDA_B", m.agora);
        poe("ID_ENDERECO_ALMOXARIFADO_B", m.endereco);
    }
    poe("ULTIMO_PONTO_ATUALIZADO", QStringLiteral("DIF"));
    poe("ULTIMA_BANDA_CLASSIFICADA", m.banda);
    // Links the carcass to its weighing row. The list, ultimoPeso() and gravaPesagem() reach the
    // weighing through this column, so without it the half wouldn't show in any of them. Both
    // halves share the one row.
    poe("ID_CARCACA_PESAGEM", m.idCarcacaPesagem);
}

// Closing first makes the open read the table again, so changes made elsewhere since the last read
// are picked up. The four methods below do the same for their lists.
void ModeloPesagemDIF::abreSiglaTipificacao() { Q_SiglaTipificacao.close(); Q_SiglaTipificacao.open(); }
void ModeloPesagemDIF::abreTipificacaoCarcaca() { Q_TipificacaoCarcaca.close(); Q_TipificacaoCarcaca.open(); }
void ModeloPesagemDIF::abreQualidadeCarcaca() { Q_QualidadeCarcaca.close(); Q_QualidadeCarcaca.open(); }
void ModeloPesagemDIF::abreMotivoDIF() { Q_MotivoDIF.close(); Q_MotivoDIF.open(); }
void ModeloPesagemDIF::abreOcorrencia() { Q_Ocorrencia.close(); Q_Ocorrencia.open(); }

// Sets the text on each call, because it depends on the dialect of the database the dataset is
// connected to, which the constructor doesn't ask for.
void ModeloPesagemDIF::abreEndereco(int codigoEmpresa)
{
    Q_Endereco.close();
    // The server's clock decides which lots are today's.
    Q_Endereco.setSql(endereco(Q_Endereco.database().dialect()));
    // Follows setSql(), since the parameters come from the text.
    Q_Endereco.paramByName(QStringLiteral("codigo_empresa")).setInteger(codigoEmpresa);
    Q_Endereco.open();
}

// Reads the full parameter row of one company. abreParametro() below reads a chosen set of columns
// from the same table and adds the label layout's state.
void ModeloPesagemDIF::abreParametroCompraGado(int codigoEmpresa)
{
    Q_ParametroCompraGado.close();
    Q_ParametroCompraGado.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa);
    Q_ParametroCompraGado.open();
}

void ModeloPesagemDIF::abreParametro(int codigoEmpresa)
{
    Q_Parametro.close();
    Q_Parametro.paramByName(QStringLiteral("codigo_empresa")).setInteger(codigoEmpresa);
    Q_Parametro.open();
}

void ModeloPesagemDIF::abreTaraGrupoEspecie(const QVariant &idGrupoEspecie, int codigoEmpresa)
{
    qryTaraGrupoEspecie.close();
    // A null group becomes 0 through toLongLong(), so the query looks for group 0 instead of
    // comparing with null.
    qryTaraGrupoEspecie.paramByName(QStringLiteral("id_grupo_especie")).setInteger(idGrupoEspecie.toLongLong());
    qryTaraGrupoEspecie.paramByName(QStringLiteral("codigo_empresa")).setInteger(codigoEmpresa);
    qryTaraGrupoEspecie.open();
}

// Finds the weight class for a carcass total and leaves the dataset open. No row means that no
// active class of this species and company covers the weight.
void ModeloPesagemDIF::abreClassifPeso(double pesoTotal, const QVariant &idEspecieGado, int codigoEmpresa)
{
    preparaClassifPeso(pesoTotal, idEspecieGado, codigoEmpresa);
    Q_ClassifPeso.open();
}

// Both limits of a class are inclusive: with a class from 200 to 250, a total of 250 still belongs
// to it. A total of 0 is looked up as 0.1, so the lowest class has to start at 0.1 or below to
// take it. The species goes in as it comes, null included, and a null species matches no class.
void ModeloPesagemDIF::preparaClassifPeso(double pesoTotal, const QVariant &idEspecieGado, int codigoEmpresa)
{
    Q_ClassifPeso.close();
    Q_ClassifPeso.paramByName(QStringLiteral("PESO_TOTAL")).setFloat(pesoTotal);
    Q_ClassifPeso.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(idEspecieGado);
    Q_ClassifPeso.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa);
}

// Supplies the numbers for the lot's next ordinal. With three weighed halves that hold 1, 2 and 4,
// it returns qtde 3 and ordinal 4, and the next number must pass 4. For a lot with nothing weighed
// there is still one row, with qtde 0 and ordinal null.
void ModeloPesagemDIF::abreTotalCarcaca(const QVariant &idLoteAbate)
{
    preparaTotalCarcaca(idLoteAbate);
    // The lot row is locked before the count is read. In the other order two stations could read
    // the same count and give the same ordinal. The lock lasts as long as the transaction, so the
    // ordinal should be used and written within it.
    Q_TravaLote.open();
    Q_TotalCarcaca.open();
}

// Leaves both datasets closed with their parameters set. A caller that opens them itself has to
// keep the order of abreTotalCarcaca(): the lock first, then the count.
void ModeloPesagemDIF::preparaTotalCarcaca(const QVariant &idLoteAbate)
{
    Q_TravaLote.close();
    // The text ends in the dialect's row lock clause, so it is made at the first use and kept for
    // later calls, which change only the lot.
    if (Q_TravaLote.sql().isEmpty())
        Q_TravaLote.setSql(s("SELECT ID_LOTE_ABATE FROM VELKO_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE")
                           + Q_TravaLote.database().dialect().lockRowsClause());
    Q_TravaLote.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLoteAbate);
    Q_TotalCarcaca.close();
    Q_TotalCarcaca.paramByName(QStringLiteral("id_lote_abate")).setValue(idLoteAbate);
}

// Prepares a read that draws the next value of a sequence into the field SEQUENCIAL. Each open
// takes a new number, and a number drawn isn't given back by a rollback, so gaps are normal.
void ModeloPesagemDIF::preparaSequencia(db::Query &q, const QString &nomeSequence)
{
    // Each dataset reads one sequence: its text is made once.
    q.close();
    // The name counts only on the first call for a dataset: once it has a text, a different
    // sequence name passed later has no effect. Use a dataset of its own for each sequence.
    if (q.sql().isEmpty())
        q.setSql(QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(q.database().dialect().nextValue(nomeSequence)));
}

// Finds the carcass by badge within one company and slaughter day. The badge should come as the
// four characters the statement compares; banda doesn't filter, it only comes back in the column
// BANDA.
void ModeloPesagemDIF::abreRegistroAbatePorCracha(int codigoEmpresa, const QDate &dataAbate, const QString &banda,
                                                  const QString &cracha)
{
    Q_RegistroAbate.close();
    Q_RegistroAbate.paramByName(QStringLiteral("BANDA")).setString(banda);
    Q_RegistroAbate.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa);
    Q_RegistroAbate.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
    Q_RegistroAbate.paramByName(QStringLiteral("TIPO_LEITURA")).setString(QStringLiteral("C"));
    // Belongs to the label branch, which the reading type "C" switches off. It is filled because
    // the one statement carries the parameters of both branches.
    Q_RegistroAbate.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setInteger(0);
    Q_RegistroAbate.paramByName(QStringLiteral("CRACHA")).setString(cracha);
    Q_RegistroAbate.open();
}

// Finds the carcass by its own key, as read from a label. Company and day still apply, so the
// label of a carcass slaughtered on another day finds nothing.
void ModeloPesagemDIF::abreRegistroAbatePorId(int codigoEmpresa, const QDate &dataAbate, const QString &banda,
                                              qlonglong idRegistro)
{
    Q_RegistroAbate.close();
    Q_RegistroAbate.paramByName(QStringLiteral("BANDA")).setString(banda);
    Q_RegistroAbate.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa);
    Q_RegistroAbate.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
    Q_RegistroAbate.paramByName(QStringLiteral("TIPO_LEITURA")).setString(QStringLiteral("R"));
    Q_RegistroAbate.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setInteger(idRegistro);
    // A filler for the badge branch, which the reading type "R" switches off; its value has no
    // influence on the result.
    Q_RegistroAbate.paramByName(QStringLiteral("CRACHA")).setString(QStringLiteral("0000"));
    Q_RegistroAbate.open();
}

// Loads the DIF list of one slaughter day. For a registration, abreRegistroAbateDIFDaCarcaca()
// reads the rows of a single carcass without the joins.
void ModeloPesagemDIF::abreRegistroAbateDIF(const QDate &dataAbate)
{
    Q_RegistroAbateDIF.close();
    Q_RegistroAbateDIF.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
    Q_RegistroAbateDIF.open();
}

void ModeloPesagemDIF::abreRegistroAbateDIFDaCarcaca(const QVariant &idRegistroAbate)
{
    preparaRegistroAbateDIFDaCarcaca(idRegistroAbate);
    Q_RegistroAbateDIFDaCarcaca.open();
}

// The read has no condition on the day, and rows come in the order of their keys, so the first is
// the one with the lowest ID_REGISTRO_ABATE_DIF.
void ModeloPesagemDIF::preparaRegistroAbateDIFDaCarcaca(const QVariant &idRegistroAbate)
{
    Q_RegistroAbateDIFDaCarcaca.close();
    Q_RegistroAbateDIFDaCarcaca.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
}

// Opens only when preparaGravaPesagem() says a read is needed; otherwise the dataset is already
// open and empty. In both cases it ends up open, which a new weighing row needs in order to be
// added.
void ModeloPesagemDIF::abreGravaPesagem(const QVariant &idCarcacaPesagem)
{
    if (preparaGravaPesagem(idCarcacaPesagem))
        Q_GravaPesagem.open();
}

// Returns true when the caller still has to open the dataset and false when it is ready as it
// stands. The shortcut needs three things at once: a null key, a dataset in browse state and no
// pending updates. A null key on a closed dataset goes on to a real read, which gives no rows but
// does give the fields.
bool ModeloPesagemDIF::preparaGravaPesagem(const QVariant &idCarcacaPesagem)
{
    // No weighing row yet: the statement finds nothing (no key equals a
    // null), so a dataset already open is only emptied.
    if (idCarcacaPesagem.isNull() && Q_GravaPesagem.state() == db::Query::State::Browse
        && !Q_GravaPesagem.updatesPending()) {
        Q_GravaPesagem.discardRows();
        // Tells the caller to skip the open, saving one trip to the database for the first half of
        // a carcass.
        return false;
    }
    Q_GravaPesagem.close();
    db::Param &p = Q_GravaPesagem.paramByName(QStringLiteral("ID_CARCACA_PESAGEM"));
    // A null variant has no type of its own, so the parameter is given one explicitly for the
    // database to compare it with the key.
    if (idCarcacaPesagem.isNull())
        p.setNull(db::ParamType::Integer);
    else
        p.setValue(idCarcacaPesagem);
    return true;
}

// Reads and locks the carcass before a half is registered, so that its flags and weighing dates
// can't change between this check and the write. It therefore belongs inside the transaction that
// writes the half.
void ModeloPesagemDIF::abreSituacaoRegistroAbate(const QVariant &idRegistroAbate)
{
    preparaSituacaoRegistroAbate(idRegistroAbate);
    Q_SituacaoRegistroAbate.open();
}

// Builds the text once and afterwards changes only the key. Opening it has a side effect: each
// read draws a number from the weighing order sequence.
void ModeloPesagemDIF::preparaSituacaoRegistroAbate(const QVariant &idRegistroAbate)
{
    Q_SituacaoRegistroAbate.close();
    // From the second call on, the text is already there and only the parameter changes.
    if (!Q_SituacaoRegistroAbate.sql().isEmpty()) {
        Q_SituacaoRegistroAbate.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
        return;
    }
    // The server's time and the session's user come with it: the registration
    // stamps the half with them and needs no reads of its own for them.
    const db::Dialect &d = Q_SituacaoRegistroAbate.database().dialect();
    // The markers become the dialect's clock, session user and next sequence value, and the lock
    // clause is added after the WHERE. The number drawn is the weighing order by which
    // ultimoPeso() sorts. If one read gives 41 and is abandoned, the next gives 42; the gap does
    // no harm, since only the order counts.
    Q_SituacaoRegistroAbate.setSql(
        s("SELECT ID_REGISTRO_ABATE, CLASSIFICADO, CLASSIFICADO_DIF, CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B,\n"
          "       ID_CARCACA_PESAGEM, DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B,\n"
          "       %1 AS DATA_SERVIDOR, %2 AS USUARIO_SESSAO, %3 AS ORDEM_PESAGEM\n"
          "  FROM VELKO_PEC.REGISTRO_ABATE\n"
          " WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE")
            .arg(d.serverClock(), d.sessionUser(), d.nextValue(QStringLiteral("VELKO_PEC.SQ_ORDEM_PESAGEM")))
        + d.lockRowsClause());
    Q_SituacaoRegistroAbate.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistroAbate);
}

// Reads the whole list of the day for one terminal. After a registration, the rows of a single
// weighing can be read by preparaGridPrincipalCarcaca() and placed by poeGridPrincipalCarcaca()
// instead.
void ModeloPesagemDIF::abreGridPrincipal(const QDate &dataAbate, const QString &nomeTerminal)
{
    Q_GridPrincipal.close();
    Q_GridPrincipal.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
    Q_GridPrincipal.paramByName(QStringLiteral("NOME_TERMINAL")).setString(nomeTerminal);
    Q_GridPrincipal.open();
}

// An empty soMetade reads the rows of both halves, "A" or "B" those of one half. The rows are in
// the dataset that preparaGridPrincipalCarcaca() picks for that case.
void ModeloPesagemDIF::abreGridPrincipalCarcaca(const QDate &dataAbate, const QString &nomeTerminal,
                                                const QVariant &idCarcacaPesagem, const QString &soMetade)
{
    preparaGridPrincipalCarcaca(dataAbate, nomeTerminal, idCarcacaPesagem, soMetade).open();
}

// Returns the dataset it prepared, as the choice depends on soMetade and the caller must open and
// read that same one.
db::Query &ModeloPesagemDIF::preparaGridPrincipalCarcaca(const QDate &dataAbate, const QString &nomeTerminal,
                                                         const QVariant &idCarcacaPesagem, const QString &soMetade)
{
    // Two datasets, so that switching between one half and both doesn't replace the text of the
    // full one. The half dataset swaps only between the texts of A and B.
    db::Query &q = soMetade.isEmpty() ? Q_GridPrincipalCarcaca : Q_GridPrincipalMetade;
    q.close();
    if (!soMetade.isEmpty()) {
        // Made once, as lines: the dataset knows the lines it holds (or held
        // before) by their storage, without comparing a long text.
        static const QStringList metadeA = gridPrincipal(true, QLatin1String("A")).split(u'\n');
        static const QStringList metadeB = gridPrincipal(true, QLatin1String("B")).split(u'\n');
        // Whatever isn't "B" takes half A, as in escolheBandaGravada(). The parameters are set
        // afterwards, because they belong to the text in place.
        q.setSql(soMetade == QLatin1String("B") ? metadeB : metadeA);
    }
    q.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
    q.paramByName(QStringLiteral("NOME_TERMINAL")).setString(nomeTerminal);
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(idCarcacaPesagem);
    return q;
}

// Brings the day's list up to date from rows already read, without a new read of the day. The key
// is the weighing row's, which can stand for two list rows, one for each half.
void ModeloPesagemDIF::poeGridPrincipalCarcaca(const QVariant &idCarcacaPesagem, const db::Query &lidas)
{
    // The list's own order: newest weighing first.
    Q_GridPrincipal.renewRows(QStringLiteral("ID_CARCACA_PESAGEM"), idCarcacaPesagem, lidas,
                              QStringLiteral("DATA_PESAGEM"), true);
}

// The last weighing is the first row. It returns no rows when the terminal has weighed nothing
// that day, so check for the end before reading fields.
void ModeloPesagemDIF::abreUltimoPeso(const QDate &dataAbate, const QString &nomeTerminal)
{
    Q_UltimoPeso.close();
    Q_UltimoPeso.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
    Q_UltimoPeso.paramByName(QStringLiteral("NOME_TERMINAL")).setString(nomeTerminal);
    Q_UltimoPeso.open();
}

// Shows the occurrences of one half. There is no close here, for the reason given in
// preparaOcorrenciaGrid().
void ModeloPesagemDIF::abreOcorrenciaGrid(const QVariant &idRegistroAbate, const QString &banda)
{
    preparaOcorrenciaGrid(idRegistroAbate, banda);
    Q_OcorrenciaGrid.open();
}

// Sets the parameters and, unlike the other prepara methods, doesn't close the dataset. The key
// travels as a double, which is exact for whole numbers up to 9007199254740992; a null key becomes
// 0.
void ModeloPesagemDIF::preparaOcorrenciaGrid(const QVariant &idRegistroAbate, const QString &banda)
{
    // The rows held stay until the read replaces them: changes to them may
    // still be on their way to the database.
    Q_OcorrenciaGrid.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setFloat(idRegistroAbate.toDouble());
    Q_OcorrenciaGrid.paramByName(QStringLiteral("BANDA")).setString(banda);
}

void ModeloPesagemDIF::abreTransacao() { Q_Transacao.close(); Q_Transacao.open(); }

void ModeloPesagemDIF::abreTestaMetodo()
{
    // Read once and then kept: while the dataset is open, later calls cost nothing and don't see a
    // change in the table. The lists opened by the other abre methods are read again each time.
    if (!Q_TestaMetodo.isActive())
        Q_TestaMetodo.open();
}

// Counts the halves in the day's list and adds up their weights. Two halves of 120.5 and 118 give
// 2 halves and 238.5 in total, even when they are from one carcass. With the list closed, the
// totals are returned as they were constructed.
ModeloPesagemDIF::TotaisDia ModeloPesagemDIF::totaisDoDia()
{
    TotaisDia t;
    if (!Q_GridPrincipal.isActive())
        return t;
    // Read from the list itself, which is kept current: no statement of its own.
    const int atual = Q_GridPrincipal.recNo();
    // Walks the very dataset the station shows, so the current row moves with it; that is why the
    // position is saved first.
    for (Q_GridPrincipal.first(); !Q_GridPrincipal.eof(); Q_GridPrincipal.next()) {
        ++t.metades;
        // "Peso" is the weight of the row's own half. The column "Total" holds both halves, and
        // adding it up would count a carcass weighed twice double.
        t.quilos += Q_GridPrincipal.fieldByName(QStringLiteral("Peso")).asFloat();
    }
    // Puts the list back on the row it was on. A negative number means there was no such row, and
    // then nothing is restored.
    if (atual >= 0)
        Q_GridPrincipal.setRecNo(atual);
    return t;
}

} // namespace station
