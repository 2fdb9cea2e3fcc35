/*
 * Keeps a scale link alive with two timers: a single-shot one that notices silence and a repeating
 * one that reopens the reader. A reader text marks the link as good, while silence, an error or a
 * closed connection goes through perde(), which starts the retries. A successful open only stops
 * the retries; a lost link counts as back once a text arrives. Events are ignored outside the span
 * between inicia() and para().
 */
#include "VigiaBalanca.h"

#include "LeitorBalanca.h"

#include <QTimer>

namespace peripherals {

VigiaBalanca::VigiaBalanca(LeitorBalanca &leitor, QObject *parent)
    : QObject(parent), m_leitor(leitor), m_silencio(new QTimer(this)), m_reconexao(new QTimer(this))
{
    m_silencio->setSingleShot(true);
    m_silencio->setInterval(m_prazoSilencioMs);
    m_reconexao->setInterval(m_intervaloReconexaoMs);
    connect(&m_leitor, &LeitorBalanca::leitura, this, &VigiaBalanca::textoRecebido);
    connect(&m_leitor, &LeitorBalanca::textoEmPausa, this, &VigiaBalanca::textoRecebido);
    connect(&m_leitor, &LeitorBalanca::estadoConexao, this, &VigiaBalanca::estadoConexao);
    connect(m_silencio, &QTimer::timeout, this, &VigiaBalanca::silencio);
    connect(m_reconexao, &QTimer::timeout, this, &VigiaBalanca::reabre);
}

VigiaBalanca::~VigiaBalanca() = default;

void VigiaBalanca::setPrazoSilencioMs(int ms)
{
    m_prazoSilencioMs = ms;
    m_silencio->setInterval(ms);
}

void VigiaBalanca::setIntervaloReconexaoMs(int ms)
{
    m_intervaloReconexaoMs = ms;
    m_reconexao->setInterval(ms);
}

void VigiaBalanca::inicia()
{
    m_ativa = true;
    m_perdida = false;
    // Set around abre() so that a close reported during the call is not taken as a loss.
    m_abrindo = true;
    m_leitor.abre();
    m_abrindo = false;
    m_ultimoTexto.start();
    m_silencio->start(m_prazoSilencioMs);
}

void VigiaBalanca::para()
{
    // Cleared before fecha(), so a closing reported by that call is ignored in estadoConexao().
    m_ativa = false;
    m_perdida = false;
    m_silencio->stop();
    m_reconexao->stop();
    m_leitor.fecha();
}

void VigiaBalanca::textoRecebido()
{
    if (!m_ativa)
        return;
    // The silence timer looks at this when it fires: no timer is restarted per text.
    m_ultimoTexto.start();
    if (!m_perdida)
        return;
    m_perdida = false;
    m_reconexao->stop();
    emit ligacaoAlterada(true, {});
}

void VigiaBalanca::silencio()
{
    if (!m_ativa)
        return;
    // With the 3000 ms limit and a text 1000 ms ago, resto is 2000 and the timer sleeps just that
    // long; start() also overwrites the interval, hence the full span passed again further down.
    const qint64 resto = m_prazoSilencioMs - m_ultimoTexto.elapsed();
    if (resto > 0) {
        m_silencio->start(int(resto));
        return;
    }
    m_silencio->start(m_prazoSilencioMs);
    perde(tr("a balança não envia leituras há %1 s").arg(m_prazoSilencioMs / 1000.0, 0, 'f', 1), {});
}

void VigiaBalanca::estadoConexao(EstadoConexao estado, const QString &texto)
{
    if (!m_ativa)
        return;
    if (estado == EstadoConexao::Aberta) {
        // Connected again: the texts say whether the scale is back (the
        // silence timer tries again when they do not come).
        m_reconexao->stop();
        m_ultimoTexto.start();
        m_silencio->start(m_prazoSilencioMs);
        emit aberta();
        return;
    }
    // Closing a device to open it again is no loss.
    if (m_abrindo)
        return;
    perde(estado == EstadoConexao::Erro ? tr("a ligação falhou") : tr("ligação encerrada"), texto);
}

void VigiaBalanca::perde(const QString &motivo, const QString &detalhe)
{
    emit interrompida(detalhe);
    // A running timer is left alone, since restarting it at each failure would push the next retry
    // back.
    if (!m_reconexao->isActive())
        m_reconexao->start();
    // Later failures of the same loss still emit interrompida() but not a second
    // ligacaoAlterada(false).
    if (m_perdida)
        return;
    m_perdida = true;
    emit ligacaoAlterada(false, motivo);
}

void VigiaBalanca::reabre()
{
    if (!m_ativa) {
        m_reconexao->stop();
        return;
    }
    m_abrindo = true;
    m_leitor.abre(false);
    m_abrindo = false;
}

} // namespace peripherals
