#pragma once

class QBoxLayout;

#include "shell/forms/TF_DetailGrid5.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "station/DialogosEstacao.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Query;
}
namespace peripherals {
class LeitorBalanca;
class LeitorCracha;
}
namespace shell {
class DatasetGrid;
class DatasetModel;
}

namespace station {

class FluxoPesagemDIF;
class LacoPesagem;
class RelatoriosEmEspera;
class ServicosEstacao;
class TF_PesagemDIFConfiguracao;
struct ExibicaoPeso;

// The DIF weighing station screen, on the record dialog frame. It shows and
// asks; the workflow (FluxoPesagemDIF) identifies, records and talks to the
// database. It has no main dataset: the frame's Novo and Grava, still
// reachable through Insert and Ctrl+S, do nothing here.
class TF_PesagemDIF : public TF_DetailGrid5, public DialogosEstacao {
    Q_OBJECT
public:
    // servicos: the station's outside services (not owned); without them the
    // screen makes and owns the real ones (ServicosEstacaoPadrao).
    explicit TF_PesagemDIF(QWidget *parent = nullptr, ServicosEstacao *servicos = nullptr);
    ~TF_PesagemDIF() override;

    FluxoPesagemDIF &fluxo() { return *m_fluxo; }
    // The devices and the scale loop (LacoPesagem::registrado tells a driver
    // that a weighing was handed to the registration).
    LacoPesagem &laco() { return *m_laco; }
    peripherals::LeitorBalanca &leitorBalanca() { return *m_leitorBalanca; }
    peripherals::LeitorCracha &leitorCracha() { return *m_leitorCracha; }
    TF_PesagemDIFConfiguracao *configuracao() const { return m_configuracao; }

    // -- components --
    QFrame *pnlIniciar = nullptr;
    QPushButton *btnIniciarPesagem = nullptr;
    QToolButton *btnEstornar = nullptr;
    QToolButton *btnReimprimir = nullptr;          // the terminal's last label again (F3)
    QToolButton *btnRelatoriosEmEspera = nullptr;  // shown while reports wait for the service
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *edtEtiqueta = nullptr;
    QCheckBox *ckbLeituraManual = nullptr;
    QPushButton *btnF4 = nullptr, *btnF6 = nullptr, *btnF7 = nullptr, *btnF8 = nullptr, *btnF9 = nullptr;
    QComboBox *dbcMotivoDIF = nullptr, *dbcDestino = nullptr, *dbcTipificacao = nullptr, *dbcQualidade = nullptr,
              *dbcEndereco = nullptr;
    QComboBox *cmbBanda = nullptr;
    QComboBox *cmbOcorrencia = nullptr;
    QPushButton *btnAdicionarOcorrencia = nullptr;
    shell::DatasetGrid *cxGridDBOcorrencia = nullptr;
    QLabel *lblLote = nullptr, *lblPecuarista = nullptr, *lblSeqAbate = nullptr, *lblBanda = nullptr,
           *lblGenero = nullptr;
    QFrame *pnlPesagem = nullptr;
    QLabel *lblPesoBruto = nullptr;
    QLabel *lblTara = nullptr;
    QLabel *Label22 = nullptr;
    QLabel *lblEstadoPeso = nullptr;   // the net weight's state in a word
    QLabel *lblUnidade = nullptr;
    QLabel *lblMensagem = nullptr;
    QFrame *pnlConfirmaSemPeso = nullptr;
    QPushButton *btnF5 = nullptr;
    QPushButton *btnConfirma = nullptr;
    QLabel *lblTotaisDia = nullptr;   // the station list's halves and kilograms
    shell::DatasetGrid *grdPrincipal = nullptr;
    peripherals::TParametrizacaoPeriferico parametroPeriferico;

    // -- handlers --
    void mostrarMensagem(bool pErro, const QString &vMensagem);
    void AplicaModoDestino();
    void edtEtiquetaExit();
    void btnConfirmaClick();
    void btnIniciarPesagemClick();
    void btnEstornarClick();
    void btnReimprimirClick();
    void btnRelatoriosEmEsperaClick();
    // Counts the terminal's reports waiting for the service and shows the
    // count while it is not zero.
    void atualizaRelatoriosEmEspera();
    bool VerificaTerminalDIF();
    // Devices: the scale opened or closed, the scanner, the tag read.
    void AtivaBalanca(bool ativa);
    void AbreLeitor();
    void ckbLeituraManualClick();
    void ComDataPacketLeitorPacket(const QString &texto);
    void ProcessaEtiquetaLida();
    void SpeedButton3Click();
    static void tocarSomErro();
    static void tocarSomOk();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormClose() override;
    void retranslateUi() override;
    void resizeEvent(QResizeEvent *event) override;

public:
    // DialogosEstacao: the screen's modal boxes.
    void erro(const QString &texto) override;
    void aviso(const QString &texto) override;
    bool pergunta(const QString &texto) override;

private:
    // The screen's widgets, by panel: the toolbar, the left side (tag,
    // classification, occurrences), the right side (carcass, weight,
    // status, totals, station list) with the weight's display panel, and
    // the lists' models.
    void montaTela();
    void montaBarra();
    QBoxLayout *montaEsquerda(QWidget *area);
    QBoxLayout *montaDireita(QWidget *area);
    void montaPainelPeso(QWidget *area);
    void ligaModelos();
    // The operator's actions beyond weighing: reprint and reports waiting.
    void montaAcoes();
    void traduzAcoes();
    void ligaFluxo();
    void ligaDispositivos();
    void mostraPeso(const ExibicaoPeso &exibicao);
    void ajustaTamanhos();
    void mostraTotaisDia();
    // The net weight's colour and state word (Mantem: neutral, no word).
    void mostraEstado(const ExibicaoPeso &exibicao);
    bool pesando() const;
    void mostraCarcaca();
    void sincronizaCombo(QComboBox *combo, db::Query &lista, const QString &chave);
    void preencheCombo(QComboBox *combo, db::Query &lista, const QString &chave, const QString &texto);

    std::unique_ptr<ServicosEstacao> m_servicosProprios;
    ServicosEstacao *m_servicos = nullptr;
    std::unique_ptr<RelatoriosEmEspera> m_relatoriosEmEspera;
    int m_emEspera = 0;
    std::unique_ptr<FluxoPesagemDIF> m_fluxo;
    // Destroyed before the workflow, the loop before its reader.
    std::unique_ptr<peripherals::LeitorBalanca> m_leitorBalanca;
    std::unique_ptr<peripherals::LeitorCracha> m_leitorCracha;
    std::unique_ptr<LacoPesagem> m_laco;
    TF_PesagemDIFConfiguracao *m_configuracao = nullptr;
    shell::DatasetModel *m_modeloOcorrencias = nullptr;
    shell::DatasetModel *m_modeloPrincipal = nullptr;
    QLabel *m_rotulos[5] = {};
    QLabel *m_rotulosCarcaca[5] = {};
    QLabel *m_rotulosPeso[3] = {};
    QLabel *m_rotuloEtiqueta = nullptr;
    QLabel *m_rotulosOcorrencia[2] = {};
    QLabel *m_teclaF12 = nullptr;
    QLabel *m_teclaAltF12 = nullptr;
    bool m_criada = false;
    // The net weight's last state, for its word in another language.
    int m_corEstado = 0;   // ExibicaoPeso::Cor
    bool m_estadoComPeso = true;
};

} // namespace station
