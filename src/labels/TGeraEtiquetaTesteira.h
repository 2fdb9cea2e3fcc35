#pragma once

#include "TEtiqueta.h"

#include <QThread>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace labels {

class InterfaceEtiqueta;
struct ColunaLayout;
class TParametrosEtiquetaList;

// The label generator: one worker thread per label job. It makes the labels
// the job asks for, prints them and updates the calling screen through an
// InterfaceEtiqueta, then frees itself. Jobs that do not use the print spooler
// run one at a time. Its statements run on the thread's own database session.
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
    void fazEtiqueta();
    void marcaSegundaVia(int valor);
    void registraSegundaVia();
    bool ImprimeLayout(bool secundario);
    bool imprimeLayoutNovo(const QString &comando, double idLayout);
    void montaParametros(TParametrosEtiquetaList &lista, const QStringList &declarados);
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

    // Box numbering, box-label validation and stock records.
    QString GeraNumeroCaixa();
    void ValidaEtiquetaTesteira();
    void GravaLoteEntrada();
    void GravaLotesAbate();
    bool OcupaPrateleira();
    // Undoes the current label's stock records; motivo starts with the
    // reason's two-digit code and a hyphen ("01-" to "06-").
    void CancelaLoteEntrada(const QString &motivo);
    // A failed box-label check: the label is not valid and the operator is told.
    void falhaValidacao(const QString &texto, int tamanhoFonte);
    // The production order, lot, product, quantity, weight and language checks.
    void validaOrdemLoteProduto();
    // The weight a label takes from stock: the return weight for a return label.
    double pesoDaEtiqueta() const;
    // A failed stock record: shown, reversed with the reason's code, job aborted.
    [[noreturn]] void falhaEstoque(const QString &codigo, const std::exception &erro);

    // Classic layouts and their label files. The outcome of a classic layout;
    // nothing when it left early.
    std::optional<bool> ImprimeLayoutClassico(db::Query &layout, double idLayout);
    void vinculaParametrosClassico(db::Query &dados);
    bool escreveArquivoEtiqueta(const QString &arquivo, db::Query &selecao, const std::vector<ColunaLayout> &colunas,
                                bool &criado);
    void cancelaImpressao(const QString &motivo);
    // True when the label did not go out.
    bool EnviaArquivoPorta(const QString &arquivo, const QString &porta);
    // 0 when the spooler took the file as one raw job, otherwise its error code.
    int EnviaArquivoSpool(const QString &arquivo, const QString &impressora);
    void MarcaRegistroAbateImpresso(TEtiqueta etq);

    bool validouEtq = false;
    // Reopens the job's session once the suite's server answers again
    // (bounded by kEsperaServidorMs); false when it did not come back.
    bool esperaServidor();
    static constexpr int kEsperaServidorMs = 120000;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    std::atomic<bool> FprocessoTerminado{false};
    InterfaceEtiqueta *m_ui;
};

} // namespace labels
