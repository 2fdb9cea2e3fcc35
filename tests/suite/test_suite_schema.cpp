// Every column the station, the labels and the traceability client name exists
// on both engines.
#include "SuiteTestHelpers.h"
#include "TestSuiteDb.h"
#include "db/DatabaseError.h"
#include "suite/TerminalName.h"

#include <QTest>

using namespace suite_tests;
using testing_support::TestSuiteDb;

// Each test slot is paired with a slot of the same name ending in _data; Qt Test runs that one
// first and then calls the test once for each row it added. The rows carry the engine as an int,
// so the same check runs against both engines. The column checks share a lazily created empty
// database, while the other tests build their own TestSuiteDb with the demo day in it, because
// they change rows or depend on known contents.
class TestSuiteSchema : public QObject {
    Q_OBJECT
private slots:
    void columnsExist_data();
    void columnsExist();
    void foreignKeysHold_data();
    void foreignKeysHold();
    void reversalMayDeleteWeighing_data();
    void reversalMayDeleteWeighing();
    void stationStatementsOnDemo_data();
    void stationStatementsOnDemo();
    // Qt Test calls this slot once after the last test function, so the shared databases go away
    // at a defined point instead of in the destructor of the test object.
    void cleanupTestCase()
    {
        // Resetting an empty pointer does nothing, so this also works when an engine had no rows
        // to run and its slot was never filled.
        for (auto &db : m_shared)
            db.reset();
    }

private:
    // One empty database per engine serves every column check.
    std::unique_ptr<TestSuiteDb> m_shared[2];
};

namespace {

// One table to probe. The columns are a single string with exactly one space between names: the
// check splits on that space, so a doubled, leading or trailing one would give an empty column
// name and a broken SELECT. Both pointers refer to string literals, so nothing has to be freed.
struct Table {
    const char *name;
    const char *columns;
};

// Adjacent literals are joined by the compiler without a separator, so a line that continues on
// the next must end with a space. Without it "ID_IDADE " and "ID_TIPIFICACAO_CARCACA" would fuse
// into one unknown column. The names go into the statement unquoted and in mixed case. A column
// newly used in a statement is covered only once it is listed here.
const Table kTables[] = {
    {"VELKO.VELKO_SESSION", "name c_value n_value"},
    {"VELKO_FIS.EMPRESA", "CODIGO_EMPRESA RAZAO_SOCIAL CGC SIF"},
    {"VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO", "CODIGO_EMPRESA DATA CHAVE ESPECIE DOCUMENTO DESCRICAO_ERRO"},
    {"VELKO_PEC.REGISTRO_ABATE",
     "ID_REGISTRO_ABATE CODIGO_EMPRESA DATA_ABATE ID_LOTE_ABATE SEQUENCIA_ABATE ID_ESPECIE CRACHA SEXO ID_IDADE "
     "ID_TIPIFICACAO_CARCACA CLASSIFICADO CLASSIFICADO_DIF USUARIO_CLASSIFICACAO DATA_CLASSIFICACAO "
     "SEQUENCIA_CLASSIFICACAO ID_TIPIFICACAO ID_QUALIDADE CLASSIFICADO_BANDA_B CLASSIFICADO_DIF_BANDA_B "
     "USUARIO_CLASS_BANDA_B DATA_CLASS_BANDA_B ID_TIPIFICACAO_B ID_QUALIDADE_B ULTIMO_PONTO_ATUALIZADO "
     "ULTIMA_BANDA_CLASSIFICADA ID_CARCACA_PESAGEM DATA_PESAGEM_BANDA_A DATA_PESAGEM_BANDA_B ID_ENDERECO_ALMOXARIFADO "
     "ID_ENDERECO_ALMOXARIFADO_B ID_RACA numero_brinco tag_rfid procedencia_classfinal procedencia_classfinal_b "
     "ID_CLASSIFICACAO_AUTO ID_CLASSIFICACAO_AUTO_B IMPRIMIU SEGUNDA_VIA USUARIO_SEGUNDA_VIA"},
    {"VELKO_PEC.REGISTRO_ABATE_DIF",
     "ID_REGISTRO_ABATE_DIF ID_REGISTRO_ABATE ID_TIPIFICACAO ID_MOTIVO_ENTRADA_DIF MUTILACAO ID_GRAU_MUTILACAO "
     "ID_QUARTO_MUTILACAO CONTUSAO ID_GRAU_CONTUSAO ID_QUARTO_CONTUSAO PESO_BANDA1_ENTRADA PESO_BANDA2_ENTRADA "
     "PESO_BANDA1_SAIDA PESO_BANDA2_SAIDA"},
    {"VELKO_PEC.CARCACA_PESAGEM",
     "ID_CARCACA_PESAGEM CARCACA1 CARCACA2 PESO1 PESO2 SEQUENCIA1 SEQUENCIA2 ID_CLASSIFICACAO_PESAGEM "
     "ID_QUALIDADE_CARCACA ID_QUALIDADE_CARCACA_B ID_TIPIFICACAO_GADO ID_TIPIFICACAO_GADO_B ID_TIPIFICACAO_CARCACA "
     "ID_LOTE_ABATE ID_ESPECIE_GADO ID_IDADE IMPRESSO ID_ENDERECO_ALMOXARIFADO ID_ENDERECO_ALMOXARIFADO_B TARA "
     "NOME_TERMINAL PERCENTUAL_DESCONTO_PESO LOCAL_PESAGEM_DIF CODIGO_ALMOXARIFADO ID_RACA ID_DESTINO_ABATE "
     "ID_OCORRENCIA_ABATE SEQUENCIAL_CONTA_CORRENTE1 SEQUENCIAL_CONTA_CORRENTE2 ORDEM_PESAGEM1 ORDEM_PESAGEM2"},
    {"VELKO_PEC.LOTE_ABATE", "ID_LOTE_ABATE SEQUENCIA NUMERO_LOTE ID_ORDEM_COMPRA_GADO DATA Id_Destino_Abate"},
    {"VELKO_PEC.ESPECIE_GADO", "ID_ESPECIE_GADO DESCRICAO PESAGEM PESO_MINIMO ID_GRUPO_ESPECIE SEXO"},
    {"VELKO_PEC.ORDEM_COMPRA_GADO", "ID_ORDEM_COMPRA_GADO ID_ENTIDADE_PROPRIETARIO CODIGO_EMPRESA ID_PROPRIEDADE_RURAL"},
    {"VELKO_VEN.ENTIDADE", "ID_ENTIDADE NOME cpf_cnpj rg_inscricao"},
    {"VELKO_PEC.PROPRIEDADE_RURAL", "ID_PROPRIEDADE_RURAL CNPJ_PROPRIEDADE INSCRICAO_PRODUTOR"},
    {"VELKO_PEC.LOTE_ABATE_CURRAL", "ID_LOTE_ABATE QUANTIDADE"},
    {"VELKO_PEC.TIPIFICACAO_GADO",
     "ID_TIPIFICACAO_GADO DESCRICAO DESCONTO SIGLA GRAXARIA PESAGEM_CARCACA_DIF CONDENACAO ATIVO PADRAO "
     "GERA_QUARTEIO_VIRTUAL"},
    {"VELKO_PEC.TIPIFICACAO_CARCACA", "ID_TIPIFICACAO_CARCACA DESCRICAO ATIVO"},
    {"VELKO_PEC.QUALIDADE_CARCACA", "ID_QUALIDADE_CARCACA DESCRICAO ID_CLASSIFICACAO PADRAO"},
    {"VELKO_PEC.MOTIVO_ENTRADA_DIF", "ID_MOTIVO_ENTRADA_DIF CODIGO_MOTIVO_ENTRADA_DIF DESCRICAO_MOTIVO_ENTRADA_DIF"},
    {"VELKO_PEC.GRAU_MULTILACAO_CONTUSAO", "ID_GRAU_MULTILACAO_CONTUSAO DESCRICAO"},
    {"VELKO_PEC.QUARTO_MULTILACAO_CONTUSAO", "ID_QUARTO_MULTILACAO_CONTUSAO DESCRICAO"},
    {"VELKO_PEC.CLASSIFICACAO_PESAGEM",
     "ID_CLASSIFICACAO_PESAGEM DESCRICAO PESO_INICIAL PESO_FINAL CODIGO_EMPRESA ID_ESPECIE_GADO RENEGOCIAR ATIVO"},
    {"VELKO_PEC.PARAMETROS",
     "exibir_media_pesagem_carcaca tara_pesagem_carcaca codigo_almoxarifado_padrao codigo_tipo_movimentacao "
     "utiliza_end_class_final grava_dados_porta imprime_romaneio_final aguarda_estabilizacao "
     "etq_abate_sem_rastreabilidade porta_impressao_etq_abate id_layout_etq_abate quando_imp_etq_carcaca_abate "
     "perc_desconto_acerto_preco utiliza_desconto_default_preco modo_classificacao_final exibir_resumo_abate_destino "
     "exibir_resumo_abate_sexo exibir_resumo_abate_peso exibir_resumo_abate_especie exibir_resumo_abate_classif "
     "LOCAL_IMP_ETQ_RASTREABILIDADE LAYOUT_ETIQUETA_CLASSIFICACAO UTILIZA_ETIQUETAS_SIMULTANEAS IMPRIMIR_P1_TRASEIRO "
     "IMPRIMIR_P2_TRASEIRO IMPRIMIR_P1_PONTA_AGULHA IMPRIMIR_P2_PONTA_AGULHA IMPRIMIR_P1_DIANTEIRO "
     "IMPRIMIR_P2_DIANTEIRO UTILIZA_CLASS_AUTO_CARCACA utiliza_desclassificacao_banda EXIBIR_CARCACA_FORA_SEQUENCIA "
     "ID_API_CLASS_AUTO_CARCACA CODIGO_EMPRESA"},
    {"VELKO_PEC.PARAMETRO_PESAGEM", "Tipo_Fator Fator K fator_macho fator_femea"},
    {"velko_pec.tara_grupo_especie", "tara id_grupo_especie codigo_empresa"},
    {"VELKO_PEC.REGISTRO_ABATE_OCORRENCIA", "ID_REGISTRO_ABATE_OCORRENCIA ID_REGISTRO_ABATE ID_OCORRENCIA_QUALIDADE BANDA"},
    {"VELKO_PEC.OCORRENCIA_QUALIDADE", "ID_OCORRENCIA_QUALIDADE CODIGO ID_LOCAL_OCORRENCIA ID_TIPO_OCORRENCIA_QUALIDADE"},
    {"VELKO_PEC.LOCAL_OCORRENCIA", "ID_LOCAL_OCORRENCIA DESCRICAO"},
    {"VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE", "ID_TIPO_OCORRENCIA_QUALIDADE DESCRICAO"},
    {"VELKO_PEC.CARCACA_PESAGEM_ECOTRACE",
     "ID_CARCACA_PESAGEM CODIGO_BARRA DATA_ABATE SEQUENCIAL NUMERO_LOTE_ABATE TIPO_SELO PESO_VIVO PESO_CARCACA "
     "PESO_PAGADORIA NUMERO_LADO"},
    {"VELKO_MAT.INTEGRACAO_API", "ID_INTEGRACAO_API NOME USUARIO SENHA URL"},
    {"VELKO_MAT.INTEGRACAO_RECURSO", "ID_INTEGRACAO_RECURSO ID_INTEGRACAO_API NOME_RECURSO STORED_PROCEDURE"},
    {"velko_mat.endereco_almoxarifado", "id_endereco_almoxarifado codigo_almoxarifado descricao busca id_camara ativo"},
    {"velko_mat.camara", "id_camara ativo tipo_camara capacidade"},
    {"velko_mat.v_almoxarifado", "codigo_almoxarifado"},
    {"velko_mat.almoxarifado", "codigo_almoxarifado codigo_empresa"},
    {"velko_mat.material", "codigo_material"},
    {"velko_mat.parametro_materiais", "codigo_empresa dias_futuros_estoque"},
    {"velko_pcp.linha_producao",
     "id_linha_producao codigo_almoxarifado_producao ativa codigo_empresa codigo_fabrica TIPO_PROCESSO"},
    {"VELKO_PCP.BALANCA",
     "ID_BALANCA NOME_MODELO_BALANCA ROTINA FORMA_ENVIO_PESO POSICAO_INICIO_SEQ_PESAGEM TAMANHO_SEQ_PESAGEM"},
    {"VELKO_PCP.PARAMETRO_BALANCA",
     "ID_PARAMETRO_BALANCA ESTACAO CODIGO_EMPRESA ID_BALANCA BALANCA RESOLUCAO_IMPRESSORA_ZEBRA ARMAZENA_BUFFER "
     "BITS_DADOS BITS_PARADA BITS_SEGUNDOS CARACTER_ESTAB CARACTER_ZERADA CASAS_DECIMAIS_ARREDONDA_PESO CONTROLE_FLUXO "
     "FIM_STRING INICIO_STRING INTERVALO_PESO MASCARA_STRING_PESO NUMERO_DECIMAIS PARIDADE PORTA POSICOES_ESTAB "
     "POSICOES_PESO QUANTIDADE_VERIFICACAO_PESO SLEEP TAMANHO_STRING UTILIZA_ESTABILIZACAO_BALANCA "
     "VARIACAO_VERIFICACAO_PESO UTILIZA_ESTABILIZACAO_BALANCAO PORTA_LEITOR TIPO_LEITOR STRING_INICIO_LEITOR "
     "STRING_FIM_LEITOR BITS_SEGUNDOS_LEITOR BITS_DADOS_LEITOR BITS_PARADA_LEITOR USA_SPOOL_IMPRESSAO_ETIQUETA "
     "TERMINAL_SEM_PORTA_SERIAL PARIDADE_LEITOR CONTROLE_FLUXO_LEITOR TAMANHO_STRING_LEITOR_PH "
     "NUMERO_DECIMAIS_MEDICAO_PH POSICAO_INICIO_MEDICAO_PH TAMANHO_MEDICAO_PH STRING_FIM_LEITOR_PH "
     "STRING_INICIO_LEITOR_PH CONTROLE_FLUXO_LEITOR_PH BITS_PARADA_LEITOR_PH PARIDADE_LEITOR_PH BITS_DADOS_LEITOR_PH "
     "BITS_SEGUNDOS_LEITOR_PH PORTA_LEITOR_PH TIPO_LEITOR_PH UTILIZA_RFID UTILIZA_LEITOR_PH EQUIP_CLAS_CONFIRMACAO_AUTO "
     "EQUIP_CLAS_CARC_INI_STR EQUIP_CLAS_CARC_FIM_STR EQUIP_CLAS_UTILIZA EQUIP_CLAS_PORTA EQUIP_CLAS_BITS_SEGUNDOS "
     "EQUIP_CLAS_BITS_DADOS EQUIP_CLAS_PARIDADE EQUIP_CLAS_BITS_PARADA EQUIP_CLAS_CONTROLE_FLUXO "
     "EQUIP_CLAS_INICIO_TOUCINHO EQUIP_CLAS_TAMANHO_TOUCINHO EQUIP_CLAS_INICIO_LOMBO EQUIP_CLAS_TAMANHO_LOMBO "
     "EQUIP_CLAS_INICIO_PCM EQUIP_CLAS_TAMANHO_PCM TROCAR_PROD_BALANCA_ZERADA PORTA_IMPRESSORA_1 PORTA_IMPRESSORA_2 "
     "TERMINAL_DIF ENVIAR_FEEDBACK_LEITOR_SERIAL TIPO_LEITOR_2 PORTA_LEITOR_2 BITS_SEGUNDOS_LEITOR_2 "
     "BITS_DADOS_LEITOR_2 PARIDADE_LEITOR_2 BITS_PARADA_LEITOR_2 CONTROLE_FLUXO_LEITOR_2 TAMANHO_STRING_LEITOR_2 "
     "STRING_INICIO_LEITOR_2 STRING_FIM_LEITOR_2 ENV_FEEDBACK_LEITOR_SERIAL_2 ATIVA_LEITOR_2"},
    {"VELKO_PCP.PARAMETRO_BALANCA_ITEM",
     "ID_PARAMETRO_BALANCA_ITEM ID_PARAMETRO_BALANCA ID_BALANCA PADRAO ARMAZENA_BUFFER BITS_DADOS BITS_PARADA "
     "BITS_SEGUNDOS CARACTER_ESTAB CARACTER_ZERADA CASAS_DECIMAIS_ARREDONDA_PESO CONTROLE_FLUXO FIM_STRING "
     "INICIO_STRING INTERVALO_PESO MASCARA_STRING_PESO NUMERO_DECIMAIS PARIDADE PORTA POSICOES_ESTAB POSICOES_PESO "
     "QUANTIDADE_VERIFICACAO_PESO SLEEP TAMANHO_STRING UTILIZA_ESTABILIZACAO_BALANCA VARIACAO_VERIFICACAO_PESO "
     "COMANDO_LEITURA_BALANCA PROTOCOLO_CAPTURA_PESO COMUNICACAO detectar_porta_serial IP IP_PORTA TAMANHO_BUFFER "
     "FORMA_ENVIO_PESO POSICAO_INICIO_SEQ_PESAGEM TAMANHO_SEQ_PESAGEM"},
    {"VELKO_VEN.LAYOUT_EXP",
     "ID_LAYOUT_EXP DESCRICAO PREFIXO EXTENSAO TIPO ID_IDIOMA SQL ATIVO NOVO_LAYOUT LAYOUT_ETIQUETA "
     "LAYOUT_ETIQUETA_300dpi LAYOUT_ETIQUETA_600dpi"},
    {"velko_ven.layout_exp_registro", "id_layout_exp_registro id_layout_exp ordem FIXO"},
    {"VELKO_VEN.LAYOUT_EXP_CAMPO",
     "ID_LAYOUT_EXP_CAMPO ID_LAYOUT_EXP_REGISTRO ORDEM TIPO FORMATO TAMANHO CONTEUDO NOME ELIMINA_ESPACO_VAZIO"},
    {"velko_ven.produto",
     "sequencial_produto codigo_produto codigo_almoxarifado codigo_material id_grupo TIPO_PECA codigo_unidade_medida"},
    {"VELKO_VEN.PRODUTO_PCP", "DESCRICAO SEQUENCIAL_PRODUTO ID_IDIOMA"},
    {"velko_ven.recepcao_produto", "id_recepcao_produto data_recepcao"},
    {"VELKO_PCP.TABELA_PCP", "ID_TABELA_PCP"},
    {"velko_pcp.item_tabela_pcp",
     "id_item_tabela_pcp id_tabela_pcp sequencial_produto situacao quantidade_produzida quantidade_produzir "
     "tolerancia FATOR_RASTREABILIDADE_DESOSSA"},
    {"VELKO_PCP.PARAMETRO_LOTE", "Numero_Lote"},
    {"velko_pcp.parametro_numero_etiqueta", "codigo_empresa formato_numero_caixa imprime_empresa"},
    {"velko_pcp.grupo", "id_grupo id_familia"},
    {"velko_pcp.familia", "id_familia"},
    {"velko_pcp.familia_materia_prima", "id_familia codigo_material"},
    {"VELKO_PCP.ORDEM_PRODUCAO", "ID_ORDEM_PRODUCAO ID_TABELA_PCP"},
    {"VELKO_PCP.PARAMETROS_PRODUTO_RETORNO", "SEQUENCIAL_PRODUTO"},
    {"VELKO_PCP.PARAMETROS", "CODIGO_EMPRESA"},
    {"velko_pcp.recepcao_item_rastreado", "id_recepcao_item_rastreado ignorar_recepcao"},
    {"velko_pcp.lote_entrada",
     "id_lote_entrada numero_caixa data_producao sequencial_produto peso tipo_movimento especie_movimento "
     "id_parametro_lote data_validade quantidade tipo_embalagem tara_total reimpressao producao reprocessamento "
     "tara_embalagem tara_caixa id_tabela_pcp id_idioma id_item_tabela_pcp data_impressa data_abate id_lote_anterior "
     "data_congelamento sexo codigo_sif id_local_producao id_linha_producao id_ordem_venda sequencial_pedido id_pallet "
     "nome_terminal peso_padrao_real ID_PROCESSO AGRUPARPROCESSO UTILIZA_PROCESSO_PRODUCAO QTDE_VARA "
     "ID_RECIPIENTE_INDUSTRIAL TARA_TOTAL_VARA PESO_RECIPIENTE ID_RECEPCAO_ORIGEM ID_RASTREIO_ORIGEM segunda_via "
     "CANCELADO codigo_almoxarifado id_item_recepcao_produto id_item_lote_devolucao"},
    {"velko_pcp.lote_entrada_lote_abate", "quantidade_peca id_lote_entrada_lote_abate id_lote_entrada id_lote_abate"},
    {"VELKO_PCP.SEGUNDA_VIA", "ID_LOTE_ENTRADA ID_MOTIVO_SEGUNDA_VIA ESTACAO"},
    {"VELKO_PCP.ETIQUETA_INTERNA", "ID_LOTE_ENTRADA ID_ETIQUETA_INTERNA"},
    {"velko_pcp.producao_automatica",
     "id_producao_automatica id_linha_producao id_pre_etiqueta id_lote_entrada data_producao data_criacao "
     "usuario_criacao string_plc mensagem_erro id_tabela_pcp origem_automatica"},
    {"velko_pcp.prateleira", "Id_Prateleira numero_prateleira corredor sequencial_produto"},
    {"velko_pcp.item_prateleira", "Id_Item_Prateleira Id_Prateleira ordem Id_Lote_Entrada"},
    {"velko_pcp.conta_corrente_lote", "id_conta_corrente_lote data_criacao id_lote_entrada"},
    {"VELKO_PEC.PESAGEM_DESOSSA", "ID_PESAGEM_DESOSSA ID_ORDEM_PRODUCAO SEQUENCIAL_PRODUTO PESO"},
    {"VELKO_PEC.ENTRADA_DESOSSA_RETORNO", "ID_ORDEM_PRODUCAO PESO"},
    {"VELKO_MAT.INTEGRACAO_LOG",
     "ID_INTEGRACAO_RECURSO DATA_HORA IDENTIFICADOR CHAVE SITUACAO JSON_ENVIO JSON_RETORNO MENSAGEM_RETORNO"},
    {"VELKO_RH.PERMISSAO_TELA", "USUARIO TELA NO_INSERT NO_UPDATE NO_DELETE"},
};

} // namespace

// Makes one row per pair of engine and table, so a missing column is reported under the engine and
// the table it belongs to and the remaining tables are still checked.
void TestSuiteSchema::columnsExist_data()
{
    // The types given here must match what the test fetches, since Qt Test rejects a fetch with
    // another type. The engine therefore travels as an int, and the plain C strings of the table
    // list are turned into QString by the stream operator.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // The engine has to be the outer loop. The check drops the other engine's database whenever it
    // runs, so rows that alternated between engines would rebuild a whole database for each table.
    for (db::Engine e : testing_support::engines())
        for (const Table &t : kTables)
            QTest::newRow(testing_support::engineName(e).toUtf8() + " " + t.name) << int(e) << t.name << t.columns;
}

// Lets the engine itself resolve the names: it selects all listed columns from the table and
// counts the fields of the empty result. No catalogue is read, so the same check serves both
// engines.
void TestSuiteSchema::columnsExist()
{
    // The macro reads the engine of the current row and introduces dbEngine, which the rest of the
    // body relies on.
    VELKO_FETCH_ENGINE();
    QFETCH(QString, table);
    QFETCH(QString, columns);
    // The engine value is used as an index, and 1 minus it is the other slot: 0 gives 1 and 1
    // gives 0. This holds only while there are exactly two engines numbered 0 and 1. The release
    // must come before the creation below, or two databases of the same name would exist together.
    m_shared[1 - int(dbEngine)].reset();  // one "Data_Base" at a time
    auto &db = m_shared[int(dbEngine)];
    // Created on the first row of an engine and kept for its later rows. The checks only read, so
    // no row can disturb the next.
    if (!db)
        db = std::make_unique<TestSuiteDb>(dbEngine);
    db::Query q;
    // The condition is never true, so no data is needed or fetched, yet the engine still has to
    // resolve every name. For VELKO_PEC.LOTE_ABATE_CURRAL the text becomes "SELECT ID_LOTE_ABATE,
    // QUANTIDADE FROM VELKO_PEC.LOTE_ABATE_CURRAL WHERE 1 = 0".
    q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns.split(u' ').join(QLatin1String(", ")), table));
    // A table or column the engine does not know makes the statement fail here, before the count
    // is compared.
    q.open();
    // An empty result still describes its columns. The example with two names must give two
    // fields.
    QCOMPARE(q.fieldCount(), int(columns.split(u' ').size()));
}

// Each statement points at a parent that is not there. Everything else in it should be valid,
// because the test accepts any DatabaseError: a misspelt column in a new row would satisfy it just
// as a broken reference does.
void TestSuiteSchema::foreignKeysHold_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("statement");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        // 999 is the lot that must not exist, while 900 is the new carcass's own key and has to be
        // free, or a duplicate key would raise the error instead.
        QTest::newRow(n + " carcass without lot")
            << int(e) << "INSERT INTO VELKO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE) "
                         "VALUES (900, 1, '2026-12-15', 999)";
        // Same pattern one level down: the DIF row 900 is new and the carcass 999 it refers to is
        // absent.
        QTest::newRow(n + " DIF row without carcass")
            << int(e) << "INSERT INTO VELKO_PEC.REGISTRO_ABATE_DIF (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE) VALUES (900, 999)";
        // The reference crosses schemas.
        QTest::newRow(n + " carcass address unknown")
            << int(e) << "UPDATE VELKO_PEC.REGISTRO_ABATE SET ID_ENDERECO_ALMOXARIFADO = 99999 WHERE ID_REGISTRO_ABATE = 1";
        // Covers a reference inside the VELKO_MAT schema, between a resource and the API it
        // belongs to.
        QTest::newRow(n + " resource of unknown API")
            << int(e) << "INSERT INTO VELKO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) "
                         "VALUES (900, 999, 'X')";
    }
}

// Passes only if the engine refuses the statement with a DatabaseError. A statement that goes
// through fails the test, and so does an exception of an unrelated type.
void TestSuiteSchema::foreignKeysHold()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, statement);
    // Each row gets a fresh database, so nothing a statement does can reach the next row. The demo
    // contents matter for the address row: its UPDATE needs carcass 1 to exist, since an update
    // that matches no row checks no reference and raises nothing.
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), QDate(2026, 12, 15));
    // exec takes no database argument, so t has to stay alive up to this point although it is not
    // mentioned again.
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, exec(statement));
}

// Needs no column of its own beyond the engine, so the shared helper builds the table.
void TestSuiteSchema::reversalMayDeleteWeighing_data()
{
    testing_support::engineTable();
}

// The reversal of a carcass's only weighed half deletes its weighing row while
// the carcass still points at it: the carcass lets go of it.
void TestSuiteSchema::reversalMayDeleteWeighing()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), QDate(2026, 12, 15));
    // Carcass 11 is one of those with only half A weighed, so undoing that half leaves its
    // weighing row without any use.
    const QVariant id = scalar("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11");
    // Guards the last check of this test: if the carcass had no weighing row to begin with, its
    // reference would be null at the end whatever the delete did.
    QVERIFY(!id.isNull());
    // Clears the weighing date and the classification of half A but leaves ID_CARCACA_PESAGEM set.
    // The row is found through that same column, and the reference must still be in place when the
    // delete below runs.
    exec("UPDATE velko_pec.registro_abate SET DATA_PESAGEM_BANDA_A = NULL, CLASSIFICADO = 0, CLASSIFICADO_DIF = null, "
         "USUARIO_CLASSIFICACAO = null, ID_TIPIFICACAO = NULL WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM",
         {{"ID_CARCACA_PESAGEM", id}});
    // A foreign key that simply refused to delete a referenced row would fail here. The key has to
    // allow the delete and clear the column that points at the row.
    exec("delete from velko_pec.carcaca_pesagem where id_carcaca_pesagem = :id_carcaca_pesagem", {{"id_carcaca_pesagem", id}});
    // Nothing in this test sets the reference to null, so a null here is the work of the foreign
    // key itself.
    QVERIFY(scalar("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11").isNull());
}

// One run per engine is enough, because the expected values below are the same for both.
void TestSuiteSchema::stationStatementsOnDemo_data()
{
    testing_support::engineTable();
}

// The station's own statements, with portable joins, find the demo day.
void TestSuiteSchema::stationStatementsOnDemo()
{
    VELKO_FETCH_ENGINE();
    // One date both fills the demo day and is bound as the slaughter date further down. If the two
    // differed, the carcass query would find nothing.
    const QDate dia(2026, 12, 15);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), dia);

    db::Query parametro;
    // The list holds the lines of one statement. They carry no trailing space, so setSql has to
    // put white space between them, or "EXIBIR_CARCACA_FORA_SEQUENCIA" would run into "FROM". The
    // label layout is joined with LEFT JOIN so that a company without one keeps its parameter row
    // and gets layout_ativo 0.
    parametro.setSql(
        {"SELECT /*PRG# 7184*/ exibir_media_pesagem_carcaca as Media, tara_pesagem_carcaca, codigo_almoxarifado_padrao,",
         "codigo_tipo_movimentacao, utiliza_end_class_final, grava_dados_porta, imprime_romaneio_final,",
         "aguarda_estabilizacao, etq_abate_sem_rastreabilidade, porta_impressao_etq_abate, id_layout_etq_abate,",
         "quando_imp_etq_carcaca_abate, perc_desconto_acerto_preco, utiliza_desconto_default_preco,",
         "modo_classificacao_final, exibir_resumo_abate_destino, exibir_resumo_abate_sexo, exibir_resumo_abate_peso,",
         "exibir_resumo_abate_especie, exibir_resumo_abate_classif, LOCAL_IMP_ETQ_RASTREABILIDADE,",
         "LAYOUT_ETIQUETA_CLASSIFICACAO, UTILIZA_ETIQUETAS_SIMULTANEAS, IMPRIMIR_P1_TRASEIRO, IMPRIMIR_P2_TRASEIRO,",
         "IMPRIMIR_P1_PONTA_AGULHA, IMPRIMIR_P2_PONTA_AGULHA, IMPRIMIR_P1_DIANTEIRO, IMPRIMIR_P2_DIANTEIRO,",
         "COALESCE(etqClassificacao.Ativo,0) as layout_ativo,",
         "COALESCE(p.UTILIZA_CLASS_AUTO_CARCACA,0) as UTILIZA_CLASS_AUTO_CARCACA, utiliza_desclassificacao_banda,",
         "EXIBIR_CARCACA_FORA_SEQUENCIA",
         "FROM VELKO_PEC.PARAMETROS p",
         "LEFT JOIN VELKO_VEN.LAYOUT_EXP etqClassificacao ON etqClassificacao.Id_Layout_Exp = p.LAYOUT_ETIQUETA_CLASSIFICACAO",
         "WHERE p.codigo_empresa = :codigo_empresa"});
    parametro.paramByName("codigo_empresa").setInteger(1);
    parametro.open();
    // The parameters are read as a single row per company, so a join that multiplied it would show
    // up here.
    QCOMPARE(parametro.recordCount(), 1);
    // COALESCE turns a missing layout into 0, so a 1 shows that the join found the layout and that
    // it is active. The LL suffix matters because QCOMPARE wants both sides of the same type and
    // asInteger gives a 64-bit value.
    QCOMPARE(parametro.fieldByName("layout_ativo").asInteger(), 1LL);
    QCOMPARE(parametro.fieldByName("tara_pesagem_carcaca").asFloat(), 1.0);

    db::Query compra;
    // Takes the whole parameter row and adds the name of the classification API. The LEFT JOIN
    // keeps the row, with a null name, when no API is configured.
    compra.setSql({"SELECT P.*, I.NOME AS DESC_API_CLASS_AUTO_CARCACA FROM VELKO_PEC.PARAMETROS P",
                   "LEFT JOIN VELKO_MAT.INTEGRACAO_API I ON P.ID_API_CLASS_AUTO_CARCACA = I.ID_INTEGRACAO_API",
                   "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"});
    compra.paramByName("CODIGO_EMPRESA").setInteger(1);
    compra.open();
    // The name can only come from the joined API table, so this checks the link and not just the
    // parameter row.
    QCOMPARE(compra.fieldByName("DESC_API_CLASS_AUTO_CARCACA").asString(), QStringLiteral("CLASSIFICACAO AUTOMATICA"));
    QCOMPARE(compra.fieldByName("quando_imp_etq_carcaca_abate").asString(), QStringLiteral("C"));

    db::Query rotinas;
    // Settings of the scale item win over those of the station, which serve as fallback when the
    // item is missing or leaves them null. COALESCE(PBI.PADRAO,1) = 1 keeps a station without
    // items and drops items marked 0. A scale without a routine gets 'G'.
    rotinas.setSql({"SELECT /*ROTINASBALANCA*/",
                    "       COALESCE(PBI.TAMANHO_STRING,P.TAMANHO_STRING) TAMANHO_STRING,",
                    "       COALESCE(PBI.POSICOES_PESO,P.POSICOES_PESO) POSICOES_PESO,",
                    "       COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,",
                    "       COALESCE(B.ROTINA, 'G') ROTINA, PBI.COMUNICACAO, PBI.IP, PBI.IP_PORTA, P.TERMINAL_DIF",
                    "FROM VELKO_PCP.PARAMETRO_BALANCA P",
                    "LEFT JOIN VELKO_PCP.PARAMETRO_BALANCA_ITEM PBI ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA",
                    "LEFT JOIN VELKO_PCP.BALANCA B ON PBI.ID_BALANCA = B.ID_BALANCA",
                    "WHERE P.ESTACAO = :NOME_ESTACAO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
                    "AND COALESCE(PBI.PADRAO,1) = 1 AND :ITEM_BALANCA = :ITEM_BALANCA"});
    // The row is looked up by the name of the machine the test runs on, so the demo data must be
    // stored under that same name for the query to find it.
    rotinas.paramByName("NOME_ESTACAO").setString(suite::nomeTerminalLocal());
    rotinas.paramByName("CODIGO_EMPRESA").setInteger(1);
    // The parameter is compared with itself, which is true for every value except null. It selects
    // nothing, but it still has to be bound to a value: with null the condition would not hold and
    // no row would come back.
    rotinas.paramByName("ITEM_BALANCA").setInteger(0);
    rotinas.open();
    QCOMPARE(rotinas.recordCount(), 1);
    QCOMPARE(rotinas.fieldByName("TAMANHO_STRING").asInteger(), 6LL);
    // The port is read from the item alone, without a fallback, so 4001 proves that the item row
    // was joined. The string length above could also come from the station.
    QCOMPARE(rotinas.fieldByName("IP_PORTA").asInteger(), 4001LL);

    // The badge branch of the carcass identification.
    db::Query carcaca;
    // TIPO_MOVIMENTO is 'N' without a DIF row, 'E' when the exit weights add up to 0 and 'S'
    // otherwise. Missing weights count as 0: null and null give 0 and so 'E', while 120 and null
    // give 120 and so 'S'. DIF row and species are optional, but a carcass whose lot, purchase
    // order or owner is missing drops out through the inner joins.
    carcaca.setSql({"SELECT RA.ID_REGISTRO_ABATE, LA.NUMERO_LOTE, EG.DESCRICAO DESCRICAO_ESPECIE, E.NOME PECUARISTAS,",
                    "       CASE WHEN DIF.ID_REGISTRO_ABATE IS NULL THEN 'N'",
                    "            WHEN COALESCE(DIF.PESO_BANDA1_SAIDA, 0) + COALESCE(DIF.PESO_BANDA2_SAIDA, 0) = 0 THEN 'E'",
                    "            ELSE 'S' END TIPO_MOVIMENTO, EG.PESO_MINIMO, EG.ID_GRUPO_ESPECIE,",
                    "       RA.ID_CLASSIFICACAO_AUTO, RA.ID_CLASSIFICACAO_AUTO_B",
                    "  FROM VELKO_PEC.REGISTRO_ABATE RA",
                    "  LEFT JOIN VELKO_PEC.REGISTRO_ABATE_DIF DIF ON RA.ID_REGISTRO_ABATE = DIF.ID_REGISTRO_ABATE",
                    "  JOIN VELKO_PEC.LOTE_ABATE LA ON RA.ID_LOTE_ABATE = LA.ID_LOTE_ABATE",
                    "  LEFT JOIN VELKO_PEC.ESPECIE_GADO EG ON RA.ID_ESPECIE = EG.ID_ESPECIE_GADO",
                    "  JOIN VELKO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO",
                    "  JOIN VELKO_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO",
                    " WHERE RA.CODIGO_EMPRESA = :CODIGO_EMPRESA AND RA.DATA_ABATE = :DATA_ABATE",
                    "   AND SUBSTR(TRIM(RA.CRACHA),1,4 ) = TRIM(:CRACHA) AND :TIPO_LEITURA = 'C'"});
    carcaca.paramByName("CODIGO_EMPRESA").setInteger(1);
    carcaca.paramByName("DATA_ABATE").setDate(dia);
    // Only the first four characters of the trimmed badge are compared, so a stored badge that
    // continues after "1001" would match as well.
    carcaca.paramByName("CRACHA").setString(QStringLiteral("1001"));
    // This value switches the branch on. With any other reading type the condition is false for
    // every carcass and the result is empty.
    carcaca.paramByName("TIPO_LEITURA").setString(QStringLiteral("C"));
    carcaca.open();
    // A carcass with two DIF rows would appear twice, so the single record also shows that the
    // optional join does not multiply it.
    QCOMPARE(carcaca.recordCount(), 1);
    QCOMPARE(carcaca.fieldByName("ID_REGISTRO_ABATE").asInteger(), 1LL);
    // 'S' requires a DIF row for carcass 1 with exit weights that do not add up to 0.
    QCOMPARE(carcaca.fieldByName("TIPO_MOVIMENTO").asString(), QStringLiteral("S"));
    QVERIFY(carcaca.fieldByName("PESO_MINIMO").asFloat() > 0);

    // The carcass label's own statement, with the parameters the label generator binds.
    db::Query etiqueta;
    // The label's SQL is itself data: it is read from the layout row and then run. A change to the
    // demo layout can therefore break the checks below without any change here.
    etiqueta.setSql(scalar("SELECT L.SQL FROM VELKO_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = 1 AND L.NOVO_LAYOUT = 1")
                        .toString());
    // prepare reports the parameters it finds in the text, and both the set and the order must
    // match. A parameter added to the stored SQL fails here, before it could be left unbound.
    QCOMPARE(etiqueta.prepare(), (QStringList{"BANDA", "ID_CARCACA_PESAGEM"}));
    // The half is passed as a number and comes back as a letter: 2 must be printed as "B", which
    // is compared below.
    etiqueta.paramByName("BANDA").setInteger(2);
    // The weighing key is looked up through carcass 1 instead of being written as a constant, so
    // the test does not depend on how the demo data numbers its weighings. It is bound as a
    // floating-point value.
    etiqueta.paramByName("ID_CARCACA_PESAGEM")
        .setFloat(scalar("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1").toDouble());
    etiqueta.open();
    QCOMPARE(etiqueta.recordCount(), 1);
    QCOMPARE(etiqueta.fieldByName("CRACHA").asString(), QStringLiteral("1001"));
    QCOMPARE(etiqueta.fieldByName("BANDA").asString(), QStringLiteral("B"));
    QCOMPARE(etiqueta.fieldByName("COD_BARRA").asString(), QStringLiteral("R0000000000001"));
    // Weight and destination are only checked for being plausible and present, so the demo data
    // may change them without breaking the test.
    QVERIFY(etiqueta.fieldByName("PESO").asFloat() > 100);
    QVERIFY(!etiqueta.fieldByName("DESTINO").asString().isEmpty());

    // Halves of lot 1 already weighed: carcasses 1-10 and 22-23 both halves,
    // 11-15 and 21 half A.
    const QVariant qtde = scalar("select sum(qtde) qtde from (select 1 qtde from velko_pec.registro_abate "
                                 "where id_lote_abate = :id_lote_abate and data_pesagem_banda_a is not null "
                                 "union all select 1 qtde from velko_pec.registro_abate "
                                 "where id_lote_abate = :id_lote_abate and data_pesagem_banda_b is not null) t",
                                 {{"id_lote_abate", 1.0}});
    // Carcasses 1-10 give 20 halves, 22-23 give 4, 11-15 give 5 and 21 gives 1, so 30 in all. The
    // query adds a 1 for each weighed half, and it needs union all for that: a plain union would
    // merge the equal rows into one and the sum would be 1.
    QCOMPARE(qtde.toInt(), 2 * 10 + 2 * 2 + 5 + 1);
}

// Supplies main with a QCoreApplication, so the suite runs without a display. The moc file is
// included below because a Q_OBJECT class defined in a source file needs its generated code in the
// same translation unit.
QTEST_GUILESS_MAIN(TestSuiteSchema)
#include "test_suite_schema.moc"
