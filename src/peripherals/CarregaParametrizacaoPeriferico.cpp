/*
 * Loads the device settings of one weighing terminal: a single SELECT joins the terminal's row to
 * one of its scale items and to that item's scale model, and the first row found is copied into a
 * TParametrizacaoPeriferico. Precedence between item, terminal and model is settled inside the
 * SQL, so the copying code just reads the resulting columns. Columns are looked up by name, so a
 * field read in the loader needs a column of that name in the select list. The item number chooses
 * the filter, and both forms of the statement declare the same three parameters, which lets the
 * loader bind them without knowing which form it got.
 */
#include "CarregaParametrizacaoPeriferico.h"

#include "db/Query.h"

namespace peripherals {

namespace {

// Select list, one column per entry and without trailing commas, since sqlRotinasBalanca adds
// them. In the entries that pair PBI with P, the item's value wins and the terminal's fills in
// when the item's is null: an item with BITS_SEGUNDOS null under a terminal with 9600 gives 9600.
// An item value of 0 is not null, so it still overrides. Each COALESCE needs its alias, because
// the loader finds the column by that name. Plain P columns are the same for every item; plain PBI
// columns are null when no item is joined.
const char *const itensSelecao[] = {
    "COALESCE(PBI.ARMAZENA_BUFFER ,P.ARMAZENA_BUFFER ) ARMAZENA_BUFFER",
    "COALESCE(PBI.BITS_DADOS,P.BITS_DADOS) BITS_DADOS",
    "COALESCE(PBI.BITS_PARADA,P.BITS_PARADA ) BITS_PARADA",
    "COALESCE(PBI.BITS_SEGUNDOS,P.BITS_SEGUNDOS) BITS_SEGUNDOS",
    "COALESCE(PBI.CARACTER_ESTAB,P.CARACTER_ESTAB)  CARACTER_ESTAB",
    "COALESCE(PBI.CARACTER_ZERADA,P.CARACTER_ZERADA)CARACTER_ZERADA",
    "COALESCE(PBI.CASAS_DECIMAIS_ARREDONDA_PESO,P.CASAS_DECIMAIS_ARREDONDA_PESO) CASAS_DECIMAIS_ARREDONDA_PESO",
    "COALESCE(PBI.CONTROLE_FLUXO,P.CONTROLE_FLUXO) CONTROLE_FLUXO",
    "COALESCE(PBI.FIM_STRING,P.FIM_STRING) FIM_STRING",
    "COALESCE(PBI.INICIO_STRING,P.INICIO_STRING)INICIO_STRING",
    "COALESCE(PBI.INTERVALO_PESO,P.INTERVALO_PESO)INTERVALO_PESO",
    "COALESCE(PBI.MASCARA_STRING_PESO,P.MASCARA_STRING_PESO)MASCARA_STRING_PESO",
    "COALESCE(PBI.NUMERO_DECIMAIS,P.NUMERO_DECIMAIS) NUMERO_DECIMAIS",
    "COALESCE(PBI.PARIDADE,P.PARIDADE) PARIDADE",
    "COALESCE(PBI.PORTA,P.PORTA)  PORTA",
    "COALESCE(PBI.POSICOES_ESTAB,P.POSICOES_ESTAB )POSICOES_ESTAB",
    "COALESCE(PBI.POSICOES_PESO,P.POSICOES_PESO)POSICOES_PESO",
    "COALESCE(PBI.QUANTIDADE_VERIFICACAO_PESO,P.QUANTIDADE_VERIFICACAO_PESO) QUANTIDADE_VERIFICACAO_PESO",
    "COALESCE(PBI.SLEEP,P.SLEEP) SLEEP",
    "COALESCE(PBI.TAMANHO_STRING,P.TAMANHO_STRING)  TAMANHO_STRING",
    "COALESCE(PBI.UTILIZA_ESTABILIZACAO_BALANCA,P.UTILIZA_ESTABILIZACAO_BALANCA)UTILIZA_ESTABILIZACAO_BALANCA",
    "COALESCE(PBI.VARIACAO_VERIFICACAO_PESO,P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO",
    "COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA",
    "COALESCE(B.ROTINA, 'G') ROTINA",
    "P.UTILIZA_ESTABILIZACAO_BALANCAO",
    "p.PORTA_LEITOR",
    "p.TIPO_LEITOR",
    "P.STRING_INICIO_LEITOR",
    "P.STRING_FIM_LEITOR",
    "P.BITS_SEGUNDOS_LEITOR",
    "P.BITS_DADOS_LEITOR",
    "P.BITS_PARADA_LEITOR",
    "P.USA_SPOOL_IMPRESSAO_ETIQUETA",
    "P.TERMINAL_SEM_PORTA_SERIAL",
    "P.PARIDADE_LEITOR",
    "P.CONTROLE_FLUXO_LEITOR",
    "P.TAMANHO_STRING_LEITOR_PH",
    "P.NUMERO_DECIMAIS_MEDICAO_PH",
    "P.POSICAO_INICIO_MEDICAO_PH",
    "P.TAMANHO_MEDICAO_PH",
    "P.STRING_FIM_LEITOR_PH",
    "P.STRING_INICIO_LEITOR_PH",
    "P.CONTROLE_FLUXO_LEITOR_PH",
    "P.BITS_PARADA_LEITOR_PH",
    "P.PARIDADE_LEITOR_PH",
    "P.BITS_DADOS_LEITOR_PH",
    "P.BITS_SEGUNDOS_LEITOR_PH",
    "P.PORTA_LEITOR_PH",
    "P.TIPO_LEITOR_PH",
    "P.UTILIZA_RFID",
    "P.UTILIZA_LEITOR_PH",
    "P.EQUIP_CLAS_CONFIRMACAO_AUTO",
    "P.EQUIP_CLAS_CARC_INI_STR",
    "P.EQUIP_CLAS_CARC_FIM_STR",
    "P.EQUIP_CLAS_UTILIZA",
    "P.EQUIP_CLAS_PORTA",
    "P.EQUIP_CLAS_BITS_SEGUNDOS",
    "P.EQUIP_CLAS_BITS_DADOS",
    "P.EQUIP_CLAS_PARIDADE",
    "P.EQUIP_CLAS_BITS_PARADA",
    "P.EQUIP_CLAS_CONTROLE_FLUXO",
    "P.EQUIP_CLAS_INICIO_TOUCINHO",
    "P.EQUIP_CLAS_TAMANHO_TOUCINHO",
    "P.EQUIP_CLAS_INICIO_LOMBO",
    "P.EQUIP_CLAS_TAMANHO_LOMBO",
    "P.EQUIP_CLAS_INICIO_PCM",
    "P.EQUIP_CLAS_TAMANHO_PCM",
    "PBI.COMANDO_LEITURA_BALANCA",
    "PBI.PROTOCOLO_CAPTURA_PESO",
    "P.TROCAR_PROD_BALANCA_ZERADA",
    "PBI.COMUNICACAO",
    "PBI.id_parametro_balanca_item",
    "PBI.detectar_porta_serial",
    "PBI.IP",
    "PBI.IP_PORTA",
    "P.PORTA_IMPRESSORA_1",
    "P.PORTA_IMPRESSORA_2",
    "P.TERMINAL_DIF",
    "PBI.ID_PARAMETRO_BALANCA_ITEM",
    "COALESCE(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER",
    "P.ENVIAR_FEEDBACK_LEITOR_SERIAL",
    "P.TIPO_LEITOR_2",
    "P.PORTA_LEITOR_2",
    "P.BITS_SEGUNDOS_LEITOR_2",
    "P.BITS_DADOS_LEITOR_2",
    "P.PARIDADE_LEITOR_2",
    "P.BITS_PARADA_LEITOR_2",
    "P.CONTROLE_FLUXO_LEITOR_2",
    "P.TAMANHO_STRING_LEITOR_2",
    "P.STRING_INICIO_LEITOR_2",
    "P.STRING_FIM_LEITOR_2",
    "P.ENV_FEEDBACK_LEITOR_SERIAL_2",
    "P.ATIVA_LEITOR_2",
    "P.ID_PARAMETRO_BALANCA",
    "COALESCE(PBI.FORMA_ENVIO_PESO,B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO",
    "COALESCE(PBI.POSICAO_INICIO_SEQ_PESAGEM,B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM",
    "COALESCE(PBI.TAMANHO_SEQ_PESAGEM,B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM",
};

// Device names keep their case where the platform's names are case-sensitive.
QString nomePorta(const QString &texto)
{
#ifdef Q_OS_WIN
    // Port names ignore case on Windows, so "com3" and "COM3" are brought to one spelling.
    return texto.toUpper();
#else
    // A path such as /dev/ttyUSB0 would name another file if its case changed.
    return texto;
#endif
}

qint32 inteiro(db::Query &q, const char *coluna)
{
    return qint32(q.fieldByName(QLatin1String(coluna)).asInteger());
}

// For fields of 16 bits: only values from -32768 to 32767 come through unchanged.
qint16 curto(db::Query &q, const char *coluna)
{
    return qint16(q.fieldByName(QLatin1String(coluna)).asInteger());
}

double real(db::Query &q, const char *coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asFloat();
}

QString texto(db::Query &q, const char *coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asString();
}

// Only the number 1 counts as yes; 0, 2 or a negative number gives false.
bool umSim(db::Query &q, const char *coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asInteger() == 1;
}

} // namespace

// Returns the statement as separate lines. Whatever the item, it declares NOME_ESTACAO,
// CODIGO_EMPRESA and ITEM_BALANCA, and a caller has to bind all three before opening it.
QStringList sqlRotinasBalanca(int itemBalanca)
{
    const QString recuo(7, u' ');
    QStringList sql;
    sql << QStringLiteral("SELECT /*ROTINASBALANCA*/");
    const int n = int(std::size(itensSelecao));
    // The last entry gets no comma, because one standing before FROM would be a syntax error. The
    // test compares with the array's size, so entries can be added at the end without touching the
    // loop.
    for (int i = 0; i < n; ++i)
        sql << recuo + QLatin1String(itensSelecao[i]) + (i + 1 < n ? QStringLiteral(",") : QString());
    // Outer joins: the terminal row alone yields a row, with the item and
    // model columns null.
    sql << recuo + QStringLiteral("FROM VELKO_PCP.PARAMETRO_BALANCA P")
        << recuo + QStringLiteral("LEFT JOIN VELKO_PCP.PARAMETRO_BALANCA_ITEM PBI")
        << recuo + QStringLiteral("  ON P.ID_PARAMETRO_BALANCA     = PBI.ID_PARAMETRO_BALANCA")
        << recuo + QStringLiteral("LEFT JOIN VELKO_PCP.BALANCA B")
        << recuo + QStringLiteral("  ON PBI.ID_BALANCA             = B.ID_BALANCA")
        << recuo + QStringLiteral("WHERE P.ESTACAO                  = :NOME_ESTACAO")
        << recuo + QStringLiteral("AND P.CODIGO_EMPRESA           = :CODIGO_EMPRESA");
    // This condition on PBI also discards the row the outer join makes for a terminal without
    // items, since a null never equals the number. An item number that does not belong to the
    // terminal therefore gives no row at all, not the terminal's own values.
    if (itemBalanca != 0) {
        sql << recuo + QStringLiteral("AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
    } else {
        // A null PADRAO counts as 1, which keeps three cases: an item marked as default, an item
        // never marked, and the lone terminal row with no item joined. A terminal whose items all
        // hold PADRAO 0 gives no row. The second condition is true for the bound 0 and filters
        // nothing; it is there so that ITEM_BALANCA exists in this form too and can be bound.
        sql << recuo + QStringLiteral("AND COALESCE(PBI.PADRAO,1)            = 1")
            << recuo + QStringLiteral("AND :ITEM_BALANCA = :ITEM_BALANCA");
    }
    return sql;
}

TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int codigoEmpresa, const QString &nomeEstacao)
{
    return CarregaParametrizacaoPeriferico(codigoEmpresa, nomeEstacao, 0);
}

// Runs the statement once and maps its row field by field. Nothing is caught here, so a failing
// query leaves no partly filled result behind: the caller gets the exception instead.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int codigoEmpresa, const QString &nomeEstacao,
                                                          int itemBalanca)
{
    // Returned as constructed when the query finds no row.
    TParametrizacaoPeriferico p;

    db::Query q;
    q.setSql(sqlRotinasBalanca(itemBalanca));
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setString(nomeEstacao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa);
    q.paramByName(QStringLiteral("ITEM_BALANCA")).setInteger(itemBalanca);
    q.open();
    // Must come before any field is read, as there is no current row to read from.
    if (q.isEmpty())
        return p;
    // Only the first row is used; if several items pass the default filter, the others are
    // ignored.
    q.first();

    // Set only once a row exists, so a caller can tell loaded settings from initial ones.
    p.Parametrizado = true;
    p.ArmazenaBuffer = umSim(q, "ARMAZENA_BUFFER");
    // The scale model's name, or the terminal's own BALANCA when no model is joined. Upper case
    // makes later comparisons independent of how the name was typed.
    p.Balanca = texto(q, "NOME_MODELO_BALANCA").toUpper();
    // The SQL supplies 'G' when there is no model or its ROTINA is null, so a terminal without a
    // scale item still gets a routine letter.
    p.TipoRotinaBalanca = texto(q, "ROTINA").toUpper();
    p.PortaComunicacao = nomePorta(texto(q, "PORTA"));
    p.TempoEspera = inteiro(q, "SLEEP");
    // One character is kept: "ST" gives "S". Empty text stays empty, because left(1) does not fail
    // on it, so code using this field has to allow for no character.
    p.CaracterEstab = texto(q, "CARACTER_ESTAB").left(1);
    p.CaracterOsc = texto(q, "CARACTER_ZERADA").left(1);
    p.MascaraStringPeso = texto(q, "MASCARA_STRING_PESO");
    p.UtilizaEstabilizacaoBalanca = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCA");
    p.UtilizaEstabilizacaoBalancao = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCAO");
    // The SQL already turns a null into 0 here, and the terminal has no fallback column for it.
    p.TamanhoBuffer = inteiro(q, "TAMANHO_BUFFER");
    p.TamanhoString = inteiro(q, "TAMANHO_STRING");
    p.NumeroDecimais = inteiro(q, "NUMERO_DECIMAIS");
    p.CaracterInicio = inteiro(q, "INICIO_STRING");
    p.CaracterFim = inteiro(q, "FIM_STRING");
    p.PosicoesInicioPeso = inteiro(q, "POSICOES_PESO");
    p.PosicoesInicioEstab = inteiro(q, "POSICOES_ESTAB");
    p.QuantidadeVerificacaoPeso = inteiro(q, "QUANTIDADE_VERIFICACAO_PESO");
    p.VariacaoVerificacaoPeso = double(inteiro(q, "VARIACAO_VERIFICACAO_PESO"));
    p.BitsSegundos = inteiro(q, "BITS_SEGUNDOS");
    p.BitsDados = inteiro(q, "BITS_DADOS");
    // Read as a real number so that 1.5 stop bits survives.
    p.BitsParada = real(q, "BITS_PARADA");
    // Parity and flow control are stored as text. Scale, readers and classification equipment go
    // through the same two converters, so a change in the accepted texts affects all of them.
    p.Paridade = paridadeDoTexto(texto(q, "PARIDADE"));
    p.ControleFluxo = controleFluxoDoTexto(texto(q, "CONTROLE_FLUXO"));
    p.IntervaloPeso = inteiro(q, "INTERVALO_PESO");
    // The reader settings come from the terminal's row alone, so choosing another scale item does
    // not change them.
    p.PortaComunicacaoLeitor = nomePorta(texto(q, "PORTA_LEITOR"));
    p.TipoLeitor = texto(q, "TIPO_LEITOR");
    p.StringInicioLeitor = texto(q, "STRING_INICIO_LEITOR");
    p.StringFimLeitor = texto(q, "STRING_FIM_LEITOR");
    p.BitsSegundosLeitor = inteiro(q, "BITS_SEGUNDOS_LEITOR");
    p.BitsDadosLeitor = inteiro(q, "BITS_DADOS_LEITOR");
    p.BitsParadaLeitor = real(q, "BITS_PARADA_LEITOR");
    p.ParidadeLeitor = paridadeDoTexto(texto(q, "PARIDADE_LEITOR"));
    p.ControleFluxoLeitor = controleFluxoDoTexto(texto(q, "CONTROLE_FLUXO_LEITOR"));
    p.EnviarFeedBackLeitorSerial = inteiro(q, "ENVIAR_FEEDBACK_LEITOR_SERIAL");
    // These three fall back to the scale model, not to the terminal, when the item leaves them
    // null.
    p.FormaEnvioPeso = inteiro(q, "FORMA_ENVIO_PESO");
    p.PosicaoInicioIndicadorPesagem = inteiro(q, "POSICAO_INICIO_SEQ_PESAGEM");
    p.TamanhoIndicadorPesagem = inteiro(q, "TAMANHO_SEQ_PESAGEM");
    // The second reader repeats the first one's settings under the suffix _2; the feedback column
    // is the exception, with its name shortened to ENV_FEEDBACK.
    p.AtivaLeitor2 = inteiro(q, "ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = nomePorta(texto(q, "PORTA_LEITOR_2"));
    p.TipoLeitor2 = texto(q, "TIPO_LEITOR_2");
    p.StringInicioLeitor2 = texto(q, "STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = texto(q, "STRING_FIM_LEITOR_2");
    p.BitsSegundosLeitor2 = inteiro(q, "BITS_SEGUNDOS_LEITOR_2");
    p.BitsDadosLeitor2 = inteiro(q, "BITS_DADOS_LEITOR_2");
    p.BitsParadaLeitor2 = real(q, "BITS_PARADA_LEITOR_2");
    p.ParidadeLeitor2 = paridadeDoTexto(texto(q, "PARIDADE_LEITOR_2"));
    p.ControleFluxoLeitor2 = controleFluxoDoTexto(texto(q, "CONTROLE_FLUXO_LEITOR_2"));
    p.EnviarFeedBackLeitorSerial2 = inteiro(q, "ENV_FEEDBACK_LEITOR_SERIAL_2");
    p.PortaComunicacaoLeitorPH = nomePorta(texto(q, "PORTA_LEITOR_PH"));
    p.TipoLeitorPH = texto(q, "TIPO_LEITOR_PH");
    p.BitsSegundosLeitorPH = inteiro(q, "BITS_SEGUNDOS_LEITOR_PH");
    p.BitsDadosLeitorPH = inteiro(q, "BITS_DADOS_LEITOR_PH");
    p.BitsParadaLeitorPH = real(q, "BITS_PARADA_LEITOR_PH");
    p.ParidadeLeitorPH = paridadeDoTexto(texto(q, "PARIDADE_LEITOR_PH"));
    p.ControleFluxoLeitorPH = controleFluxoDoTexto(texto(q, "CONTROLE_FLUXO_LEITOR_PH"));
    p.TerminalPossuiLeitorPH = inteiro(q, "UTILIZA_LEITOR_PH");
    p.StringInicioLeitorPH = texto(q, "STRING_INICIO_LEITOR_PH");
    p.StringFimLeitorPH = texto(q, "STRING_FIM_LEITOR_PH");
    p.TamanhoMedicaoPH = inteiro(q, "TAMANHO_MEDICAO_PH");
    p.PosicaoInicioMedicaoPH = inteiro(q, "POSICAO_INICIO_MEDICAO_PH");
    p.NumeroDecimaisMedicaoPH = inteiro(q, "NUMERO_DECIMAIS_MEDICAO_PH");
    p.UsaSpoolImpressaoEtiqueta = umSim(q, "USA_SPOOL_IMPRESSAO_ETIQUETA");
    // Kept as the raw number, unlike the yes/no flag above, so code using it has to compare it
    // with a value itself.
    p.TerminalSemPortaSerial = inteiro(q, "TERMINAL_SEM_PORTA_SERIAL");
    p.utilizaRFID = inteiro(q, "UTILIZA_RFID");
    p.EquipClasConfirmacaoAuto = umSim(q, "EQUIP_CLAS_CONFIRMACAO_AUTO");
    p.EquipClasCarcIniStr = texto(q, "EQUIP_CLAS_CARC_INI_STR");
    p.EquipClasCarcFimStr = texto(q, "EQUIP_CLAS_CARC_FIM_STR");
    p.EquipClasPortaComunicacao = nomePorta(texto(q, "EQUIP_CLAS_PORTA"));
    p.EquipClasBitsSegundos = inteiro(q, "EQUIP_CLAS_BITS_SEGUNDOS");
    p.EquipClasBitsDados = inteiro(q, "EQUIP_CLAS_BITS_DADOS");
    p.EquipClasBitsParada = double(inteiro(q, "EQUIP_CLAS_BITS_PARADA"));
    p.EquipClasParidade = paridadeDoTexto(texto(q, "EQUIP_CLAS_PARIDADE"));
    p.EquipClasControleFluxo = controleFluxoDoTexto(texto(q, "EQUIP_CLAS_CONTROLE_FLUXO"));
    // Three measures follow, each as a start position and a length; the PCM columns fill the
    // CarneMagra pair.
    p.PosicaoInicialToucinho = curto(q, "EQUIP_CLAS_INICIO_TOUCINHO");
    p.TamanhoToucinho = curto(q, "EQUIP_CLAS_TAMANHO_TOUCINHO");
    p.PosicaoInicialLombo = curto(q, "EQUIP_CLAS_INICIO_LOMBO");
    p.TamanhoLombo = curto(q, "EQUIP_CLAS_TAMANHO_LOMBO");
    p.PosicaoCarneMagra = curto(q, "EQUIP_CLAS_INICIO_PCM");
    p.TamanhoCarneMagra = curto(q, "EQUIP_CLAS_TAMANHO_PCM");
    p.ComandoLeituraPrix = curto(q, "COMANDO_LEITURA_BALANCA");
    // Reads the same column as protocoloCapturaPeso below, so both fields leave here with equal
    // values.
    p.protocoloBalancaPrix = curto(q, "PROTOCOLO_CAPTURA_PESO");
    p.trocarProdBalancaZerada = curto(q, "TROCAR_PROD_BALANCA_ZERADA");
    p.protocoloCapturaPeso = curto(q, "PROTOCOLO_CAPTURA_PESO");
    // Printer ports keep the case they are stored in on every platform, as they do not pass
    // through nomePorta.
    p.portaImpressora1 = texto(q, "PORTA_IMPRESSORA_1");
    p.portaImpressora2 = texto(q, "PORTA_IMPRESSORA_2");
    // Connection type, address and port exist only on the scale item; with no item joined these
    // columns are null.
    p.balancaComunicacao = texto(q, "COMUNICACAO");
    p.balancaIP = texto(q, "IP");
    p.balancaIpPorta = curto(q, "IP_PORTA");
    p.terminalDIF = curto(q, "TERMINAL_DIF");
    p.detectar_porta_serial = curto(q, "detectar_porta_serial");
    // Read through real, so identifiers beyond the 32-bit range still fit; a double holds whole
    // numbers exactly up to 9007199254740992. This one is null in the row of a terminal without
    // items, while the terminal's identifier below comes from the row the WHERE clause matched.
    p.id_parametro_balanca_item = real(q, "id_parametro_balanca_item");
    p.id_parametro_balanca = real(q, "ID_PARAMETRO_BALANCA");
    return p;
}

} // namespace peripherals
