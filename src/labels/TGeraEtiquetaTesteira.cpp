#include "TGeraEtiquetaTesteira.h"

#include "ErroEtiqueta.h"
#include "InterfaceEtiqueta.h"
#include "LayoutEtiqueta.h"
#include "LogEtiquetas.h"
#include "ModeloZPL.h"
#include "ParametrosLayout.h"
#include "SpoolerCups.h"
#include "TParametrosEtiqueta.h"
#include "caixa/RegistrosEstoque.h"
#include "caixa/ValidacaoCaixa.h"
#include "classico/ImpressaoClassica.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <optional>

namespace labels {

struct TGeraEtiquetaTesteira::LayoutDoJob {
    LayoutEtiqueta linha;
    std::optional<QStringList> declarados;  // a ZPL layout's parameters
    std::unique_ptr<ModeloZPL> zpl;
};

namespace {

// The lock that serialises label jobs, on memory of its own so that it shares
// no cache line with other data.
struct alignas(128) TFixCriticalSection {
    QMutex secao;
};
TFixCriticalSection SecaoCriticaEtiquetas;

std::atomic<int> g_jobs{0};

} // namespace

void TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta &etq, bool etqInterna, InterfaceEtiqueta *ui)
{
    auto *job = new TGeraEtiquetaTesteira(etq, etqInterna, ui ? ui : interfaceEtiquetaPadrao());
    job->start();
}

int TGeraEtiquetaTesteira::jobsEmAndamento()
{
    return g_jobs;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta &etq, bool etqInterna, InterfaceEtiqueta *ui)
    : etiqueta(etq), m_ui(ui)
{
    ++g_jobs;
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;  // one label, which carries the count as a parameter
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread = etiqueta.dataBaseName.trimmed();
    if (dataBaseNameThread.isEmpty())
        dataBaseNameThread = QStringLiteral("data_base");
    // Freed by the thread that created it once the job's thread has finished.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira()
{
    --g_jobs;
}

void TGeraEtiquetaTesteira::run()
{
    // Nothing may escape a thread: the lock is released and the object freed
    // on every way out.
    try {
        // A job whose session lost the suite's server before any label left
        // for the printer runs again once the server is back: the half it
        // labels is committed, its label must not be lost with the connection.
        for (int vez = 0;; ++vez) {
            try {
                Execute();
                break;
            } catch (const db::DatabaseError &e) {
                if (!e.connectionLost() || etiquetaImpressa || etiqueta.iteracaoEtiquetas > 1 || vez >= 3
                    || !esperaServidor())
                    throw;
                qCInfo(logEtiquetas) << "label job runs again: the suite's server is back";
            }
        }
    } catch (const AbortaEtiqueta &) {
    } catch (const std::exception &e) {
        qCWarning(logEtiquetas).noquote() << "label job ended by an error:" << textoDoErro(e);
    } catch (...) {
        qCWarning(logEtiquetas) << "label job ended by an unknown error";
    }
    // Their statements belong to this thread's session.
    m_layouts.clear();
    FprocessoTerminado = true;
}

bool TGeraEtiquetaTesteira::esperaServidor()
{
    qCWarning(logEtiquetas) << "label job: the suite's server is away; waiting for it";
    QDeadlineTimer limite(kEsperaServidorMs);
    for (int pausa = 100; !limite.hasExpired() && !isInterruptionRequested(); pausa = std::min(pausa * 2, 1000)) {
        try {
            db::Database::byAlias(dataBaseNameThread).reconnect();
            return true;
        } catch (const db::DatabaseError &e) {
            if (!e.connectionLost())
                return false;
        }
        QThread::msleep(static_cast<unsigned long>(pausa));
    }
    return false;
}

void TGeraEtiquetaTesteira::Execute()
{
    std::optional<QMutexLocker<QMutex>> trava;
    if (!etiqueta.usaSpoolImpressora)
        trava.emplace(&SecaoCriticaEtiquetas.secao);
    // The job's labels for a spooler queue go as one spooler job, closed
    // before the lock is left so that the next job's labels come after them.
    SessaoSpooler spooler;
    RegistrosEstoque estoque(etiqueta, dataBaseNameThread, aviso());
    Inicializa();
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (isInterruptionRequested()) {
            FprocessoTerminado = true;
            break;
        }
        ++etiqueta.iteracaoEtiquetas;
        if (etiqueta.numeroCaixa.toUpper() != QLatin1String("ISENTO") &&
            (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1))
            etiqueta.numeroCaixa = estoque.geraNumeroCaixa();
        validouEtq = true;
        etiqueta.retornoValidacaoTesteira = true;
        if (etiqueta.validaTesteira) {
            validouEtq = ValidacaoCaixa(etiqueta, dataBaseNameThread, aviso()).valida();
            if (etiqueta.etiquetaRetornoMateriaPrima) {
                etiqueta.pesoRetornoMateriaPrima -= etiqueta.pesoLiquido;
                etiqueta.qtdeEtiquetaRetorno -= 1;
                if (!validouEtq)
                    break;  // a return job stops at its first invalid label
            }
        }
        fazEtiqueta(estoque);
        etiqueta.retornoValidacaoTesteira = validouEtq;
        atualizaTela();
        if (validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira)) {
            // Without a panel there is nothing to flash and nothing to wait for.
            if (etiqueta.pnlConfirmaPesagem) {
                spooler.fechaTrabalho();  // the label prints while the panel shows
                executaNaTela([this] { MostraConfirmacaoPesagem(); });
                QThread::msleep(800);
                executaNaTela([this] { OcultaConfirmacaoPesagem(); });
            }
        } else {
            etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    }
}

void TGeraEtiquetaTesteira::fazEtiqueta(RegistrosEstoque &estoque)
{
    if (validouEtq && etiqueta.geraLoteEntrada) {
        etiqueta.producao = 1;
        estoque.gravaLoteEntrada();
    }
    // A list that an invalid label did not use stays for the job's next label.
    if (validouEtq && etiqueta.atualizaLoteAbate == 1)
        estoque.gravaLotesAbate();
    if (validouEtq && etiqueta.atualizaPrateleira)
        estoque.ocupaPrateleira();
    if (validouEtq && etiqueta.imprimeTesteira) {
        if (etiqueta.seta2ViaImpressa) {
            estoque.marcaSegundaVia(1);
            estoque.registraSegundaVia();
        }
        bool impresso = ImprimeLayout(estoque, false);
        if (impresso)
            impresso = ImprimeLayout(estoque, true);
        if (!impresso && etiqueta.seta2ViaImpressa)
            estoque.marcaSegundaVia(0);
    }
}

void TGeraEtiquetaTesteira::atualizaTela()
{
    bool palletFalhou = false;
    executaNaTela([this, &palletFalhou] {
        AvancaBarraProgresso();
        AtualizaStatusImpressas();
        AtualizaRastreabilidade();
        AtualizaResumo();
        palletFalhou = !AtualizaBuscaPallet();
        if (!palletFalhou)
            AtualizaSaldoProducao();
    });
    if (palletFalhou) {
        // The labels made so far print while the operator reads.
        SessaoSpooler::fechaTrabalhoAtual();
        executaNaTela([this] {
            MostraProblemaPallet();
            AtualizaSaldoProducao();
        });
    }
}

void TGeraEtiquetaTesteira::Inicializa()
{
    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;
    executaNaTela([this] { IniciaStatus(); });
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    executaNaTela([this] { IniciaBarraProgresso(); });
}

bool TGeraEtiquetaTesteira::ImprimeLayout(RegistrosEstoque &estoque, bool secundario)
{
    const bool usaSecundario = secundario && std::trunc(etiqueta.idLayoutImpressaoSecundaria) > 0;
    if (secundario && !usaSecundario)
        return true;
    const double idLayout = usaSecundario ? etiqueta.idLayoutImpressaoSecundaria : etiqueta.idLayoutImpressao;

    LayoutDoJob *layout = layoutDoJob(idLayout);
    if (!layout) {
        mostraErro(QStringLiteral("Verifique a existência do Layout Informado(%1)!").arg(idLayoutTexto(idLayout)));
        throw AbortaEtiqueta();
    }
    bool resultado = false;
    if (layout->linha.novo) {
        resultado = imprimeLayoutNovo(*layout, idLayout);
    } else {
        ImpressaoClassica classica(etiqueta, dataBaseNameThread, aviso(),
                                   [&estoque](const QString &motivo) { estoque.cancela(motivo); });
        const std::optional<bool> classico = classica.imprime(layout->linha, idLayout);
        if (!classico)
            return false;  // left early: the last outcome stands
        resultado = *classico;
    }
    etiquetaImpressa = resultado;
    return resultado;
}

TGeraEtiquetaTesteira::LayoutDoJob *TGeraEtiquetaTesteira::layoutDoJob(double idLayout)
{
    // Each layout is read at the job's first label that uses it, and a ZPL
    // layout made ready then: a layout edited while the job runs prints the
    // rest of the job as it was read, so the labels of one job stay alike. A
    // layout that cannot be read or made ready is tried again at the next label.
    auto lido = m_layouts.find(idLayout);
    if (lido == m_layouts.end()) {
        std::optional<LayoutEtiqueta> linha = leLayoutEtiqueta(dataBaseNameThread, idLayout);
        if (!linha)
            return nullptr;
        auto novo = std::make_unique<LayoutDoJob>();
        novo->linha = std::move(*linha);
        lido = m_layouts.emplace(idLayout, std::move(novo)).first;
    }
    return lido->second.get();
}

bool TGeraEtiquetaTesteira::imprimeLayoutNovo(LayoutDoJob &layout, double idLayout)
{
    TParametrosEtiquetaList lista;
    try {
        if (!layout.declarados) {
            db::Query consulta(dataBaseNameThread);
            consulta.setSql(layout.linha.sql);
            layout.declarados = consulta.prepare();
        }
        montaParametrosLayout(etiqueta, quantidadeEtiquetasInternas, *layout.declarados, lista);
        if (!layout.zpl) {
            // The station's printer does not change within a job.
            if (!m_resolucao)
                m_resolucao = resolucaoImpressoraEstacao();
            layout.zpl = std::make_unique<ModeloZPL>(idLayout, etiqueta.sqlFixaImpressao, *m_resolucao, true);
        }
        return layout.zpl->imprime(lista, etiqueta.portaImpressora);
    } catch (const std::exception &e) {
        mostraErro(textoDoErro(e));
        return false;
    }
}

AvisoEtiqueta TGeraEtiquetaTesteira::aviso()
{
    return [this](const QString &texto, int fonte) { mostraErro(texto, fonte); };
}

void TGeraEtiquetaTesteira::mostraErro(const QString &texto, int fonte)
{
    mensagemSincronizada = texto;
    tamanhoFonteMsg = fonte;
    disparaSomErro = true;
    mostraMensagemNaTela();
}

void TGeraEtiquetaTesteira::mostraMensagemNaTela()
{
    // The labels made so far print while the operator reads.
    SessaoSpooler::fechaTrabalhoAtual();
    executaNaTela([this] { MostraMensagem(); });
}

} // namespace labels
