#include "TGeraEtiquetaTesteira.h"

#include "ErroEtiqueta.h"
#include "InterfaceEtiqueta.h"
#include "LogEtiquetas.h"
#include "SpoolerCups.h"
#include "TParametrosEtiqueta.h"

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
    Inicializa();
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (isInterruptionRequested()) {
            FprocessoTerminado = true;
            break;
        }
        ++etiqueta.iteracaoEtiquetas;
        if (etiqueta.numeroCaixa.toUpper() != QLatin1String("ISENTO") &&
            (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1))
            etiqueta.numeroCaixa = GeraNumeroCaixa();
        validouEtq = true;
        etiqueta.retornoValidacaoTesteira = true;
        if (etiqueta.validaTesteira) {
            ValidaEtiquetaTesteira();
            if (etiqueta.etiquetaRetornoMateriaPrima) {
                etiqueta.pesoRetornoMateriaPrima -= etiqueta.pesoLiquido;
                etiqueta.qtdeEtiquetaRetorno -= 1;
                if (!validouEtq)
                    break;  // a return job stops at its first invalid label
            }
        }
        if (validouEtq && etiqueta.geraLoteEntrada) {
            etiqueta.producao = 1;
            GravaLoteEntrada();
        }
        if (etiqueta.atualizaLoteAbate == 1)
            GravaLotesAbate();
        if (validouEtq && etiqueta.atualizaPrateleira)
            OcupaPrateleira();
        if (validouEtq && etiqueta.imprimeTesteira) {
            if (etiqueta.seta2ViaImpressa) {
                marcaSegundaVia(1);
                registraSegundaVia();
            }
            bool impresso = ImprimeLayout(false);
            if (impresso)
                impresso = ImprimeLayout(true);
            if (!impresso && etiqueta.seta2ViaImpressa)
                marcaSegundaVia(0);
        }
        etiqueta.retornoValidacaoTesteira = validouEtq;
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

void TGeraEtiquetaTesteira::Inicializa()
{
    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;
    executaNaTela([this] { IniciaStatus(); });
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    executaNaTela([this] { IniciaBarraProgresso(); });
}

void TGeraEtiquetaTesteira::marcaSegundaVia(int valor)
{
    db::Query q(dataBaseNameThread);
    q.setSql(QStringList{QStringLiteral(" update /*PRG #8214*/ velko_pcp.lote_entrada "),
                         QStringLiteral("    set segunda_via = %1 ").arg(valor),
                         QStringLiteral("  where numero_caixa = :numero_caixa ")});
    q.paramByName(QStringLiteral("numero_caixa")).setString(etiqueta.numeroCaixa);
    q.execSql();
}

void TGeraEtiquetaTesteira::registraSegundaVia()
{
    db::Query q(dataBaseNameThread);
    q.setSql(QStringList{QStringLiteral(" INSERT INTO VELKO_PCP.SEGUNDA_VIA ( "), QStringLiteral("    ID_LOTE_ENTRADA, "),
                         QStringLiteral("    ID_MOTIVO_SEGUNDA_VIA, "), QStringLiteral("    ESTACAO) "),
                         QStringLiteral(" VALUES ( "), QStringLiteral("    :ID_LOTE_ENTRADA,  "),
                         QStringLiteral("    :ID_MOTIVO_SEGUNDA_VIA, "), QStringLiteral("    :ESTACAO )")});
    auto flutuante = [](db::Param &p, const QVariant &v) {
        if (v.isNull())
            p.setNull(db::ParamType::Float);
        else
            p.setFloat(v.toDouble());
    };
    flutuante(q.paramByName(QStringLiteral("ID_LOTE_ENTRADA")), etiqueta.idLoteEntrada);
    flutuante(q.paramByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")), etiqueta.idMotivoSegundaVia);
    q.paramByName(QStringLiteral("ESTACAO")).setString(etiqueta.nomeTerminal);
    q.execSql();
}

bool TGeraEtiquetaTesteira::ImprimeLayout(bool secundario)
{
    const bool usaSecundario = secundario && std::trunc(etiqueta.idLayoutImpressaoSecundaria) > 0;
    if (secundario && !usaSecundario)
        return true;
    const double idLayout = usaSecundario ? etiqueta.idLayoutImpressaoSecundaria : etiqueta.idLayoutImpressao;

    db::Query layout(dataBaseNameThread);
    layout.setSql(QStringLiteral("SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP,        L.DESCRICAO,        L.PREFIXO,        "
                                 "L.EXTENSAO,        L.TIPO,        L.ID_IDIOMA,        L.SQL,        L.ATIVO,        "
                                 "COALESCE(L.NOVO_LAYOUT, 0) NOVO_LAYOUT  FROM VELKO_VEN.LAYOUT_EXP L  WHERE "
                                 "L.ID_LAYOUT_EXP = :ID_LAYOUT "));
    layout.paramByName(QStringLiteral("ID_LAYOUT")).setFloat(QVariant(idLayout).toDouble());
    layout.open();
    if (layout.isEmpty()) {
        mostraErro(QStringLiteral("Verifique a existência do Layout Informado(%1)!").arg(idLayoutTexto(idLayout)));
        throw AbortaEtiqueta();
    }
    bool resultado = false;
    if (layout.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1) {
        resultado = imprimeLayoutNovo(layout.fieldByName(QStringLiteral("SQL")).asString(), idLayout);
    } else {
        const std::optional<bool> classico = ImprimeLayoutClassico(layout, idLayout);
        if (!classico)
            return false;  // left early: the last outcome stands
        resultado = *classico;
    }
    etiquetaImpressa = resultado;
    return resultado;
}

bool TGeraEtiquetaTesteira::imprimeLayoutNovo(const QString &comando, double idLayout)
{
    TParametrosEtiquetaList lista;
    try {
        QStringList declarados;
        {
            db::Query consulta(dataBaseNameThread);
            consulta.setSql(comando);
            declarados = consulta.prepare();
        }
        montaParametros(lista, declarados);
        return lista.ImprimeEtiquetaZPL(etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, QString(), idLayout);
    } catch (const std::exception &e) {
        mostraErro(textoDoErro(e));
        return false;
    }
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
