#include "LacoPesagem.h"

#include "CorrecaoPeso.h"
#include "FluxoPesagemDIF.h"
#include "IntervaloPeso.h"
#include "LogEstacao.h"
#include "shell/DecimalRounding.h"

#include <QTimer>
#include <algorithm>
#include <exception>

using peripherals::EstadoConexao;
using peripherals::LeituraBalanca;

LacoPesagem::LacoPesagem(FluxoPesagemDIF &fluxo, peripherals::LeitorBalanca &balanca, QObject *parent)
    : QObject(parent), m_fluxo(fluxo), m_balanca(balanca), m_silencio(new QTimer(this)),
      m_reconexao(new QTimer(this)), m_espera(new QTimer(this)), m_mostra(new QTimer(this))
{
    m_silencio->setSingleShot(true);
    m_silencio->setInterval(m_prazoSilencioMs);
    m_mostra->setSingleShot(true);
    m_mostra->setInterval(0);
    connect(m_mostra, &QTimer::timeout, this, &LacoPesagem::mostraPendente);
    m_reconexao->setInterval(m_intervaloReconexaoMs);
    m_espera->setSingleShot(true);
    // Texts are interpreted only while the workflow is not paused.
    m_balanca.setPausa([this] { return m_fluxo.pausa_leitura; });
    connect(&m_balanca, &peripherals::LeitorBalanca::leitura, this,
            [this](const LeituraBalanca &l, const QString &) { LeituraGenerica(l); });
    connect(&m_balanca, &peripherals::LeitorBalanca::textoEmPausa, this, [this] { textoEmPausa(); });
    connect(&m_balanca, &peripherals::LeitorBalanca::estadoConexao, this, &LacoPesagem::estadoConexao);
    connect(m_silencio, &QTimer::timeout, this, &LacoPesagem::vigia);
    connect(m_reconexao, &QTimer::timeout, this, &LacoPesagem::reabre);
    connect(m_espera, &QTimer::timeout, this, [this] {
        if (m_pendente) {
            const LeituraBalanca l = *m_pendente;
            m_pendente.reset();
            trata(l);
        }
    });
}

LacoPesagem::~LacoPesagem()
{
    m_balanca.setPausa({});
}

void LacoPesagem::configura(const peripherals::TParametrizacaoPeriferico &parametros)
{
    m_parametros = parametros;
    m_balanca.configura(parametros);
}

void LacoPesagem::setPrazoSilencioMs(int ms)
{
    m_prazoSilencioMs = ms;
    m_silencio->setInterval(ms);
}

void LacoPesagem::setIntervaloReconexaoMs(int ms)
{
    m_intervaloReconexaoMs = ms;
    m_reconexao->setInterval(ms);
}

void LacoPesagem::inicia(bool etiquetaVazia)
{
    m_fluxo.Nova_pesagem = true;
    m_ativa = true;
    m_perdida = false;
    m_frescas = 0;
    m_pendente.reset();
    m_abrindo = true;
    m_balanca.abre();
    m_abrindo = false;
    m_ultimoTexto.start();
    m_silencio->start(m_prazoSilencioMs);
    m_fluxo.pausa_leitura = etiquetaVazia;
}

void LacoPesagem::para()
{
    m_fluxo.Nova_pesagem = false;
    m_fluxo.pausa_leitura = true;
    m_ativa = false;
    m_perdida = false;
    m_pendente.reset();
    m_silencio->stop();
    m_reconexao->stop();
    m_espera->stop();
    mostraPendente();
    m_balanca.fecha();
}

QString LacoPesagem::sexoDaCarcaca() const
{
    db::Query &c = m_fluxo.modelo().Q_RegistroAbate;
    if (!c.isActive() || c.isEmpty())
        return {};
    return c.fieldByName(QStringLiteral("SEXO")).asString();
}

double LacoPesagem::pesoCorrigido(double G) const
{
    if (!(G > 0))
        return G;
    const FatoresPesagem fatores{m_fluxo.tipo_fator, m_fluxo.fator, m_fluxo.k, m_fluxo.fator_macho,
                                 m_fluxo.fator_femea};
    const double W = CorrigePeso(G, fatores, m_fluxo.tipo_fator == QLatin1String("A") ? sexoDaCarcaca() : QString());
    return AplicaIntervaloPeso(m_parametros.NumeroDecimais, m_parametros.IntervaloPeso, W);
}

ExibicaoPeso LacoPesagem::exibicao(double bruto, double liquido, ExibicaoPeso::Cor cor) const
{
    return ExibicaoPeso{true, bruto, m_fluxo.vTara, liquido, cor};
}

void LacoPesagem::exibeDepois(const ExibicaoPeso &e, Status status)
{
    // The newest figures win; a colour stays until another one comes.
    const ExibicaoPeso::Cor cor = e.cor == ExibicaoPeso::Cor::Mantem && m_exibicao ? m_exibicao->cor : e.cor;
    m_exibicao = e;
    m_exibicao->cor = cor;
    if (status != Status::Nenhum)
        m_status = status;
    if (!m_mostra->isActive())
        m_mostra->start();
}

void LacoPesagem::mostraPendente()
{
    m_mostra->stop();
    if (m_exibicao) {
        const ExibicaoPeso e = *m_exibicao;
        m_exibicao.reset();
        emit exibe(e);
    }
    const Status status = m_status;
    m_status = Status::Nenhum;
    if (status == Status::Estabilizando)
        emit mensagem(false, tr("Estabilizando Peso.."));
    else if (status == Status::Aguardando)
        emit mensagem(false, tr("Aguardando Pesagem.."));
}

void LacoPesagem::textoEmPausa()
{
    textoRecebido();
    exibeDepois(exibicao(0, 0 - m_fluxo.vTara, ExibicaoPeso::Cor::Mantem), Status::Nenhum);
}

void LacoPesagem::LeituraGenerica(const LeituraBalanca &leitura)
{
    textoRecebido();
    // The terminal's pause between texts: a text that comes sooner waits for
    // the rest of it, and a newer one takes its place (the user-interface
    // thread never sleeps).
    const int espera = m_parametros.TempoEspera;
    if (espera > 0 && m_ultimoTratado.isValid() && m_ultimoTratado.elapsed() < espera) {
        m_pendente = leitura;
        if (!m_espera->isActive())
            m_espera->start(int(espera - m_ultimoTratado.elapsed()));
        return;
    }
    trata(leitura);
}

void LacoPesagem::trata(const LeituraBalanca &leitura)
{
    m_ultimoTratado.start();
    FluxoPesagemDIF &f = m_fluxo;
    try {
        if (!leitura.processada)
            return;
        ++m_frescas;
        const double G = leitura.peso;
        const double W = pesoCorrigido(G);
        const double liquido = G - f.vTara < 0 ? W : W - f.vTara;
        ExibicaoPeso::Cor cor;
        if (W >= f.PesoMinimo) {
            cor = leitura.estavel ? ExibicaoPeso::Cor::Verde : ExibicaoPeso::Cor::Amarelo;
        } else {
            cor = ExibicaoPeso::Cor::Vermelho;
            // The scale was emptied: the next weight may be registered.
            f.Nova_pesagem = true;
            m_balanca.limpaBuffers();
        }
        exibeDepois(exibicao(W, liquido, cor), W < f.PesoMinimo ? Status::Aguardando
                                                : leitura.estavel ? Status::Nenhum
                                                                  : Status::Estabilizando);

        // Only a verdict made from texts of the present link counts.
        const int necessarias = std::max(1, m_parametros.QuantidadeVerificacaoPeso + 1);
        const bool fresca = m_frescas >= necessarias && !m_perdida;
        // The registered weight is the one just shown (the same correction and interval).
        const double S = W;
        if (leitura.estavel) {
            f.Peso_Gravar = 0;
            if (G > 0) {
                const double N = S - f.vTara;
                // At most four decimals, by the module's rounding rule (a text
                // round trip would fail on the thousands separator from 1000 kg on).
                if (f.Nova_pesagem && N > 0 && fresca)
                    f.Peso_Gravar = shell::roundedDecimal(N, 4);
            }
        }
        // Without the suite's server no weight is taken: the half waits on
        // the scale and registers once the station has the server again.
        if (f.Peso_Gravar > f.PesoMinimo && f.Nova_pesagem && !f.suiteDisponivel()) {
            f.Peso_Gravar = 0;
        } else if (f.Peso_Gravar > f.PesoMinimo && f.Nova_pesagem) {
            const double peso = f.Peso_Gravar;
            // Handed over once: a later text in motion cannot hand it again.
            f.Peso_Gravar = 0;
            f.Nova_pesagem = false;
            exibeDepois(exibicao(S, peso, ExibicaoPeso::Cor::Mantem), Status::Nenhum);
            mostraPendente();
            emit mensagem(false, tr("Confirmando Pesagem.."));
            emit registrando(peso);
            f.RegistraPesagemDIF(peso);
            emit registrado(peso);
        }
    } catch (const std::exception &e) {
        emit erro(tr("Erro na Rotina de Pesagem Genérica. Erro:") + QString::fromUtf8(e.what()));
    }
}

void LacoPesagem::textoRecebido()
{
    if (!m_ativa)
        return;
    // The watchdog looks at this when it fires: no timer is restarted per text.
    m_ultimoTexto.start();
    if (m_perdida)
        restabelece();
}

void LacoPesagem::vigia()
{
    if (!m_ativa)
        return;
    const qint64 resto = m_prazoSilencioMs - m_ultimoTexto.elapsed();
    if (resto > 0) {
        m_silencio->start(int(resto));
        return;
    }
    m_silencio->start(m_prazoSilencioMs);
    perde(tr("a balança não envia leituras há %1 s").arg(m_prazoSilencioMs / 1000.0, 0, 'f', 1));
}

void LacoPesagem::estadoConexao(EstadoConexao estado, const QString &texto)
{
    if (!m_ativa)
        return;
    if (estado == EstadoConexao::Aberta) {
        // Connected again: the texts say whether the scale is back (the
        // silence watchdog tries again when they do not come).
        m_frescas = 0;
        m_reconexao->stop();
        m_ultimoTexto.start();
        m_silencio->start(m_prazoSilencioMs);
        return;
    }
    // Closing a device to open it again is no loss.
    if (m_abrindo)
        return;
    // The system's own text (in its language, in its terms) goes to the log;
    // the operator reads what happened in the station's words.
    if (!texto.isEmpty())
        qCWarning(logEstacao).noquote() << "scale link:" << texto;
    perde(estado == EstadoConexao::Erro ? tr("a ligação falhou") : tr("ligação encerrada"));
}

void LacoPesagem::perde(const QString &motivo)
{
    if (!m_ativa)
        return;
    m_frescas = 0;
    m_pendente.reset();
    m_espera->stop();
    if (!m_reconexao->isActive())
        m_reconexao->start();
    if (m_perdida)
        return;
    m_perdida = true;
    mostraPendente();
    emit mensagem(true, tr("Sem comunicação com a balança: %1").arg(motivo));
    emit exibe(ExibicaoPeso{false, 0, 0, 0, ExibicaoPeso::Cor::Vermelho});
    emit ligacaoAlterada(false, motivo);
}

void LacoPesagem::restabelece()
{
    m_perdida = false;
    m_reconexao->stop();
    mostraPendente();
    emit mensagem(false, tr("Comunicação com a balança restabelecida"));
    emit ligacaoAlterada(true, {});
}

void LacoPesagem::reabre()
{
    if (!m_ativa) {
        m_reconexao->stop();
        return;
    }
    // Quietly: the status line already says the scale is unreachable.
    m_abrindo = true;
    m_balanca.abre(false);
    m_abrindo = false;
}
