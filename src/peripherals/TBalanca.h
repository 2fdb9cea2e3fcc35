#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace peripherals {

// Scale string interpreter: turns one text received from an industrial scale
// into a weight and a stability verdict. It does no input or output; it keeps
// between texts what the verdict needs (previous weight and stability, the
// repetition counters, the weighing sequence number). Never reset by
// reconfiguring: the memory carries over from text to text.
class TBalanca {
public:
    TBalanca() = default;

    // Processes one text. Afterwards StringProcessada() tells whether it gave a
    // reading; Peso() and PesoEstavel() hold it (the previous reading again after
    // a rejected text). Never throws.
    void processarString(const QVariant &stringBalanca);

    // Appends a chunk of raw scale input and returns the next complete packet
    // (the TamanhoBuffer characters after the start character), or an empty
    // text while none is complete. Never throws.
    QString geraStringLeitura(const QString &str);

    qint16 PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(qint16 v) { FPosicaoCaracterEstabilizacao = v; }
    QString CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(const QString &v) { FCaracterPesoEstavel = v; }
    qint16 PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(qint16 v) { FPosicaoInicioPeso = v; }
    qint16 TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(qint16 v) { FTamanhoPeso = v; }
    qint16 CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(qint16 v) { FCasasDecimaisPeso = v; }
    // 1: the scale's indicator character; 0: repetition count; other: not stable.
    qint16 UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(qint16 v) { FUtilizaEstabilizacaoBalanca = v; }
    qint16 QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(qint16 v) { FQuantidadeVerificacoesPeso = v; }
    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool v) { FStringProcessada = v; }
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool v) { FUtilizaProtocoloPrt1 = v; }
    // 2: bracketed protocol; any other value: positional.
    qint16 ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(qint16 v) { FProtocoloCapturaPeso = v; }
    int CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(int v) { FCaracterInicioString = v; }
    // Required text length (0: no check); packet length of geraStringLeitura.
    qint16 TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(qint16 v) { FTamanhoBuffer = v; }
    // 1: the scale sends a weighing sequence number before the weight.
    qint16 FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(qint16 v) { FFormaEnvioPeso = v; }
    qint16 PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(qint16 v) { FPosicaoInicioIndicadorPesagem = v; }
    qint16 TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(qint16 v) { FTamanhoIndicadorPesagem = v; }

    // Decimal separator used to convert the fields; the workstation's number
    // format unless set (tests compare number formats in one process).
    QString separadorDecimal() const;
    void setSeparadorDecimal(const QString &separador);

private:
    double ExtraiPeso(const QString &texto) const;
    QString ExtraiCaracterEstabilizacao(const QString &texto) const;
    double ExtraiIndicadorPesagem(const QString &texto);
    double ExtraiPesoProtocolo(const QString &texto);
    double FatorCasasDecimais() const;
    void rejeita();

    qint16 FPosicaoCaracterEstabilizacao = 0;
    QString FCaracterPesoEstavel;
    qint16 FPosicaoInicioPeso = 0;
    qint16 FTamanhoPeso = 0;
    qint16 FCasasDecimaisPeso = 0;
    qint16 FUtilizaEstabilizacaoBalanca = 0;
    qint16 FQuantidadeVerificacoesPeso = 0;
    double FPesoAnterior = 0.0;
    double FPesoAnteriorChecagem = 0.0;
    double FPeso = 0.0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FPesoEstavelAnterior = false;
    bool FUtilizaProtocoloPrt1 = false;
    qint16 FProtocoloCapturaPeso = 0;
    QString FStringSerial;
    int FCaracterInicioString = 0;
    qint16 FTamanhoBuffer = 0;
    qint16 FFormaEnvioPeso = 0;
    qint16 FPosicaoInicioIndicadorPesagem = 0;
    qint16 FTamanhoIndicadorPesagem = 0;
    int QuantidadeVezesPesoVerificado = 0;
    int QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0.0;

    QString m_separadorDecimal;  // empty: the workstation's
};

} // namespace peripherals
