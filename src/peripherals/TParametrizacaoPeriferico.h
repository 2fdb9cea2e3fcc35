/*
 * Holds the device settings of a terminal as plain values, together with the enums and text
 * converters for their parity and flow-control fields. The struct has no methods and checks
 * nothing, so whoever fills it keeps the fields consistent. The same group of link fields (port,
 * speed, data bits, stop bits, parity and flow control) comes back for different devices, told
 * apart by a suffix or a prefix. The converters take a column's text and return the value to store
 * in such a field.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace peripherals {

// ppNenhum is the zero value and the default of the parity fields, while paridadeDoTexto() answers
// ppEspaco for an empty text; a caller that wants no parity for an empty column must keep the
// default and not convert.
enum TParidadePeriferico : quint8 { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };

// To leave a field unchanged on an unknown text, pass its present value to controleFluxoDoTexto()
// as atual; without that argument the unknown text gives cfNenhum.
enum TControleFluxo : quint8 { cfNenhum, cfHardware, cfSoftware };

// The peripheral parameters of one terminal: scale, scanners, pH meter,
// classification equipment and printers. A value owned by its caller; the
// initial values are those of a terminal without a parameter row.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    qint32 TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    // Starts at 1 like the next field, where the other integers start at 0, so a terminal without
    // a row does not get zero here.
    qint32 UtilizaEstabilizacaoBalanca = 1;
    qint32 UtilizaEstabilizacaoBalancao = 1;
    qint32 TamanhoBuffer = 0;
    qint32 TamanhoString = 0;
    qint32 NumeroDecimais = 0;
    qint32 CaracterInicio = 0;
    qint32 CaracterFim = 0;
    qint32 PosicoesInicioPeso = 0;
    qint32 PosicoesInicioEstab = 0;
    qint32 QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0.0;
    qint32 BitsSegundos = 0;
    qint32 BitsDados = 0;
    // A double because serial lines also know 1.5 stop bits; that value is exact in binary, so
    // comparing with it works.
    double BitsParada = 0.0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    qint32 IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    qint32 BitsSegundosLeitor = 0;
    qint32 BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0.0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    qint32 EnviarFeedBackLeitorSerial = 0;
    qint32 FormaEnvioPeso = 0;
    qint32 PosicaoInicioIndicadorPesagem = 0;
    qint32 TamanhoIndicadorPesagem = 0;
    qint32 AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    qint32 BitsSegundosLeitor2 = 0;
    qint32 BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0.0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    qint32 EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    qint32 BitsSegundosLeitorPH = 0;
    qint32 BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0.0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    qint32 TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    qint32 TamanhoMedicaoPH = 0;
    qint32 PosicaoInicioMedicaoPH = 0;
    qint32 NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    qint32 TerminalSemPortaSerial = 0;
    qint32 utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    qint32 EquipClasBitsSegundos = 0;
    qint32 EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0.0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    qint16 PosicaoInicialToucinho = 0;
    qint16 TamanhoToucinho = 0;
    qint16 PosicaoInicialLombo = 0;
    qint16 TamanhoLombo = 0;
    qint16 PosicaoCarneMagra = 0;
    qint16 TamanhoCarneMagra = 0;
    qint16 ComandoLeituraPrix = 0;
    qint16 protocoloBalancaPrix = 0;
    qint16 trocarProdBalancaZerada = 0;
    qint16 protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;  // "S" serial, "I" TCP
    QString balancaIP;
    qint16 balancaIpPorta = 0;
    qint16 terminalDIF = 0;
    qint16 detectar_porta_serial = 0;
    // Holds a double zero from the start, so isNull() is false and a test for an id that was not
    // filled in has to compare the value.
    QVariant id_parametro_balanca_item = 0.0;
    QVariant id_parametro_balanca = 0.0;
};

// Parity column text: "NENHUM", "PAR", "ÍMPAR" (accented), "MARCA"; anything
// else, the unaccented word included, is space parity.
TParidadePeriferico paridadeDoTexto(const QString &texto);
// Flow-control column text: "NENHUM", "HARDWARE", "SOFTWARE"; anything else
// keeps the given value.
TControleFluxo controleFluxoDoTexto(const QString &texto, TControleFluxo atual = cfNenhum);

} // namespace peripherals
