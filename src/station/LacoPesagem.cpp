#include "LacoPesagem.h"

#include "CorrecaoPeso.h"
#include "FluxoPesagemDIF.h"
#include "IntervaloPeso.h"
#include "LogEstacao.h"
#include "shell/DecimalRounding.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

namespace station {

using peripherals::LeituraBalanca;

LacoPesagem::LacoPesagem(FluxoPesagemDIF &fluxo, peripherals::LeitorBalanca &balanca, QObject *parent)
    : QObject(parent), m_fluxo(fluxo), m_balanca(balanca), m_vigia(balanca), m_espera(new QTimer(this)),
      m_mostra(new QTimer(this))
{
    m_mostra->setSingleShot(true);
    m_mostra->setInterval(0);
    connect(m_mostra, &QTimer::timeout, this, &LacoPesagem::mostraPendente);
    m_espera->setSingleShot(true);
    // Texts are interpreted only while the workflow is not paused.
    m_balanca.setPausa([this] { return m_fluxo.pausa_leitura; });
    connect(&m_balanca, &peripherals::LeitorBalanca::leitura, this,
            [this](const LeituraBalanca &l, const QString &) { LeituraGenerica(l); });
    connect(&m_balanca, &peripherals::LeitorBalanca::textoEmPausa, this, [this] { textoEmPausa(); });
    connect(&m_vigia, &peripherals::VigiaBalanca::aberta, this, [this] { m_frescas = 0; });
    connect(&m_vigia, &peripherals::VigiaBalanca::interrompida, this, &LacoPesagem::interrompida);
    connect(&m_vigia, &peripherals::VigiaBalanca::ligacaoAlterada, this, &LacoPesagem::ligacao);
    connect(&m_fluxo, &FluxoPesagemDIF::pesagemPreparada, this, &LacoPesagem::setPesagem);
    connect(&m_fluxo, &FluxoPesagemDIF::pesarNovamente, this, [this] { setArmada(true); });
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

void LacoPesagem::inicia(bool etiquetaVazia)
{
    m_armada = true;
    m_frescas = 0;
    m_pendente.reset();
    m_vigia.inicia();
    m_fluxo.pausa_leitura = etiquetaVazia;
}

void LacoPesagem::para()
{
    m_armada = false;
    m_fluxo.pausa_leitura = true;
    m_pendente.reset();
    m_espera->stop();
    mostraPendente();
    m_vigia.para();
}

double LacoPesagem::pesoCorrigido(double G) const
{
    if (!(G > 0))
        return G;
    const FatoresPesagem &fatores = m_pesagem.fatores;
    const double W = CorrigePeso(G, fatores, fatores.tipo_fator == QLatin1String("A") ? m_pesagem.sexo : QString());
    return AplicaIntervaloPeso(m_parametros.NumeroDecimais, m_parametros.IntervaloPeso, W);
}

ExibicaoPeso LacoPesagem::exibicao(double bruto, double liquido, ExibicaoPeso::Cor cor) const
{
    return ExibicaoPeso{true, bruto, m_pesagem.tara, liquido, cor};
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
    // While the suite's server is away its message keeps the status line.
    if (!m_fluxo.suiteDisponivel())
        return;
    if (status == Status::Estabilizando)
        emit mensagem(false, tr("Estabilizando Peso.."));
    else if (status == Status::Aguardando)
        emit mensagem(false, tr("Aguardando Pesagem.."));
}

void LacoPesagem::textoEmPausa()
{
    exibeDepois(exibicao(0, 0 - m_pesagem.tara, ExibicaoPeso::Cor::Mantem), Status::Nenhum);
}

void LacoPesagem::LeituraGenerica(const LeituraBalanca &leitura)
{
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

std::optional<double> LacoPesagem::pesoATomar(const LeituraBalanca &leitura, double W)
{
    // Without the suite's server no weight is taken: the half waits on the
    // scale, armed, and registers once the station has the server again.
    if (!m_fluxo.suiteDisponivel()) {
        m_pesoGravar = 0;
        return std::nullopt;
    }
    // Only a verdict made from texts of the present link counts.
    const int necessarias = std::max(1, m_parametros.QuantidadeVerificacaoPeso + 1);
    const bool fresca = m_frescas >= necessarias && !m_vigia.perdida();
    if (leitura.estavel) {
        m_pesoGravar = 0;
        const double N = W - m_pesagem.tara;
        // At most four decimals, by the module's rounding rule (a text round
        // trip would fail on the thousands separator from 1000 kg on).
        if (leitura.peso > 0 && m_armada && N > 0 && fresca)
            m_pesoGravar = shell::roundedDecimal(N, 4);
    }
    if (!(m_pesoGravar > m_pesagem.pesoMinimo && m_armada))
        return std::nullopt;
    // Handed over once: a later text in motion cannot hand it again.
    m_armada = false;
    return std::exchange(m_pesoGravar, 0);
}

void LacoPesagem::trata(const LeituraBalanca &leitura)
{
    m_ultimoTratado.start();
    try {
        if (!leitura.processada)
            return;
        ++m_frescas;
        const double G = leitura.peso;
        const double W = pesoCorrigido(G);
        const double tara = m_pesagem.tara;
        const double liquido = G - tara < 0 ? W : W - tara;
        ExibicaoPeso::Cor cor;
        if (W >= m_pesagem.pesoMinimo) {
            cor = leitura.estavel ? ExibicaoPeso::Cor::Verde : ExibicaoPeso::Cor::Amarelo;
        } else {
            cor = ExibicaoPeso::Cor::Vermelho;
            // The scale was emptied: the next weight may be registered.
            m_armada = true;
            m_balanca.limpaBuffers();
        }
        exibeDepois(exibicao(W, liquido, cor), W < m_pesagem.pesoMinimo ? Status::Aguardando
                                               : leitura.estavel         ? Status::Nenhum
                                                                         : Status::Estabilizando);
        // The registered weight is the one just shown (the same correction and interval).
        if (const std::optional<double> peso = pesoATomar(leitura, W)) {
            exibeDepois(exibicao(W, *peso, ExibicaoPeso::Cor::Mantem), Status::Nenhum);
            mostraPendente();
            emit mensagem(false, tr("Confirmando Pesagem.."));
            emit registrando(*peso);
            m_fluxo.RegistraPesagemDIF(*peso);
            emit registrado(*peso);
        }
    } catch (const std::exception &e) {
        emit erro(tr("Erro na Rotina de Pesagem Genérica. Erro:") + QString::fromUtf8(e.what()));
    }
}

void LacoPesagem::interrompida(const QString &detalhe)
{
    // The system's own text (in its language, in its terms) goes to the log;
    // the operator reads what happened in the station's words.
    if (!detalhe.isEmpty())
        qCWarning(logEstacao).noquote() << "scale link:" << detalhe;
    m_frescas = 0;
    m_pendente.reset();
    m_espera->stop();
}

void LacoPesagem::ligacao(bool ligada, const QString &motivo)
{
    mostraPendente();
    if (ligada) {
        emit mensagem(false, tr("Comunicação com a balança restabelecida"));
    } else {
        emit mensagem(true, tr("Sem comunicação com a balança: %1").arg(motivo));
        emit exibe(ExibicaoPeso{false, 0, 0, 0, ExibicaoPeso::Cor::Vermelho});
    }
    emit ligacaoAlterada(ligada, motivo);
}

} // namespace station
