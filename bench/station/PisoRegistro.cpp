/*
 * Carries out one weighing with little more than the database's own work, as a measure for a
 * fuller implementation. The constructor opens the connection and prepares every text once; after
 * that registra only queues values under a Comando and calls troca twice. The first exchange opens
 * the transaction and reads; its rows are checked and turned into the keys, ordinal and class that
 * the second exchange writes and commits. Results are found by enum position, so the enum and the
 * order of the queue must change together.
 */
#include "PisoRegistro.h"

#include <algorithm>
#include <stdexcept>

namespace bench_support {

namespace {

// What the registration writes that the floor does not look up: the
// destination, reason, carcass type, quality and storage address the station
// has chosen, the tare and the default discount.
constexpr qint64 kDestino = 1;
constexpr qint64 kMotivo = 1;
constexpr qint64 kTipificacaoCarcaca = 1;
constexpr qint64 kQualidade = 3;
constexpr qint64 kEndereco = 101;
constexpr double kTara = 1.5;
constexpr double kDesconto = 2.5;

// Reads the first row only. A missing row and a null both end in an exception naming what was
// sought, so callers can convert the text without a test. The column must be one the statement
// selects, as the index is not checked.
QByteArray valor(const LinhasBrutas &linhas, int coluna, const char *o_que)
{
    if (linhas.empty() || !linhas.front()[size_t(coluna)])
        throw std::runtime_error(std::string("floor: no ") + o_que);
    return *linhas.front()[size_t(coluna)];
}

} // namespace

PisoRegistro::PisoRegistro(const suite::Target &alvo, const QString &terminal, int codigoEmpresa)
    : m_conexao(ConexaoBruta::abre(alvo)), m_terminal(terminal.toUtf8()), m_empresa(codigoEmpresa)
{
    prepara(*m_conexao);
}

void PisoRegistro::prepara(ConexaoBruta &c)
{
    // Writes a table's name the way the engine wants it, so that one text serves every engine.
    const auto t = [&c](const char *tabela) { return c.tabela(tabela); };
    c.prepara(Inicio, c.inicio(), 0);
    // registra reads these columns by number: 0 to 4 are the carcass's state, 5 the clock, 6 the
    // user, 7 the weighing order. A new column belongs at the end, or those numbers shift.
    c.prepara(CarcacaTravada,
              "SELECT ID_CARCACA_PESAGEM, CLASSIFICADO_DIF, DATA_PESAGEM_BANDA_A, CLASSIFICADO_DIF_BANDA_B, "
              "DATA_PESAGEM_BANDA_B, " + c.relogio() + ", " + c.usuario() + ", "
                  + c.proximoValor("VELKO_PEC.SQ_ORDEM_PESAGEM") + " FROM " + t("VELKO_PEC.REGISTRO_ABATE")
                  + " WHERE ID_REGISTRO_ABATE = $1" + c.travaLinhas(),
              1);
    // Locked before OrdinalDoLote counts, so that two registrations in one lot cannot work out the
    // same ordinal: the second waits for the first to commit.
    c.prepara(LoteTravado,
              "SELECT ID_LOTE_ABATE FROM " + t("VELKO_PEC.LOTE_ABATE") + " WHERE ID_LOTE_ABATE = $1" + c.travaLinhas(),
              1);
    // One pass over the lot's carcasses: the halves weighed, and the highest
    // ordinal of each half among them.
    c.prepara(OrdinalDoLote,
              "SELECT COUNT(R.DATA_PESAGEM_BANDA_A) + COUNT(R.DATA_PESAGEM_BANDA_B),"
              " MAX(CASE WHEN R.DATA_PESAGEM_BANDA_A IS NOT NULL THEN CP.CARCACA1 END),"
              " MAX(CASE WHEN R.DATA_PESAGEM_BANDA_B IS NOT NULL THEN CP.CARCACA2 END) FROM "
                  + t("VELKO_PEC.REGISTRO_ABATE") + " R LEFT JOIN " + t("VELKO_PEC.CARCACA_PESAGEM")
                  + " CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM WHERE R.ID_LOTE_ABATE = $1",
              1);
    c.prepara(LinhaDIF,
              "SELECT ID_REGISTRO_ABATE_DIF FROM " + t("VELKO_PEC.REGISTRO_ABATE_DIF") + " WHERE ID_REGISTRO_ABATE = $1",
              1);
    // BETWEEN takes in both limits of a class. registra uses the first row and throws when no
    // active class covers the weight for this species and company.
    c.prepara(ClassePeso,
              "SELECT ID_CLASSIFICACAO_PESAGEM FROM " + t("VELKO_PEC.CLASSIFICACAO_PESAGEM")
                  + " WHERE $1 BETWEEN PESO_INICIAL AND PESO_FINAL AND ATIVO = 1 AND ID_ESPECIE_GADO = $2"
                    " AND CODIGO_EMPRESA = $3",
              3);
    // Keys are drawn ahead of the inserts, so that the second exchange can name them in several
    // statements without waiting for an answer in between.
    c.prepara(ChaveDIF, "SELECT " + c.proximoValor("VELKO_PEC.SQ_REGISTRO_ABATE_DIF"), 0);
    c.prepara(ChavePesagem, "SELECT " + c.proximoValor("VELKO_PEC.SQ_CARCACA_PESAGEM"), 0);

    c.prepara(InsereDIF,
              "INSERT INTO " + t("VELKO_PEC.REGISTRO_ABATE_DIF")
                  + " (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO, ID_MOTIVO_ENTRADA_DIF, MUTILACAO,"
                    " CONTUSAO, PESO_BANDA1_SAIDA) VALUES ($1, $2, $3, $4, 0, 0, $5)",
              5);
    // Only half A is filled in: the second half's ordinal and weight are written as 0. The 15
    // values bound in registra must keep the order of the marks, not that of the columns, since
    // some columns take literals.
    c.prepara(InserePesagem,
              "INSERT INTO " + t("VELKO_PEC.CARCACA_PESAGEM")
                  + " (ID_CARCACA_PESAGEM, CARCACA1, PESO1, CARCACA2, PESO2, SEQUENCIA1, SEQUENCIA2,"
                    " ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_CARCACA,"
                    " ID_LOTE_ABATE, ID_ESPECIE_GADO, ID_IDADE, IMPRESSO, ID_ENDERECO_ALMOXARIFADO, TARA,"
                    " NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO, LOCAL_PESAGEM_DIF, ORDEM_PESAGEM1)"
                    " VALUES ($1, $2, $3, 0, 0, 0, 0, $4, $5, $6, $7, $8, $9, $10, 0, $11, $12, $13, $14, 'D', $15)",
              15);
    // $4 is used twice, so the classification and the weighing of half A carry the same time;
    // eight values therefore fill nine places.
    c.prepara(GravaCarcaca,
              "UPDATE " + t("VELKO_PEC.REGISTRO_ABATE")
                  + " SET ID_TIPIFICACAO_CARCACA = $1, ULTIMO_PONTO_ATUALIZADO = 'DIF', ULTIMA_BANDA_CLASSIFICADA = 'A',"
                    " ID_CARCACA_PESAGEM = $2, CLASSIFICADO = 1, CLASSIFICADO_DIF = 1, USUARIO_CLASSIFICACAO = $3,"
                    " DATA_CLASSIFICACAO = $4, ID_TIPIFICACAO = $5, ID_QUALIDADE = $6, DATA_PESAGEM_BANDA_A = $4,"
                    " ID_ENDERECO_ALMOXARIFADO = $7 WHERE ID_REGISTRO_ABATE = $8",
              8);
    c.prepara(Confirma, "COMMIT", 0);
    c.prepara(Ocorrencias,
              "SELECT OC.ID_REGISTRO_ABATE_OCORRENCIA, OC.BANDA, OQ.CODIGO, TOQ.DESCRICAO FROM "
                  + t("VELKO_PEC.REGISTRO_ABATE_OCORRENCIA") + " OC JOIN " + t("VELKO_PEC.OCORRENCIA_QUALIDADE")
                  + " OQ ON OQ.ID_OCORRENCIA_QUALIDADE = OC.ID_OCORRENCIA_QUALIDADE JOIN "
                  + t("VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE")
                  + " TOQ ON TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE"
                    " WHERE OC.ID_REGISTRO_ABATE = $1 AND OC.BANDA = $2",
              2);
    // What the list shows of a half, and its key and time for its place.
    c.prepara(LinhaLista,
              "SELECT C.ID_CARCACA_PESAGEM, R.DATA_PESAGEM_BANDA_A, L.NUMERO_LOTE, R.SEQUENCIA_ABATE, C.PESO1,"
              " EG.DESCRICAO, T.DESCRICAO, MD.DESCRICAO_MOTIVO_ENTRADA_DIF,"
              " (SELECT COUNT(*) FROM " + t("VELKO_PEC.REGISTRO_ABATE_OCORRENCIA")
                  + " RO WHERE RO.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND RO.BANDA = 'A')"
                    " FROM " + t("VELKO_PEC.CARCACA_PESAGEM") + " C"
                  + " JOIN " + t("VELKO_PEC.REGISTRO_ABATE") + " R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM"
                  + " JOIN " + t("VELKO_PEC.LOTE_ABATE") + " L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE"
                  + " JOIN " + t("VELKO_PEC.ESPECIE_GADO") + " EG ON EG.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO"
                  + " LEFT JOIN " + t("VELKO_PEC.TIPIFICACAO_GADO") + " T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO"
                  + " JOIN " + t("VELKO_PEC.REGISTRO_ABATE_DIF") + " RD ON RD.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE"
                  + " JOIN " + t("VELKO_PEC.MOTIVO_ENTRADA_DIF")
                  + " MD ON MD.ID_MOTIVO_ENTRADA_DIF = RD.ID_MOTIVO_ENTRADA_DIF"
                    " WHERE C.ID_CARCACA_PESAGEM = $1",
              1);
}

void PisoRegistro::registra(const CarcacaPiso &carcaca, double peso)
{
    ConexaoBruta &c = *m_conexao;
    const std::monostate nulo;
    // Queued in the enum's order starting from its first entry, so lidas can be indexed by Comando
    // directly. BEGIN returns no rows but still takes up position 0.
    c.poe(Inicio, {});
    c.poe(CarcacaTravada, {carcaca.idRegistro});
    c.poe(LoteTravado, {carcaca.idLote});
    c.poe(OrdinalDoLote, {carcaca.idLote});
    c.poe(LinhaDIF, {carcaca.idRegistro});
    c.poe(ClassePeso, {peso, carcaca.idEspecie, qint64(m_empresa)});
    c.poe(ChaveDIF, {});
    c.poe(ChavePesagem, {});
    const std::vector<LinhasBrutas> lidas = c.troca();

    // What the station checks and takes from the first exchange.
    const LinhasBrutas &carc = lidas[CarcacaTravada];
    if (carc.empty())
        throw std::runtime_error("floor: carcass not found");
    // Column 0 holds a key once the carcass has a weighing row. Values arrive as text, hence the
    // comparison with "1"; a null flag counts as not classified.
    if (carc.front()[0] || (carc.front()[1] && *carc.front()[1] == "1"))
        throw std::runtime_error("floor: carcass already weighed");
    if (!lidas[LinhaDIF].empty())
        throw std::runtime_error("floor: carcass already has a DIF row");
    // The clock and the user stay text and are bound back just as they were read; the order and
    // the keys become numbers.
    const QByteArray agora = valor(carc, 5, "server time");
    const QByteArray usuario = valor(carc, 6, "session user");
    const qint64 ordemPesagem = valor(carc, 7, "weighing order").toLongLong();
    if (lidas[LoteTravado].empty())
        throw std::runtime_error("floor: lot not found");
    const LinhasBrutas &lote = lidas[OrdinalDoLote];
    qint64 ordinal = valor(lote, 0, "lot count").toLongLong();
    for (int coluna : {1, 2})
        if (lote.front()[size_t(coluna)])
            ordinal = std::max(ordinal, qint64(lote.front()[size_t(coluna)]->toDouble()));
    const qint64 ordem = ordinal + 1;
    const qint64 classe = valor(lidas[ClassePeso], 0, "weight class").toLongLong();
    const qint64 idDif = valor(lidas[ChaveDIF], 0, "DIF key").toLongLong();
    const qint64 idPesagem = valor(lidas[ChavePesagem], 0, "weighing key").toLongLong();

    c.poe(InsereDIF, {idDif, carcaca.idRegistro, kDestino, kMotivo, peso});
    // Goes in before GravaCarcaca writes its key into the carcass's row. An age that is not known
    // is bound as null.
    c.poe(InserePesagem,
          {idPesagem, ordem, peso, classe, kQualidade, kDestino, kTipificacaoCarcaca, carcaca.idLote, carcaca.idEspecie,
           carcaca.idIdade ? ValorBruto(*carcaca.idIdade) : ValorBruto(nulo), kEndereco, kTara, m_terminal,
           kDesconto, ordemPesagem});
    c.poe(GravaCarcaca, {kTipificacaoCarcaca, idPesagem, usuario, agora, kDestino, kQualidade, kEndereco,
                         carcaca.idRegistro});
    // The two reads queued after this run outside the transaction and see the weighing as
    // committed.
    c.poe(Confirma, {});
    c.poe(Ocorrencias, {qint64(0), QByteArray("A")});
    c.poe(LinhaLista, {idPesagem});
    const std::vector<LinhasBrutas> depois = c.troca();
    // The second exchange starts at InsereDIF, so its results are counted from there: LinhaLista
    // is 13 and InsereDIF 8, which gives index 5, the last of six. The commit has already
    // happened, so this exception does not undo the weighing.
    if (depois[LinhaLista - InsereDIF].empty())
        throw std::runtime_error("floor: the list's row was not found");
}

} // namespace bench_support
