// Box-label checks on both engines, run by the label generator: each case
// changes one thing of a label that passes every check, and names the
// messages the operator sees and whether the box became stock.
#include "CaixaDb.h"
#include "TelaGravada.h"

#include "labels/caixa/ConsultasValidacao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/caixa/TRastreioOrigem.h"
#include "shell/U_Global_Library.h"

#include <QTest>

using namespace labels;
using testing_support::CaixaDb;
using testing_support::TelaGravada;
using testing_support::executa;

namespace {

// Runs box labels through the generator against a freshly seeded database and compares the
// recorded messages, the number of input lots and the state of the order item with the expected
// row. Other tests call the queries behind those checks directly: pieces left, return balance and
// traced reception. Each test creates its CaixaDb before it seeds through executa(), and cleanup()
// waits for running jobs before it drops the database and the recorded screen. The seed helpers
// choose quantities so that a row counted by mistake changes the result.
QString dia(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Builds the line TelaGravada is expected to record, so mensagem(35, "Informe o Lote!") gives
// "mensagem 35 1: Informe o Lote!". The text goes in last, so a percent sign in it is not taken
// for a place marker.
QString mensagem(int tamanho, const QString &texto)
{
    return QStringLiteral("mensagem %1 1: %2").arg(tamanho).arg(texto);
}

// A null that still has the string type, for binding NULL to a column.
QVariant nulo()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// Production order 60 gets production order 70 on line 5, where 10 kg of
// return pieces were boned and 4 kg already returned.
void semeiaRetorno()
{
    // The return piece: its type RET is what the parameter below links to product 100.
    executa(QStringLiteral("INSERT INTO VELKO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, TIPO_PECA, ID_GRUPO) VALUES (101, 'P101', 'RET', 2)"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PARAMETROS (ID_PARAMETROS, CODIGO_EMPRESA) VALUES (1, 1)"));
    // Says which pieces count as returns of product 100: those of type RET.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PARAMETROS_PRODUTO_RETORNO (ID_PARAMETROS_PRODUTO_RETORNO, ID_PARAMETROS, "
                           "SEQUENCIAL_PRODUTO, TIPO_PECA_RETORNO) VALUES (1, 1, 100, 'RET')"));
    // Two orders under the same production table 60, so a balance can be worked out for each of
    // them.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, ID_LINHA_PRODUCAO) VALUES (70, 60, 5)"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, ID_LINHA_PRODUCAO) VALUES (71, 60, 5)"));
    // 6.5 and the next 3.5 make the 10 kg boned in order 70.
    executa(QStringLiteral("INSERT INTO VELKO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
                           "VALUES (1, 70, 101, 6.5)"));
    executa(QStringLiteral("INSERT INTO VELKO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
                           "VALUES (2, 70, 101, 3.5)"));
    // Not a return piece: does not count.
    executa(QStringLiteral("INSERT INTO VELKO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
                           "VALUES (3, 70, 100, 50)"));
    // Leaves order 70 with 10 - 4 = 6 kg.
    executa(QStringLiteral("INSERT INTO VELKO_PEC.ENTRADA_DESOSSA_RETORNO (ID_ENTRADA_DESOSSA_RETORNO, ID_ORDEM_PRODUCAO, PESO) "
                           "VALUES (1, 70, 4)"));
    // Order 71 has 2 kg and no returns. The balance is the larger of the two orders, 6, and not
    // their sum, 8.
    executa(QStringLiteral("INSERT INTO VELKO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
                           "VALUES (4, 71, 101, 2)"));
}

// Traced reception item 41 of reception 40 (product 100): `recebido` kg received.
void semeiaRecepcao(double recebido, double produzido)
{
    // The fixed date appears in the message of the short reception as 01/12/2026.
    executa(QStringLiteral("INSERT INTO VELKO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, DATA_RECEPCAO) VALUES (40, 1, :D)"),
            {QDate(2026, 12, 1)});
    executa(QStringLiteral("INSERT INTO VELKO_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
                           "SEQUENCIAL_PRODUTO) VALUES (41, 40, 100)"));
    // The link to a reception item makes this lot count as received.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, PESO, ID_RASTREIO_ORIGEM, "
                           "ID_ITEM_RECEPCAO_PRODUTO) VALUES (9001, 100, :P, 41, 1)"),
            {recebido});
    // The link to order 60 makes this lot count as produced.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, PESO, ID_RASTREIO_ORIGEM, "
                           "ID_TABELA_PCP) VALUES (9002, 100, :P, 41, 60)"),
            {produzido});
    // A return of goods and a lot of no order do not count as produced.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, PESO, ID_RASTREIO_ORIGEM, "
                           "ID_TABELA_PCP, ID_ITEM_LOTE_DEVOLUCAO) VALUES (9003, 100, 100, 41, 60, 5)"));
    // With 100 kg in each of these two lots, counting either by mistake would push the balance far
    // below zero.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, PESO, ID_RASTREIO_ORIGEM) "
                           "VALUES (9004, 100, 100, 41)"));
}

void loteDaOrdem(double peso)
{
    // An earlier lot of item 61, which uses up part of the planned weight before the label is
    // checked.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, ID_TABELA_PCP, "
                           "ID_ITEM_TABELA_PCP) VALUES (9100, 100, :P, 1, 60, 61)"),
            {peso});
}

} // namespace

// validacao() drives the whole generator; the other tests call the query functions without
// printing a label.
class TestValidacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void validacao_data();
    void validacao();
    void pecasRestantes_data();
    void pecasRestantes();
    void saldoDeRetorno_data() { testing_support::engineTable(); }
    void saldoDeRetorno();
    void rastreioOrigem_data() { testing_support::engineTable(); }
    void rastreioOrigem();

private:
    // Created anew for each row, since the cases update and delete seeded data.
    std::unique_ptr<CaixaDb> m_db;
    // Handed to the jobs by pointer, so it must not be replaced while one is running.
    TelaGravada m_tela;
};

void TestValidacao::initTestCase()
{
    // Fixes the decimal point, so that weights in the messages read 20.00 and not 20,00 on a
    // machine with another locale.
    QLocale::setDefault(QLocale::c());
}

void TestValidacao::cleanup()
{
    // Runs after each row, a failed one included. A job still running uses the database and the
    // screen, so both are let go only when none is left.
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
    m_db.reset();
    // Clears the recorded events, which would otherwise show up in the next row's comparison.
    m_tela = TelaGravada();
}

void TestValidacao::validacao_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("mensagens");
    QTest::addColumn<bool>("estoque");   // the box became an input lot
    QTest::addColumn<QString>("situacao");  // of order item 61 afterwards

    // Expected dates come from the local clock, while validacao() dates the label by
    // RetornaDataHoraServidor(); the two must agree on the day.
    const QDate hoje = QDate::currentDate();
    const QString fabrica = QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! "
                                           "Linha código => 5");
    // The two places are filled in by the rows: the pieces asked for, then the pieces left.
    const QString pecas = QStringLiteral("Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada (%1) ultrapassou a "
                                         "quantidade restante possível(%2) em Relação a Matéria Prima que Entrou na Produção!");
    // The place takes the missing weight with three decimals, such as 2.000 when 8 kg are returned
    // against a balance of 6.
    const QString semSaldo = QStringLiteral("Atenção! Não há saldo para realizar o Retorno de Estoque. Para esta operação é necessário "
                                            "que exista ao menos %1Kg lançados na Entrada da Produção !");
    // The name is more than a title: validacao() picks the change to the label by comparing it, in
    // places by its beginning or by a word in it. Renaming a case means changing that branch too.
    struct Caso {
        const char *nome;
        QStringList mensagens;
        bool estoque;
        const char *situacao;
    };
    // Each row has either messages or new stock, not both: an empty list goes with true. The item
    // state is checked apart from that, because a label beyond the plan of a generic order closes
    // the item whether it is printed or refused.
    const QList<Caso> casos{
        {"valid", {}, true, "A"},
        {"origin T without factory code", {mensagem(20, fabrica)}, false, "A"},
        {"origin T with factory code", {}, true, "A"},
        {"operation RE skips the order checks, not the dates",
         {mensagem(20, QStringLiteral("Data de Validade(%1) inválida!!").arg(dia(hoje.addDays(-1))))}, false, "A"},
        {"operation RP skips the order checks", {}, true, "A"},
        {"no production order", {mensagem(24, QStringLiteral("Ordem de Produção não informada!\rÉ necessário Informar!"))}, false, "A"},
        {"no lot", {mensagem(35, QStringLiteral("Informe o Lote!"))}, false, "A"},
        {"no product", {mensagem(35, QStringLiteral("Informe o Produto!"))}, false, "A"},
        {"no pieces", {mensagem(35, QStringLiteral("Informe a Quantidade de Peças!"))}, false, "A"},
        // The first check that fails is the only one the operator sees.
        {"no lot and no pieces", {mensagem(35, QStringLiteral("Informe o Lote!"))}, false, "A"},
        {"no pieces and expired", {mensagem(35, QStringLiteral("Informe a Quantidade de Peças!"))}, false, "A"},
        {"negative tare", {mensagem(30, QStringLiteral("Tara inválida, não pode ser negativa!"))}, false, "A"},
        {"zero weight", {mensagem(30, QStringLiteral("Peso inválido!\rPeso 0(zerado)!"))}, false, "A"},
        {"below the minimum",
         {mensagem(20, QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!\r( Mínimo: 5 )"))}, false, "A"},
        {"12 pieces, maximum 10",
         {mensagem(20, QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 10 )"))}, false, "A"},
        {"item paused", {mensagem(35, QStringLiteral("Item em Pausa!"))}, false, "P"},
        {"item concluded, quantities right", {mensagem(35, QStringLiteral("Item já concluído!"))}, false, "C"},
        {"manual production",
         {mensagem(18, QStringLiteral("Operação não permitida! Já existe lançamento de produção manual para este produto P100 e OP 60 !"))},
         false, "A"},
        {"language missing", {mensagem(20, QStringLiteral("Idioma não cadastrado para o produto selecionado!"))}, false, "A"},
        {"weight out of range", {mensagem(23, QStringLiteral("Peso inválido!\rDeve estar entre 10.000 Kg e 20.000 Kg"))}, false, "A"},
        {"production date two days ahead", {}, true, "A"},
        {"production date three days ahead",
         {mensagem(20, QStringLiteral("Data de Produção(%1) inválida!!\rA maior data possível setada nos parâmetros de Materiais "
                                      "(parâmetro \"Dias Futuro Estoque\") é %2.\rAltere o parâmetro ou modifique a data de produção "
                                      "na Ordem de Produção.")
                           .arg(dia(hoje.addDays(3)), dia(hoje.addDays(2))))},
         false, "A"},
        {"expired", {mensagem(20, QStringLiteral("Data de Validade(%1) inválida!!").arg(dia(hoje.addDays(-1))))}, false, "A"},
        {"expiry today without a time", {mensagem(20, QStringLiteral("Data de Validade(%1) inválida!!").arg(dia(hoje)))}, false, "A"},
        {"order paused by production control",
         {mensagem(25, QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!"))}, false, "A"},
        {"no yield parameter",
         {mensagem(25, QStringLiteral("Rendimento ativado!!!\rProduto P100 não possui \"parâmetro de rendimento\" cadastrado.\r"
                                      "Processo abortado!"))},
         false, "A"},
        {"traced reception short",
         {mensagem(18, QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 20.00 Kg, Quantidade Produzida "
                                      "7.50 Kg. Ordem de Recebimento 40 de 01/12/2026 ID. Rastreio: 41"))},
         false, "A"},
        {"traced reception enough", {}, true, "A"},
        {"traced pieces exceeded", {mensagem(18, pecas.arg(10).arg(0))}, false, "A"},
        {"traced pieces, return label counts labels", {mensagem(18, pecas.arg(3).arg(2)), mensagem(25, semSaldo.arg(QStringLiteral("1.000")))},
         false, "A"},
        {"traced pieces enough", {}, true, "A"},
        {"generic order: beyond the plan closes the item and prints", {}, true, "C"},
        {"generic order: within the plan", {}, true, "A"},
        {"generic order: return label beyond the plan",
         {mensagem(35, QStringLiteral("Peso do retorno Matéria-Prima, ultrapassou o item programado na OP!"))}, false, "C"},
        {"return without balance", {mensagem(25, semSaldo.arg(QStringLiteral("2.000")))}, false, "A"},
        {"return balance also after another failure", {mensagem(35, QStringLiteral("Informe o Lote!")), mensagem(25, semSaldo.arg(QStringLiteral("2.000")))}, false, "A"},
        {"return with balance", {}, true, "A"},
    };
    // Each case becomes one row per engine, with the engine's name in front so that a failure
    // tells which database it came from.
    for (db::Engine e : testing_support::engines()) {
        const QByteArray engine = testing_support::engineName(e).toUtf8();
        for (const Caso &c : casos)
            QTest::addRow("%s %s", engine.constData(), c.nome)
                << int(e) << QString::fromLatin1(c.nome) << c.mensagens << c.estoque << QString::fromLatin1(c.situacao);
    }
}

void TestValidacao::validacao()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, caso);
    QFETCH(QStringList, mensagens);
    QFETCH(bool, estoque);
    QFETCH(QString, situacao);
    // Must come before the executa() calls, which fill this database.
    m_db = std::make_unique<CaixaDb>(dbEngine);
    executa(QStringLiteral("UPDATE VELKO_VEN.PRODUTO SET CODIGO_ALMOXARIFADO = 10 WHERE SEQUENCIAL_PRODUTO = 100"));
    // Product 100 has a description in language 1 only; "language missing" asks for language 2.
    executa(QStringLiteral("INSERT INTO VELKO_VEN.PRODUTO_PCP (SEQUENCIAL_PRODUTO, ID_IDIOMA, DESCRICAO) VALUES (100, 1, 'Picanha')"));
    // Allows production dates up to two days ahead, the limit the two date cases lie on either
    // side of.
    executa(QStringLiteral("INSERT INTO VELKO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, DIAS_FUTUROS_ESTOQUE) VALUES (1, 2)"));
    // The yield check needs this row; "no yield parameter" deletes it.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL) VALUES (1, 20)"));

    const QDateTime agora = RetornaDataHoraServidor();
    // The starting point is a label that passes with the checks below switched on, so a message
    // can be put down to the change its case makes.
    TEtiqueta e = m_db->etiquetaValida();
    // Makes an accepted box an input lot, which is what the stock comparison at the end counts.
    e.geraLoteEntrada = true;
    e.validaTara = true;
    e.validaPeso = true;
    e.validaQtdMinima = true;
    // The limits surround the valid label: 10 pieces between 5 and 20, and 15 kg between 10 and
    // 20.
    e.qtdPcMinima = 5;
    e.validaQtdMaxima = true;
    e.qtdPcMaxima = 20;
    e.validaPesoMinimoMaximo = true;
    e.pesoMinimo = 10;
    e.pesoMaximo = 20;
    e.validaIdiomaProduto = true;
    e.idIdioma = 1;
    e.validarDataValidade = true;
    e.utilizaRendimento = true;
    e.producao = 1;

    // Turns the label into a return of raw material with the given weight; it changes e itself, so
    // it can be combined with other changes in a branch.
    auto retorno = [&e](double peso) {
        e.etiquetaRetornoMateriaPrima = true;
        e.pesoRetornoMateriaPrima = peso;
        e.qtdeEtiquetaRetorno = 1;
    };
    if (caso == QLatin1String("origin T without factory code")) {
        e.origemProcessoLinha = QStringLiteral("T");
        e.imprimeCodigoFabricaCodBar = true;
        e.idTabelaPcp = QVariant();  // the order checks are not made
        // Without an order and without pieces the label would fail those checks if they ran, yet
        // the row expects just the factory code message.
        e.qtdPC = 0;
    } else if (caso == QLatin1String("origin T with factory code")) {
        e.origemProcessoLinha = QStringLiteral("T");
        e.imprimeCodigoFabricaCodBar = true;
        e.codigoFabricaCodBar = QStringLiteral("7");
        // Lot 45 is refused in "no lot"; here the label must pass with it, which shows that origin
        // T skips the lot check.
        e.numeroLote = 45;
    } else if (caso.startsWith(QLatin1String("operation RE"))) {
        e.operacaoProcessoTela = QStringLiteral("RE");
        e.numeroLote = 45;
        // The lot is ignored for RE, but the expiry date of yesterday must still be caught.
        e.dataValidade = agora.addDays(-1);
    } else if (caso.startsWith(QLatin1String("operation RP"))) {
        e.operacaoProcessoTela = QStringLiteral("RP");
        e.numeroLote = 45;
        // Neither the lot nor the zero pieces may stop an RP label, which still becomes stock.
        e.qtdPC = 0;
    } else if (caso == QLatin1String("no production order")) {
        e.idTabelaPcp = 62.0;
    } else if (caso == QLatin1String("no lot")) {
        // This number must be answered with "Informe o Lote!", as if no lot were given. Other
        // cases reuse it to fail the lot check or to show that it is skipped.
        e.numeroLote = 45;
    } else if (caso == QLatin1String("no product")) {
        // Spaces alone must count as an empty code.
        e.codigoProduto = QStringLiteral("  ");
    } else if (caso == QLatin1String("no pieces")) {
        // Zero is also below the minimum of 5, so the expected message shows that the missing
        // quantity is tested first.
        e.qtdPC = 0;
    } else if (caso == QLatin1String("no lot and no pieces")) {
        // Two faults at once: the lot is checked before the pieces, so only the lot message is
        // expected.
        e.numeroLote = 45;
        e.qtdPC = 0;
    } else if (caso == QLatin1String("no pieces and expired")) {
        // The piece check comes before the date check, so the expired date stays unreported.
        e.qtdPC = 0;
        e.dataValidade = agora.addDays(-1);
    } else if (caso == QLatin1String("negative tare")) {
        e.tara = -0.1;
    } else if (caso == QLatin1String("zero weight")) {
        // Zero is also under the 10 kg minimum, but must get its own message rather than the one
        // about the range.
        e.pesoLiquido = 0;
    } else if (caso == QLatin1String("below the minimum")) {
        // One piece short of the minimum.
        e.qtdPC = 4;
    } else if (caso == QLatin1String("12 pieces, maximum 10")) {
        e.qtdPC = 12;
        // Twelve pieces fit the usual limit of 20, so the limit is lowered as well.
        e.qtdPcMaxima = 10;
    } else if (caso == QLatin1String("item paused")) {
        // Changes the item's own state, which must still be P afterwards.
        executa(QStringLiteral("UPDATE VELKO_PCP.ITEM_TABELA_PCP SET SITUACAO = 'P'"));
    } else if (caso.startsWith(QLatin1String("item concluded"))) {
        executa(QStringLiteral("UPDATE VELKO_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C'"));
    } else if (caso == QLatin1String("manual production")) {
        // The item then shows 3 produced, which must be taken as a manual entry and stop the
        // label.
        executa(QStringLiteral("UPDATE VELKO_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIDA = 3"));
    } else if (caso == QLatin1String("language missing")) {
        e.idIdioma = 2;
    } else if (caso == QLatin1String("weight out of range")) {
        // One gram over the limit of 20 kg, so rounding to two decimals before the comparison
        // would let it pass.
        e.pesoLiquido = 20.001;
    } else if (caso == QLatin1String("production date two days ahead")) {
        // The last minute of the second day is still allowed, so the limit goes by date and not by
        // 48 hours from now.
        e.dataProducao = QDateTime(agora.date().addDays(2), QTime(23, 59));
    } else if (caso == QLatin1String("production date three days ahead")) {
        // Only two minutes later than the case above, but on the third day, and therefore refused.
        e.dataProducao = QDateTime(agora.date().addDays(3), QTime(0, 1));
    } else if (caso == QLatin1String("expired")) {
        e.dataValidade = agora.addDays(-1);
    } else if (caso == QLatin1String("expiry today without a time")) {
        // Midnight at the start of today has already passed, so the label is expired even though
        // its date is today.
        e.dataValidade = QDateTime(agora.date(), QTime(0, 0));
    } else if (caso == QLatin1String("order paused by production control")) {
        // Pauses the order through its history, while the item stays at A. That makes it a
        // different check from "item paused", with a message of its own.
        executa(QStringLiteral("INSERT INTO VELKO_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, "
                               "DATA_HORA, EVENTO) VALUES (2, 60, :D, 'P')"),
                {agora});
    } else if (caso == QLatin1String("no yield parameter")) {
        executa(QStringLiteral("DELETE FROM VELKO_PCP.FAMILIA_MATERIA_PRIMA"));
    } else if (caso == QLatin1String("traced reception short")) {
        semeiaRecepcao(20, 7.5);  // 12.5 left for a label of 15
        e.idRastreioOrigem = 41;
    } else if (caso == QLatin1String("traced reception enough")) {
        // 22.5 - 7.5 leaves exactly the 15 kg of the label: a balance equal to the weight is
        // enough.
        semeiaRecepcao(22.5, 7.5);
        e.idRastreioOrigem = 41;
    } else if (caso == QLatin1String("traced pieces exceeded")) {
        // Nothing has been weighed in, so 0 pieces are left for the 10 of the label.
        e.validaPcPrdRastreabilidade = true;
    } else if (caso == QLatin1String("traced pieces, return label counts labels")) {
        // Two raw-material weighings: two pieces left, fewer than the three labels.
        e.validaPcPrdRastreabilidade = true;
        e.qtdEtiquetas = 3;
        // One piece would fit into the two left. The refusal comes from comparing the three labels
        // instead, as is done for a return label.
        e.qtdPC = 1;
        // No return stock is seeded, so the whole 1 kg is missing and a second message asks for
        // 1.000.
        retorno(1);
        executa(QStringLiteral("INSERT INTO VELKO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, ID_LINHA_PRODUCAO) VALUES (70, 60, 5)"));
        for (int i : {1, 2})
            executa(QStringLiteral("INSERT INTO VELKO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, "
                                   "PESO) VALUES (:I, 70, 100, 5)"),
                    {i});
    } else if (caso == QLatin1String("traced pieces enough")) {
        // Four raw-material weighings for a box of four.
        e.validaPcPrdRastreabilidade = true;
        e.qtdPC = 4;
        // Four pieces would otherwise fall under the minimum of 5.
        e.qtdPcMinima = 1;
        // Brings four weighings: three of product 101 and one of product 100.
        semeiaRetorno();
        // Gives 101 the material of family 1, so that its weighings count as raw material.
        executa(QStringLiteral("UPDATE VELKO_VEN.PRODUTO SET CODIGO_MATERIAL = 20 WHERE SEQUENCIAL_PRODUTO = 101"));
    } else if (caso.startsWith(QLatin1String("generic order"))) {
        e.OrdemProducaoGenerica = true;
        // With the label's 15 kg, 80 comes to 95, within the plan, and 90 comes to 105, beyond it.
        loteDaOrdem(caso.contains(QLatin1String("within")) ? 80 : 90);
        // Only "return label beyond the plan" matches. It closes the item like the plain label
        // does, but is refused and leaves no lot.
        if (caso.contains(QLatin1String("return")))
            retorno(15);
    } else if (caso == QLatin1String("return without balance")) {
        semeiaRetorno();
        // Order 70 has 6 kg to return, so 2 are missing. Adding order 71's 2 kg would wrongly
        // cover the 8.
        retorno(8);
    } else if (caso == QLatin1String("return balance also after another failure")) {
        semeiaRetorno();
        retorno(8);
        // The lot failure does not end the checks for a return label: the balance message must
        // follow it, in this order.
        e.numeroLote = 45;
    } else if (caso == QLatin1String("return with balance")) {
        semeiaRetorno();
        // Uses up the balance of 6 exactly, which is allowed.
        retorno(6);
    } else {
        // Stops a misspelled or new case name from running unchanged as if it were the valid
        // label.
        QCOMPARE(caso, QStringLiteral("valid"));
    }

    // Counted after the case has seeded its data, since some cases insert lots of their own.
    const int lotesAntes = m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA"));
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    // The job runs on after CriarEtq() returns; messages, lots and item state are final only when
    // none is left.
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
    // Compares the order as well as the texts; with no messages both sides are empty strings.
    QCOMPARE(m_tela.eventos.join(u'\n'), mensagens.join(u'\n'));
    QCOMPARE(m_db->conta(QStringLiteral("VELKO_PCP.LOTE_ENTRADA")) - lotesAntes, estoque ? 1 : 0);
    QCOMPARE(m_db->valor(QStringLiteral("SELECT SITUACAO FROM VELKO_PCP.ITEM_TABELA_PCP WHERE ID_ITEM_TABELA_PCP = 61")).toString(),
             situacao);
}

void TestValidacao::pecasRestantes_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QVariant>("restante");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // An empty variant means the query gives no value at all, which is different from 0 pieces
        // left.
        auto linha = [&](const char *caso, QVariant restante) {
            QTest::addRow("%s %s", nome.constData(), caso) << int(e) << QString::fromLatin1(caso) << restante;
        };
        linha("nothing entered", 0.0);
        linha("other product code", QVariant());
        linha("boning weighings of raw material and of no family", 3.0);
        linha("boning on a line of another kind", 0.0);
        linha("carcasses by the sales order's destination", 2.0);
        linha("carcasses without a sales order, per domestic destination", 4.0);
        linha("carcasses without a carcass line", 0.0);
        linha("product lots through the factor, rounded up", 1.0);
        linha("product lots with a zero factor", -3.0);
        linha("group's other products through their own factors", 2.75);
        linha("composition family and group composition", -3.0);
    }
}

void TestValidacao::pecasRestantes()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, caso);
    QFETCH(QVariant, restante);
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // The weight is the same for each call because the query counts weighings, not kilograms.
    auto pesagemDesossa = [](int id, int ordem, int produto) {
        executa(QStringLiteral("INSERT INTO VELKO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) "
                               "VALUES (:I, :O, :P, 10)"),
                {id, ordem, produto});
    };
    // Uses one id for both the weighing and the slaughter record that refers to it, with today's
    // server date.
    auto carcaca = [](int id, const char *resultado) {
        executa(QStringLiteral("INSERT INTO VELKO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE) VALUES (:I, 801)"), {id});
        executa(QStringLiteral("INSERT INTO VELKO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, "
                               "ID_CARCACA_PESAGEM, RESULTADO_CLASSIFICACAO) VALUES (:I, 1, :D, 801, :C, :R)"),
                {id, RetornaDataHoraServidor().date(), id, QString::fromLatin1(resultado)});
    };
    // The item matters as well as the product: its factor converts the quantity into pieces.
    auto lote = [](int id, int produto, double quantidade, int item) {
        executa(QStringLiteral("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, ID_TABELA_PCP, "
                               "ID_ITEM_TABELA_PCP) VALUES (:I, :P, :Q, 60, :T)"),
                {id, produto, quantidade, item});
    };
    // Adds a line of kind M to order 60. Carcasses count only when the order has such a line.
    auto linhaCarcaca = [] {
        executa(QStringLiteral("INSERT INTO VELKO_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, TIPO_PROCESSO) VALUES (8, 1, 'M')"));
        executa(QStringLiteral("INSERT INTO VELKO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, ID_LINHA_PRODUCAO) VALUES (72, 60, 8)"));
    };
    executa(QStringLiteral("INSERT INTO VELKO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, ID_LINHA_PRODUCAO) VALUES (70, 60, 5)"));
    executa(QStringLiteral("INSERT INTO VELKO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (21, 'Outro')"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.FAMILIA (ID_FAMILIA, DESCRICAO) VALUES (2, 'Miúdos')"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.GRUPO (ID_GRUPO, DESCRICAO, ID_FAMILIA) VALUES (2, 'Miúdos', 2)"));
    // Ties material 20 to family 1 and, below, 21 to family 2, so a product's material decides
    // whose raw material it is.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL) VALUES (1, 20)"));
    executa(QStringLiteral("INSERT INTO VELKO_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL) VALUES (2, 21)"));
    // 101: raw material of this family; 102: of another family; 103: of none; 104: same group; 105: another group.
    const QList<QVariantList> produtos{{101, 20, 2}, {102, 21, 2}, {103, nulo(), 2}, {104, nulo(), 1}, {105, nulo(), 2}};
    for (const QVariantList &p : produtos)
        executa(QStringLiteral("INSERT INTO VELKO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, CODIGO_MATERIAL, ID_GRUPO) "
                               "VALUES (:S, :C, :M, :G)"),
                {p[0], QStringLiteral("P%1").arg(p[0].toInt()), p[1], p[2]});

    QString codigo = QStringLiteral("P100");
    if (caso == QLatin1String("other product code")) {
        // Item 61 belongs to another product, so no value is expected instead of a zero.
        codigo = QStringLiteral("P101");
    } else if (caso == QLatin1String("boning weighings of raw material and of no family")) {
        // Two weighings of 101 and one of 103, which has no material, make 3; the one of 102 is
        // left out.
        pesagemDesossa(1, 70, 101);
        pesagemDesossa(2, 70, 101);
        pesagemDesossa(3, 70, 102);  // raw material of another family
        pesagemDesossa(4, 70, 103);
    } else if (caso == QLatin1String("boning on a line of another kind")) {
        executa(QStringLiteral("UPDATE VELKO_PCP.LINHA_PRODUCAO SET TIPO_PROCESSO = 'M'"));
        pesagemDesossa(1, 70, 101);
    } else if (caso == QLatin1String("carcasses by the sales order's destination")) {
        linhaCarcaca();
        executa(QStringLiteral("INSERT INTO VELKO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, MODELO_RASTREABILIDADE) VALUES (1, 'N')"));
        executa(QStringLiteral("INSERT INTO VELKO_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE) VALUES (330, 1, 1)"));
        // Links the item to the sales order, and through it to destination 1.
        executa(QStringLiteral("UPDATE VELKO_PCP.ITEM_TABELA_PCP SET ID_ORDEM_VENDA = 330"));
        // Three carcasses with different results, of which two count for this destination.
        carcaca(1, "EX");
        carcaca(2, "NR");
        carcaca(3, "OK");
    } else if (caso == QLatin1String("carcasses without a sales order, per domestic destination")) {
        linhaCarcaca();
        // Without a sales order, a carcass counts once for each domestic destination: 2 carcasses
        // times 2 destinations make 4. The third destination is not domestic; including it would
        // give 6.
        executa(QStringLiteral("INSERT INTO VELKO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, MERCADO_INTERNO, TIPO_DESTINO) VALUES (1, 1, 'D')"));
        executa(QStringLiteral("INSERT INTO VELKO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, MERCADO_INTERNO, TIPO_DESTINO) VALUES (2, 1, 'D')"));
        executa(QStringLiteral("INSERT INTO VELKO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, MERCADO_INTERNO, TIPO_DESTINO) VALUES (3, 0, 'D')"));
        carcaca(1, "EX");
        carcaca(2, "OK");
    } else if (caso == QLatin1String("carcasses without a carcass line")) {
        // linhaCarcaca() is not called here, so the carcass finds no line of its kind and the
        // result stays 0.
        executa(QStringLiteral("INSERT INTO VELKO_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, MERCADO_INTERNO, TIPO_DESTINO) VALUES (1, 1, 'D')"));
        carcaca(1, "EX");
    } else if (caso == QLatin1String("product lots through the factor, rounded up")) {
        // Four weighings, less the 3 pieces the lots come to, leave 1.
        executa(QStringLiteral("UPDATE VELKO_PCP.ITEM_TABELA_PCP SET FATOR_RASTREABILIDADE_DESOSSA = 2"));
        for (int i = 1; i <= 4; ++i)
            pesagemDesossa(i, 70, 101);
        lote(1, 100, 2, 61);
        lote(2, 100, 3, 61);  // 5 / 2 = 2.5: 3 pieces
    } else if (caso == QLatin1String("product lots with a zero factor")) {
        // A zero factor leaves the quantity undivided. With nothing weighed in, 0 - 3 gives -3:
        // the result is not cut off at zero.
        executa(QStringLiteral("UPDATE VELKO_PCP.ITEM_TABELA_PCP SET FATOR_RASTREABILIDADE_DESOSSA = 0"));
        lote(1, 100, 3, 61);
    } else if (caso == QLatin1String("group's other products through their own factors")) {
        // 5 weighings less 1.25 and 1 leave 2.75, so the share of the group's other products is
        // not rounded up, unlike that of the product's own lots.
        for (int i = 1; i <= 5; ++i)
            pesagemDesossa(i, 70, 101);
        executa(QStringLiteral("INSERT INTO VELKO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, "
                               "FATOR_RASTREABILIDADE_DESOSSA) VALUES (62, 60, 104, 4)"));
        // Same product as item 62 but without a factor, so each lot must go by its own item.
        executa(QStringLiteral("INSERT INTO VELKO_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
                               "VALUES (63, 60, 104)"));
        lote(1, 104, 5, 62);  // 1.25
        lote(2, 104, 1, 63);  // no factor: 1
        lote(3, 105, 7, 63);  // another group
    } else if (caso == QLatin1String("composition family and group composition")) {
        // Product 100 is also made from family 2, and product 101 joins through the composition of
        // group 1. Nothing is weighed in, so the 3 pieces used give -3.
        executa(QStringLiteral("INSERT INTO VELKO_PCP.FAMILIA_COMPOSICAO (ID_FAMILIA_COMPOSICAO, SEQUENCIAL_PRODUTO, ID_FAMILIA) "
                               "VALUES (1, 100, 2)"));
        executa(QStringLiteral("INSERT INTO VELKO_PCP.GRUPO_COMPOSICAO (ID_GRUPO_COMPOSICAO, ID_GRUPO, SEQUENCIAL_PRODUTO) VALUES (1, 1, 101)"));
        lote(1, 102, 1, 61);
        lote(2, 102, 1, 61);  // family 2: 102 has 2 ...
        lote(3, 103, 0.5, 61);  // ... 103 has 0.5: the larger counts
        lote(4, 101, 0.5, 61);  // the group's composition adds: 2.5, 3 pieces
    }
    const std::optional<double> lido = quantidadePcRestante(QStringLiteral("Data_Base"), codigo, 61.0);
    // Turns a missing value into an empty variant, to match the rows that expect none.
    QCOMPARE(lido ? QVariant(*lido) : QVariant(), restante);
}

void TestValidacao::saldoDeRetorno()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // Before the return parameters exist there is no balance at all, which must not be confused
    // with 0.
    QCOMPARE(saldoRetorno(QStringLiteral("Data_Base"), 60.0, 100), std::optional<double>());
    semeiaRetorno();
    // Order 70: 10 boned, 4 returned; order 71: 2 boned.
    QCOMPARE(saldoRetorno(QStringLiteral("Data_Base"), 60.0, 100), std::optional<double>(6));
    // Order 70 falls to 10 - 9 = 1 kg, so order 71 with its 2 kg now decides the result; a sum
    // would give 3.
    executa(QStringLiteral("INSERT INTO VELKO_PEC.ENTRADA_DESOSSA_RETORNO (ID_ENTRADA_DESOSSA_RETORNO, ID_ORDEM_PRODUCAO, PESO) "
                           "VALUES (2, 70, 5)"));
    QCOMPARE(saldoRetorno(QStringLiteral("Data_Base"), 60.0, 100), std::optional<double>(2));
    // Another product has no return piece type: nothing counts.
    QCOMPARE(saldoRetorno(QStringLiteral("Data_Base"), 60.0, 101), std::optional<double>(0));
}

void TestValidacao::rastreioOrigem()
{
    VELKO_FETCH_ENGINE();
    m_db = std::make_unique<CaixaDb>(dbEngine);
    // 20 received less 7.5 produced leaves the 12.5 checked below.
    semeiaRecepcao(20, 7.5);
    // The search goes by the traced item, 41, and also finds the reception it belongs to, 40.
    const TRastreioOrigem r = BuscaRastreioOrigem(41, QStringLiteral("Data_Base"));
    QCOMPARE(r.idOrdemRecebimento, 40.0);
    QCOMPARE(r.idRastreioOrigem, 41.0);
    QCOMPARE(r.dataRecebimento.date(), QDate(2026, 12, 1));
    QCOMPARE(r.pesoRecepcionado, 20.0);
    QCOMPARE(r.pesoProduzido, 7.5);
    QCOMPARE(r.saldoProduzir, 12.5);
    QCOMPARE(r.unidadeMedida, QStringLiteral("KG"));

    // From here on the item is to be left out, although its lots are still stored.
    executa(QStringLiteral("UPDATE VELKO_PCP.RECEPCAO_ITEM_RASTREADO SET IGNORAR_RECEPCAO = 1"));
    const TRastreioOrigem ignorado = BuscaRastreioOrigem(41, QStringLiteral("Data_Base"));
    // An ignored reception comes back as zeros and an empty unit, not as an error, so a zero
    // balance here does not mean that all was produced.
    QCOMPARE(ignorado.saldoProduzir, 0.0);
    QCOMPARE(ignorado.idOrdemRecebimento, 0.0);
    QCOMPARE(ignorado.unidadeMedida, QString());
}

QTEST_MAIN(TestValidacao)
#include "test_validacao.moc"
