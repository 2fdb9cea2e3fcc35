#pragma once

#include "AvisoEtiqueta.h"
#include "TEtiqueta.h"

#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace labels {

class InterfaceEtiqueta;
class RegistrosEstoque;

// The label generator: one worker thread per label job. It makes the labels
// the job asks for, prints them and updates the calling screen through an
// InterfaceEtiqueta, then frees itself. Jobs that do not use the print spooler
// run one at a time. Its statements run on the thread's own database session.
// The box-label checks (ValidacaoCaixa), stock records (RegistrosEstoque) and
// classic layouts (ImpressaoClassica) are parts of their own; the job runs
// them label by label and shows what they report.
class TGeraEtiquetaTesteira : public QThread {
    Q_OBJECT
public:
    // Starts a job on a copy of etq. The object frees itself when the job
    // ends: the caller keeps no reference. ui: the screen side (null: the one
    // installed with definirInterfaceEtiqueta). Call it from the user-interface thread.
    static void CriarEtq(const TEtiqueta &etq, bool etqInterna, InterfaceEtiqueta *ui = nullptr);

    // Jobs started and not yet freed (for a host that must wait before unloading).
    static int jobsEmAndamento();

    ~TGeraEtiquetaTesteira() override;

protected:
    void run() override;

private:
    TGeraEtiquetaTesteira(const TEtiqueta &etq, bool etqInterna, InterfaceEtiqueta *ui);

    void Execute();
    void Inicializa();
    // Stock records and printing of the current label, when it is valid.
    void fazEtiqueta(RegistrosEstoque &estoque);
    // The screen after a label: progress, status, the screen's lists.
    void atualizaTela();
    bool ImprimeLayout(RegistrosEstoque &estoque, bool secundario);
    // A layout as this job uses it; null when there is no such layout.
    struct LayoutDoJob;
    LayoutDoJob *layoutDoJob(double idLayout);
    bool imprimeLayoutNovo(LayoutDoJob &layout, double idLayout);
    // mostraErro, for the job's parts.
    AvisoEtiqueta aviso();
    // The message form with the error sound (font size in points).
    void mostraErro(const QString &texto, int fonte = 20);
    // MostraMensagem on the user-interface thread; waits for the operator.
    void mostraMensagemNaTela();

    // Screen side, on the user-interface thread.
    void MostraMensagem();
    void IniciaStatus();
    void IniciaBarraProgresso();
    void AvancaBarraProgresso();
    void AtualizaStatusImpressas();
    void AtualizaRastreabilidade();
    void AtualizaResumo();
    // False when the pallet list could not be opened again: the operator is
    // then told with MostraProblemaPallet, after the worker has let its
    // labels go to the printer.
    bool AtualizaBuscaPallet();
    void MostraProblemaPallet();
    void AtualizaSaldoProducao();
    void MostraConfirmacaoPesagem();
    void OcultaConfirmacaoPesagem();

    bool validouEtq = false;
    // Reopens the job's session once the suite's server answers again
    // (bounded by kEsperaServidorMs); false when it did not come back.
    bool esperaServidor();
    static constexpr int kEsperaServidorMs = 120000;
    bool etiquetaImpressa = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    std::atomic<bool> FprocessoTerminado{false};
    InterfaceEtiqueta *m_ui;
    std::map<double, std::unique_ptr<LayoutDoJob>> m_layouts;
    std::optional<QString> m_resolucao;  // the station's printer resolution, once read
};

} // namespace labels
