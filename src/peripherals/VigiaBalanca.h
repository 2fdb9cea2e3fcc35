#pragma once

#include "EstadoConexao.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

namespace peripherals {

class LeitorBalanca;

// Watches the link of the scale while weighing runs: a socket error or
// disconnection, a serial port that goes away, or no text for
// prazoSilencioMs() makes the link lost, and the scale is opened again every
// intervaloReconexaoMs() (quietly: the loss is already being shown) until a
// text arrives, which makes it back.
//
// It hears the reader's texts before whoever connects to the reader after it
// was made, so a text that brings the link back is reported as such before
// anyone takes its reading.
class VigiaBalanca : public QObject {
    Q_OBJECT
public:
    explicit VigiaBalanca(LeitorBalanca &leitor, QObject *parent = nullptr);
    ~VigiaBalanca() override;

    // Opens the scale and starts watching it.
    void inicia();
    // Stops watching and closes the scale.
    void para();
    bool ativa() const { return m_ativa; }
    bool perdida() const { return m_perdida; }

    void setPrazoSilencioMs(int ms);
    int prazoSilencioMs() const { return m_prazoSilencioMs; }
    void setIntervaloReconexaoMs(int ms);
    int intervaloReconexaoMs() const { return m_intervaloReconexaoMs; }

signals:
    // The device (re)connected: readings taken before it belong to the old link.
    void aberta();
    // Each failure of the link, the first and every retry that fails, with
    // the system's own text when there is one (empty for a silence).
    void interrompida(const QString &detalhe);
    // The link was lost, with the reason in the station's words, or is back.
    void ligacaoAlterada(bool ligada, const QString &motivo);

private:
    void textoRecebido();
    void silencio();
    void estadoConexao(EstadoConexao estado, const QString &texto);
    void perde(const QString &motivo, const QString &detalhe);
    void reabre();

    LeitorBalanca &m_leitor;
    QTimer *m_silencio;
    QTimer *m_reconexao;
    QElapsedTimer m_ultimoTexto;
    int m_prazoSilencioMs = 3000;
    int m_intervaloReconexaoMs = 2000;
    bool m_ativa = false;
    bool m_perdida = false;
    bool m_abrindo = false;
};

} // namespace peripherals
