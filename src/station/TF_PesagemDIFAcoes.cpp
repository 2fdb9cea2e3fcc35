// The operator's actions beside weighing: the terminal's last label printed
// again, and the reports the traceability service has not accepted sent again.
#include "TF_PesagemDIF.h"

#include "FluxoPesagemDIF.h"
#include "ReimpressaoEtiqueta.h"
#include "ServicosEstacao.h"
#include "RelatoriosEmEspera.h"
#include "db/DatabaseError.h"
#include "shell/Excecoes.h"
#include "shell/OrdenaBotoesToolBar.h"

#include <QDate>
#include <QShortcut>
#include <QToolButton>

namespace station {

namespace {

// Runs one of these actions: a lost suite server goes to the session's watch
// and the status line, as the workflow's own failures do (the watch reopens
// the session); anything else reaches the error form.
template <typename F>
void executaAcao(FluxoPesagemDIF &fluxo, F &&corpo)
{
    shell::guarded([&] {
        try {
            corpo();
        } catch (const std::exception &e) {
            if (!db::isConnectionLost(e))
                throw;
            fluxo.mostraFalha(e);
        }
    });
}

} // namespace

void TF_PesagemDIF::montaAcoes()
{
    btnReimprimir = new QToolButton(ToolBar1);
    btnReimprimir->setObjectName(QStringLiteral("btnReimprimir"));
    btnRelatoriosEmEspera = new QToolButton(ToolBar1);
    btnRelatoriosEmEspera->setObjectName(QStringLiteral("btnRelatoriosEmEspera"));
    for (QToolButton *b : {btnReimprimir, btnRelatoriosEmEspera}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
    }
    // The toolbar places its buttons by hand: their sizes are fixed.
    btnReimprimir->setFixedSize(120, 26);
    btnRelatoriosEmEspera->setFixedSize(190, 26);
    btnRelatoriosEmEspera->setStyleSheet(QStringLiteral("QToolButton { color: #b00000; font-weight: bold; }"));
    btnRelatoriosEmEspera->hide();
    // Reprint between the frame's hidden Grava (2) and the reversal (4); the
    // count after the last of the screen's buttons (8). Tags 0 and 1 are the
    // frame's separators: the toolbar places only the first control of a tag.
    btnReimprimir->setProperty("tag", 3);
    btnRelatoriosEmEspera->setProperty("tag", 9);
    m_relatoriosEmEspera = std::make_unique<RelatoriosEmEspera>(m_fluxo->modelo(), *m_servicos);

    connect(btnReimprimir, &QToolButton::clicked, this, &TF_PesagemDIF::btnReimprimirClick);
    connect(btnRelatoriosEmEspera, &QToolButton::clicked, this, &TF_PesagemDIF::btnRelatoriosEmEsperaClick);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, btnReimprimir, &QToolButton::click);
    // A registration reports after its commit: the count is read once it has
    // returned, reports and all.
    connect(m_fluxo.get(), &FluxoPesagemDIF::pesagemGravada, this, [this] {
        QMetaObject::invokeMethod(this, &TF_PesagemDIF::atualizaRelatoriosEmEspera, Qt::QueuedConnection);
    });
}

void TF_PesagemDIF::traduzAcoes()
{
    btnReimprimir->setText(tr("Reimprimir (F3)"));
    btnReimprimir->setToolTip(tr("Imprime outra vez a última etiqueta deste terminal"));
    btnRelatoriosEmEspera->setText(tr("Relatórios em espera: %1").arg(m_emEspera));
    btnRelatoriosEmEspera->setToolTip(
        tr("Relatórios de rastreabilidade deste terminal que falharam hoje; clique para enviá-los de novo"));
}

void TF_PesagemDIF::btnReimprimirClick()
{
    executaAcao(*m_fluxo, [this] {
        FluxoPesagemDIF &f = *m_fluxo;
        const std::optional<EtiquetaCarcaca> e =
            reimpressao::ultimaEtiqueta(f.modelo(), f.FDataAbate.date(), f.nomeTerminal());
        if (!e) {
            mostrarMensagem(true, tr("Nenhuma etiqueta deste terminal para reimprimir."));
            return;
        }
        m_servicos->reimprimeEtiquetaCarcaca(f.modelo(), *e);
        mostrarMensagem(false, tr("Reimprimindo etiqueta: crachá %1, banda %2..").arg(e->cracha, e->banda));
    });
}

void TF_PesagemDIF::atualizaRelatoriosEmEspera()
{
    // Without the suite's server the count stays as it was until it is back.
    if (!m_fluxo->suiteDisponivel())
        return;
    executaAcao(*m_fluxo, [this] {
        FluxoPesagemDIF &f = *m_fluxo;
        m_emEspera = m_relatoriosEmEspera->conta(f.FDataAbate.date(), f.nomeTerminal(), QDate::currentDate());
        btnRelatoriosEmEspera->setText(tr("Relatórios em espera: %1").arg(m_emEspera));
        if (btnRelatoriosEmEspera->isHidden() == (m_emEspera > 0)) {
            btnRelatoriosEmEspera->setVisible(m_emEspera > 0);
            OrdenaBotoesToolBar(ToolBar1);
        }
    });
}

void TF_PesagemDIF::btnRelatoriosEmEsperaClick()
{
    executaAcao(*m_fluxo, [this] {
        FluxoPesagemDIF &f = *m_fluxo;
        mostrarMensagem(false, tr("Reenviando relatórios em espera.."));
        const RelatoriosEmEspera::Reenvio r = m_relatoriosEmEspera->reenvia(
            f.FDataAbate.date(), f.nomeTerminal(), QDate::currentDate(), f.FVerificaTerminalDIF);
        if (r.restantes > 0)
            mostrarMensagem(true, tr("O serviço de rastreabilidade não aceitou os relatórios: %1 enviados, %2 em espera.")
                                      .arg(r.aceitos)
                                      .arg(r.restantes));
        else
            mostrarMensagem(false, tr("Relatórios em espera enviados: %1.").arg(r.aceitos));
    });
    atualizaRelatoriosEmEspera();
}

} // namespace station
