/*
 * Builds and runs the weighing screen: it lays out the controls, connects them to the workflow
 * object and mirrors the workflow's datasets in combos, labels and grids. Operator input goes to
 * the workflow through setters and actions, and the workflow answers with signals that update the
 * screen. The current row of each list is shared state: choosing a combo entry moves the row, and
 * the workflow reads it. Construction has a fixed order, with services and workflow first, then
 * widgets, connections and texts, and FormCreate last. FormShow reads the peripheral parameters
 * and configures the devices at each showing, and FormClose stops them again.
 */
#include "TF_PesagemDIF.h"

#include "FluxoPesagemDIF.h"
#include "FormatoPeso.h"
#include "LinhaStatus.h"
#include "LacoPesagem.h"
#include "PainelPeso.h"
#include "RelatoriosEmEspera.h"
#include "ServicosEstacaoPadrao.h"
#include "TF_PesagemDIFConfiguracao.h"
#include "peripherals/CarregaParametrizacaoPeriferico.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/LeitorCracha.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/OrdenaBotoesToolBar.h"
#include "shell/U_Global_Library.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/DatasetModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace station {

namespace {

// The button takes no focus itself, so pressing it does not first pull the focus to the button;
// its click handler alone decides where the focus goes.
QPushButton *teclaPainel(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(44);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #1f4e79; color: white; font-weight: bold; }"));
    return b;
}

QLabel *valor(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    l->setFont(f);
    return l;
}

// The size given here is only a starting point: ajustaTamanhos rescales the labels of the weight
// panel with the window.
QLabel *peso(QWidget *pai, const char *nome, int pontos)
{
    auto *l = new QLabel(QStringLiteral("0.0"), pai);
    l->setObjectName(QLatin1String(nome));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(pontos);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Without a service from the caller the screen creates and owns the standard one, which uses the
// screen for its dialogs. A service passed in stays the caller's and must outlive the screen. The
// workflow comes before montaTela, because ligaModelos binds the grids to the workflow's model.
TF_PesagemDIF::TF_PesagemDIF(QWidget *parent, ServicosEstacao *servicos) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_PesagemDIF"));
    if (!servicos) {
        m_servicosProprios = std::make_unique<ServicosEstacaoPadrao>(*this);
        servicos = m_servicosProprios.get();
    }
    m_servicos = servicos;
    m_fluxo = std::make_unique<FluxoPesagemDIF>(*this, *servicos);
    montaTela();
    montaAcoes();
    ligaFluxo();
    ligaDispositivos();
    retranslateUi();
    // The frame's constructor ran its own creation handler; this screen's runs now.
    m_criada = true;
    shell::guarded([this] { FormCreate(); });
}

// Defined here, where the headers above make the owned classes complete: the unique_ptr members
// need that to delete them.
TF_PesagemDIF::~TF_PesagemDIF() = default;

// ligaModelos comes after both columns because it attaches its models to grids which the columns
// create. The columns share the width 2 to 3.
void TF_PesagemDIF::montaTela()
{
    montaBarra();
    QWidget *area = clientArea();
    auto *principal = new QHBoxLayout(area);
    principal->addLayout(montaEsquerda(area), 2);
    principal->addLayout(montaDireita(area), 3);
    ligaModelos();
    FirstTabField = edtEtiqueta;
}

void TF_PesagemDIF::montaBarra()
{
    // Toolbar: the start/stop panel keeps its place at the left edge; the
    // toolbar's buttons are packed by their tags to its right.
    pnlIniciar = new QFrame(Panel_ToolBar);
    pnlIniciar->setObjectName(QStringLiteral("pnlIniciar"));
    pnlIniciar->setStyleSheet(QStringLiteral("#pnlIniciar { background: #2e8b57; }"));
    auto *li = new QHBoxLayout(pnlIniciar);
    li->setContentsMargins(2, 2, 2, 2);
    btnIniciarPesagem = new QPushButton(pnlIniciar);
    btnIniciarPesagem->setObjectName(QStringLiteral("btnIniciarPesagem"));
    btnIniciarPesagem->setFocusPolicy(Qt::NoFocus);
    li->addWidget(btnIniciarPesagem);
    // The panel is not in the toolbar's layout, so it is placed by hand, and the layout's left
    // margin is then set to its width. With 140 pixels for the panel, the buttons start at 140 and
    // do not lie under it.
    pnlIniciar->setGeometry(0, 0, 140, Panel_ToolBar->height());
    if (auto *faixa = Panel_ToolBar->layout())
        faixa->setContentsMargins(pnlIniciar->width(), 0, 0, 0);
    pnlIniciar->raise();
    btnEstornar = new QToolButton(ToolBar1);
    btnEstornar->setObjectName(QStringLiteral("btnEstornar"));
    SpeedButton3 = new QToolButton(ToolBar1);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton1 = new QToolButton(ToolBar1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    for (QToolButton *b : {btnEstornar, SpeedButton3, SpeedButton1}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        b->setFixedSize(110, 26);
    }
    // The tags must be set before FormCreate calls OrdenaBotoesToolBar, which arranges the buttons
    // by them.
    B_Novo->setProperty("tag", 1);
    B_Grava->setProperty("tag", 2);
    btnEstornar->setProperty("tag", 4);
    Template_Separator2->setProperty("tag", 5);
    B_Sair->setProperty("tag", 6);
    SpeedButton3->setProperty("tag", 7);
    SpeedButton1->setProperty("tag", 8);
}

QBoxLayout *TF_PesagemDIF::montaEsquerda(QWidget *area)
{
    // Left: tag, classification, occurrences.
    auto *esquerda = new QVBoxLayout;
    m_rotuloEtiqueta = new QLabel(area);
    esquerda->addWidget(m_rotuloEtiqueta);
    auto *linhaTag = new QHBoxLayout;
    edtEtiqueta = new QLineEdit(area);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    QFont grande = edtEtiqueta->font();
    grande.setPointSize(grande.pointSize() + 6);
    edtEtiqueta->setFont(grande);
    ckbLeituraManual = new QCheckBox(area);
    ckbLeituraManual->setObjectName(QStringLiteral("ckbLeituraManual"));
    linhaTag->addWidget(edtEtiqueta, 1);
    linhaTag->addWidget(ckbLeituraManual);
    esquerda->addLayout(linhaTag);

    auto *classificacao = new QGridLayout;
    // The three arrays run in parallel: one index stands for a key, its caption and its combo. The
    // assignments after the loop and the label texts in retranslateUi depend on the same order, so
    // a new entry has to go into all of them at the same position.
    const char *const teclas[] = {"btnF4", "btnF6", "btnF7", "btnF8", "btnF9"};
    const char *const textosTecla[] = {"F4", "F6", "F7", "F8", "F9"};
    const char *const combos[] = {"dbcMotivoDIF", "dbcDestino", "dbcTipificacao", "dbcQualidade", "dbcEndereco"};
    QPushButton *botoes[5];
    QComboBox *caixas[5];
    for (int i = 0; i < 5; ++i) {
        botoes[i] = teclaPainel(area, teclas[i], QLatin1String(textosTecla[i]));
        m_rotulos[i] = new QLabel(area);
        caixas[i] = new QComboBox(area);
        caixas[i]->setObjectName(QLatin1String(combos[i]));
        caixas[i]->setFont(grande);
        // Each entry takes two grid rows, the label on the even one and the key with its combo
        // below it. For the quality, index 3, the label is in row 6 and F8 with the combo in row
        // 7.
        classificacao->addWidget(botoes[i], i * 2 + 1, 0);
        classificacao->addWidget(m_rotulos[i], i * 2, 1);
        classificacao->addWidget(caixas[i], i * 2 + 1, 1);
    }
    btnF4 = botoes[0], btnF6 = botoes[1], btnF7 = botoes[2], btnF8 = botoes[3], btnF9 = botoes[4];
    dbcMotivoDIF = caixas[0], dbcDestino = caixas[1], dbcTipificacao = caixas[2], dbcQualidade = caixas[3],
    dbcEndereco = caixas[4];
    esquerda->addLayout(classificacao);

    auto *ocorrencias = new QGridLayout;
    m_rotulosOcorrencia[0] = new QLabel(area);
    m_rotulosOcorrencia[1] = new QLabel(area);
    cmbBanda = new QComboBox(area);
    cmbBanda->setObjectName(QStringLiteral("cmbBanda"));
    // These texts are the half codes themselves, exchanged with the workflow as they stand, so
    // they are not translated.
    cmbBanda->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")});
    cmbOcorrencia = new QComboBox(area);
    cmbOcorrencia->setObjectName(QStringLiteral("cmbOcorrencia"));
    btnAdicionarOcorrencia = new QPushButton(QStringLiteral("+"), area);
    btnAdicionarOcorrencia->setObjectName(QStringLiteral("btnAdicionarOcorrencia"));
    m_teclaF12 = new QLabel(QStringLiteral("F12"), area);
    m_teclaAltF12 = new QLabel(QStringLiteral("ALT+F12"), area);
    ocorrencias->addWidget(m_rotulosOcorrencia[0], 0, 0);
    ocorrencias->addWidget(m_rotulosOcorrencia[1], 0, 1);
    ocorrencias->addWidget(m_teclaF12, 1, 3);
    ocorrencias->addWidget(cmbBanda, 1, 0);
    ocorrencias->addWidget(cmbOcorrencia, 1, 1);
    ocorrencias->addWidget(btnAdicionarOcorrencia, 1, 2);
    ocorrencias->addWidget(m_teclaAltF12, 1, 4);
    esquerda->addLayout(ocorrencias);
    cxGridDBOcorrencia = new shell::DatasetGrid(area);
    cxGridDBOcorrencia->setObjectName(QStringLiteral("cxGridDBOcorrencia"));
    esquerda->addWidget(cxGridDBOcorrencia, 1);
    return esquerda;
}

QBoxLayout *TF_PesagemDIF::montaDireita(QWidget *area)
{
    // Right: carcass, weight or confirmation, station list.
    auto *direita = new QVBoxLayout;
    auto *carcaca = new QGridLayout;
    // The same order is used when the labels are assigned below and when retranslateUi sets the
    // captions above them.
    const char *const valores[] = {"lblLote", "lblPecuarista", "lblSeqAbate", "lblBanda", "lblGenero"};
    QLabel *vals[5];
    for (int i = 0; i < 5; ++i) {
        m_rotulosCarcaca[i] = new QLabel(area);
        vals[i] = valor(area, valores[i]);
        carcaca->addWidget(m_rotulosCarcaca[i], 0, i);
        carcaca->addWidget(vals[i], 1, i);
    }
    lblLote = vals[0], lblPecuarista = vals[1], lblSeqAbate = vals[2], lblBanda = vals[3], lblGenero = vals[4];
    direita->addLayout(carcaca);

    auto *linhaPeso = new QHBoxLayout;
    montaPainelPeso(area);
    linhaPeso->addWidget(pnlPesagem, 1);
    // The status line, under the weight or the confirmation: it stays in view
    // with either of them.
    QFont fm = font();
    fm.setPointSize(fm.pointSize() + 8);
    fm.setBold(true);
    lblMensagem = new LinhaStatus(2, area);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    // Without the filled background the red or yellow that mostrarMensagem puts in the palette
    // would not be painted.
    lblMensagem->setAutoFillBackground(true);
    lblMensagem->setFont(fm);

    pnlConfirmaSemPeso = new QFrame(area);
    pnlConfirmaSemPeso->setObjectName(QStringLiteral("pnlConfirmaSemPeso"));
    auto *lc = new QHBoxLayout(pnlConfirmaSemPeso);
    btnF5 = teclaPainel(pnlConfirmaSemPeso, "btnF5", QStringLiteral("F5"));
    btnConfirma = new QPushButton(pnlConfirmaSemPeso);
    btnConfirma->setObjectName(QStringLiteral("btnConfirma"));
    btnConfirma->setFont(fm);
    btnConfirma->setMinimumHeight(80);
    lc->addWidget(btnF5);
    lc->addWidget(btnConfirma, 1);
    linhaPeso->addWidget(pnlConfirmaSemPeso, 1, Qt::AlignRight);
    // The weight panel and this one share a row, and AplicaModoDestino shows one of them at a
    // time. The screen starts with the weight.
    pnlConfirmaSemPeso->hide();
    direita->addLayout(linhaPeso);
    direita->addWidget(lblMensagem);

    lblTotaisDia = new QLabel(area);
    lblTotaisDia->setObjectName(QStringLiteral("lblTotaisDia"));
    QFont ft = font();
    ft.setPointSize(ft.pointSize() + 2);
    ft.setBold(true);
    lblTotaisDia->setFont(ft);
    // The ignored horizontal policy keeps a long totals text from widening the whole column; the
    // label takes the width it is given.
    lblTotaisDia->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    direita->addWidget(lblTotaisDia);
    grdPrincipal = new shell::DatasetGrid(area);
    grdPrincipal->setObjectName(QStringLiteral("grdPrincipal"));
    direita->addWidget(grdPrincipal, 1);
    return direita;
}

// The panel's palette reaches its child labels by inheritance, which colours the captions, the
// state and the unit. The three weight figures then get a palette of their own with the figure
// colour.
void TF_PesagemDIF::montaPainelPeso(QWidget *area)
{
    // The weight on a dark display panel: gross and tare with the net
    // weight's state beside them, the net weight with its unit below.
    pnlPesagem = new QFrame(area);
    pnlPesagem->setObjectName(QStringLiteral("pnlPesagem"));
    pnlPesagem->setAutoFillBackground(true);
    {
        QPalette p = pnlPesagem->palette();
        p.setColor(QPalette::Window, QColor(QRgb(PainelPeso::fundo)));
        p.setColor(QPalette::WindowText, QColor(QRgb(PainelPeso::rotulo)));
        pnlPesagem->setPalette(p);
    }
    lblPesoBruto = peso(pnlPesagem, "lblPesoBruto", 28);
    lblTara = peso(pnlPesagem, "lblTara", 28);
    Label22 = peso(pnlPesagem, "Label22", 64);   // the live net weight, read from across the room
    lblEstadoPeso = peso(pnlPesagem, "lblEstadoPeso", 28);
    // peso() starts each label with "0.0", which makes no sense for the state word.
    lblEstadoPeso->clear();
    lblUnidade = new QLabel(PainelPeso::unidade(), pnlPesagem);
    lblUnidade->setObjectName(QStringLiteral("lblUnidade"));
    QFont fu = lblUnidade->font();
    fu.setBold(true);
    lblUnidade->setFont(fu);
    for (QLabel *l : {lblPesoBruto, lblTara, Label22}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(QRgb(PainelPeso::figura)));
        l->setPalette(p);
    }
    for (int i = 0; i < 3; ++i)
        m_rotulosPeso[i] = new QLabel(pnlPesagem);
    auto *gp = new QGridLayout(pnlPesagem);
    gp->addWidget(m_rotulosPeso[0], 0, 0);
    gp->addWidget(lblPesoBruto, 1, 0);
    gp->addWidget(m_rotulosPeso[1], 0, 1);
    gp->addWidget(lblTara, 1, 1);
    // The state spans columns 2 and 3 beside the tare, and the net weight spans columns 1 and 2 in
    // the row below. Column 2 takes the spare width, so the unit in column 3 stays at the right.
    gp->addWidget(lblEstadoPeso, 1, 2, 1, 2);
    gp->addWidget(m_rotulosPeso[2], 2, 0, Qt::AlignLeft | Qt::AlignTop);
    gp->addWidget(Label22, 2, 1, 1, 2);
    gp->addWidget(lblUnidade, 2, 3, Qt::AlignLeft | Qt::AlignBottom);
    gp->setColumnStretch(2, 1);
}

// The column titles are left empty here: retranslateUi fills them by position, so a change to the
// order or number of columns must be made there as well.
void TF_PesagemDIF::ligaModelos()
{
    ModeloPesagemDIF &m = m_fluxo->modelo();
    m_modeloOcorrencias = new shell::DatasetModel(&m.Q_OcorrenciaGrid, this);
    m_modeloOcorrencias->setColumns({{QStringLiteral("BANDA"), {}, {}},
                                     {QStringLiteral("DESCRICAO_TIPO"), {}, {}},
                                     {QStringLiteral("CODIGO"), {}, {}}});
    cxGridDBOcorrencia->setDatasetModel(m_modeloOcorrencias);
    m_modeloOcorrencias->bindView(cxGridDBOcorrencia);
    m_modeloPrincipal = new shell::DatasetModel(&m.Q_GridPrincipal, this);
    const QString mascara = QStringLiteral("##,###,##0.0");
    m_modeloPrincipal->setColumns({{QStringLiteral("NUMERO_LOTE"), {}, {}},
                                   {QStringLiteral("Rastreabilidade"), {}, {}},
                                   {QStringLiteral("BANDA"), {}, {}},
                                   {QStringLiteral("Peso"), {}, mascara},
                                   {QStringLiteral("Espécie"), {}, {}},
                                   {QStringLiteral("Tipificação"), {}, {}},
                                   {QStringLiteral("DESCRICAO_MOTIVO_ENTRADA_DIF"), {}, {}},
                                   {QStringLiteral("QUANTIDADE_OCORRENCIA"), {}, {}}});
    // These two fields are not among the columns above but are formatted with the same mask as the
    // weight.
    m_modeloPrincipal->setDisplayFormat(QStringLiteral("Total"), mascara);
    m_modeloPrincipal->setDisplayFormat(QStringLiteral("Peso2"), mascara);
    grdPrincipal->setDatasetModel(m_modeloPrincipal);
}

// Connects both directions, the workflow's signals to the screen and the controls to the workflow.
// The lambdas hold references to the workflow and its model, which the screen owns.
void TF_PesagemDIF::ligaFluxo()
{
    FluxoPesagemDIF &f = *m_fluxo;
    ModeloPesagemDIF &m = f.modelo();
    connect(&f, &FluxoPesagemDIF::mensagem, this, &TF_PesagemDIF::mostrarMensagem);
    connect(&f, &FluxoPesagemDIF::somErro, this, &TF_PesagemDIF::tocarSomErro);
    connect(&f, &FluxoPesagemDIF::somOk, this, &TF_PesagemDIF::tocarSomOk);
    connect(&f, &FluxoPesagemDIF::paraPesagem, this, [this] {
        // One button both starts and stops the weighing, and its caption tells which comes next.
        // Without this test a stop request would start the weighing when it was already stopped.
        if (btnIniciarPesagem->text() == tr("&Parar Pesagem"))
            btnIniciarPesagem->click();
    });
    connect(&f, &FluxoPesagemDIF::etiquetaLimpa, this, [this](bool focar) {
        // With the signals blocked, clearing the edit does not send an empty tag back to the
        // workflow through textChanged.
        const QSignalBlocker b(edtEtiqueta);
        edtEtiqueta->clear();
        if (focar && edtEtiqueta->isEnabled() && edtEtiqueta->isVisible())
            edtEtiqueta->setFocus(Qt::OtherFocusReason);
    });
    connect(&f, &FluxoPesagemDIF::bandaDefinida, this, [this](const QString &banda, bool habilitada) {
        // Signals are not blocked here, so when the half changes the workflow gets it back through
        // setBandaCombo.
        cmbBanda->setCurrentText(banda);
        cmbBanda->setEnabled(habilitada);
    });
    connect(&f, &FluxoPesagemDIF::taraDefinida, this,
            [this](double tara) { lblTara->setText(QString::number(tara, 'f', 1)); });
    connect(&f, &FluxoPesagemDIF::carcacaAlterada, this, &TF_PesagemDIF::mostraCarcaca);
    // The quality may be chosen by the automatic lookup, which only moves the list's current row;
    // the combo follows that row here.
    connect(&f, &FluxoPesagemDIF::qualidadeAlterada, this, [this, &m] {
        sincronizaCombo(dbcQualidade, m.Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"));
    });
    connect(&f, &FluxoPesagemDIF::listaAtualizada, this, [this] {
        m_modeloPrincipal->reload();
        m_modeloOcorrencias->reload();
        mostraTotaisDia();
    });

    connect(edtEtiqueta, &QLineEdit::textEdited, this, [this](const QString &texto) {
        // setText puts the cursor at the end, so the position is kept and restored; otherwise a
        // letter typed in the middle of a tag would throw the operator to its end. setText does
        // not emit textEdited, so this handler does not call itself.
        const int pos = edtEtiqueta->cursorPosition();
        edtEtiqueta->setText(texto.toUpper());
        edtEtiqueta->setCursorPosition(pos);
    });
    // textChanged also fires for text set by the program, so the upper-case tag reaches the
    // workflow too.
    connect(edtEtiqueta, &QLineEdit::textChanged, this, [this](const QString &texto) { m_fluxo->setEtiqueta(texto); });
    // Identification hangs on leaving the edit: moving the focus on is what makes the workflow
    // look up the tag.
    setOnExit(edtEtiqueta, [this] { edtEtiquetaExit(); });
    setOnExit(dbcDestino, [this] { AplicaModoDestino(); });
    connect(cmbBanda, &QComboBox::currentTextChanged, this, [this](const QString &b) { m_fluxo->setBandaCombo(b); });
    connect(btnAdicionarOcorrencia, &QPushButton::clicked, this, [this] {
        shell::guarded([this] { m_fluxo->adicionaOcorrencia(); });
        m_modeloOcorrencias->reload();
    });
    connect(cxGridDBOcorrencia, &QAbstractItemView::doubleClicked, this, [this] {
        shell::guarded([this] { m_fluxo->removeOcorrencia(); });
        m_modeloOcorrencias->reload();
    });
    connect(btnConfirma, &QPushButton::clicked, this, &TF_PesagemDIF::btnConfirmaClick);
    // The F5 button presses the confirm button instead of calling the handler, so a disabled
    // confirm button also stops this way in.
    connect(btnF5, &QPushButton::clicked, btnConfirma, &QPushButton::click);
    connect(btnIniciarPesagem, &QPushButton::clicked, this, &TF_PesagemDIF::btnIniciarPesagemClick);
    connect(btnEstornar, &QToolButton::clicked, this, &TF_PesagemDIF::btnEstornarClick);
    const std::pair<QPushButton *, QComboBox *> foco[] = {
        {btnF4, dbcMotivoDIF}, {btnF6, dbcDestino}, {btnF7, dbcTipificacao}, {btnF8, dbcQualidade}, {btnF9, dbcEndereco}};
    for (const auto &[botao, combo] : foco) {
        // The copy is needed because lambdas could not capture a structured binding before C++20.
        QComboBox *c = combo;
        connect(botao, &QPushButton::clicked, this, [c] { c->setFocus(Qt::ShortcutFocusReason); });
    }
    // activated is emitted for the operator's choice and not for index changes made by the
    // program. preencheCombo removes this connection and makes it again after its own.
    connect(dbcDestino, &QComboBox::activated, this, [this] { AplicaModoDestino(); });

    // Function keys work whatever control has the focus.
    auto tecla = [this](Qt::Key k, std::function<void()> acao) {
        auto *s = new QShortcut(QKeySequence(k), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(acao));
    };
    tecla(Qt::Key_F2, [this] { edtEtiqueta->setFocus(Qt::ShortcutFocusReason); });
    tecla(Qt::Key_F4, [this] { btnF4->click(); });
    // The shortcut is active in weighing mode too. The test keeps F5 from registering a carcass
    // without weight while the weight panel is showing.
    tecla(Qt::Key_F5, [this] {
        if (pnlConfirmaSemPeso->isVisible())
            btnConfirma->click();
    });
    tecla(Qt::Key_F6, [this] { btnF6->click(); });
    tecla(Qt::Key_F7, [this] { btnF7->click(); });
    tecla(Qt::Key_F8, [this] { btnF8->click(); });
    tecla(Qt::Key_F9, [this] { btnF9->click(); });
}

// Fills the combo with one entry per row, showing the text field and keeping the key as item data,
// and leaves it without a selection. A list that is not open gives an empty combo. The connection
// made here refers to the list, so the list must live as long as the combo.
void TF_PesagemDIF::preencheCombo(QComboBox *combo, db::Query &lista, const QString &chave, const QString &texto)
{
    const QSignalBlocker b(combo);
    combo->clear();
    if (lista.isActive()) {
        // Filling walks through the very list the workflow reads, so its current row is remembered
        // and put back afterwards.
        const int atual = lista.recNo();
        for (lista.first(); !lista.eof(); lista.next())
            combo->addItem(lista.fieldByName(texto).asString(), lista.fieldByName(chave).value());
        if (atual >= 0)
            lista.setRecNo(atual);
    }
    combo->setCurrentIndex(-1);
    // Choosing an entry positions the list on it: the workflow reads the list's current row.
    disconnect(combo, &QComboBox::activated, this, nullptr);
    connect(combo, &QComboBox::activated, this, [combo, &lista, chave](int i) {
        if (i >= 0 && lista.isActive())
            lista.locate({chave}, {combo->itemData(i)});
    });
    // Connected after the handler above on purpose: Qt calls slots in the order of connection, so
    // the list already stands on the chosen destination when AplicaModoDestino asks the workflow
    // about it.
    if (combo == dbcDestino)
        connect(dbcDestino, &QComboBox::activated, this, [this] { AplicaModoDestino(); });
}

// The opposite direction of preencheCombo's handler: the list's current row decides the selection.
// A closed or empty list shows no selection.
void TF_PesagemDIF::sincronizaCombo(QComboBox *combo, db::Query &lista, const QString &chave)
{
    const QSignalBlocker b(combo);
    if (!lista.isActive() || lista.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    // findData gives -1 for a key that has no entry, which also clears the selection.
    combo->setCurrentIndex(combo->findData(lista.fieldByName(chave).value()));
}

// Prepares what lasts for the life of the screen: the lists, the combos and the starting
// selections. What depends on the terminal and its devices is read again in FormShow.
void TF_PesagemDIF::FormCreate()
{
    if (!m_criada)
        return;   // the frame's constructor: the screen's controls do not exist yet
    TF_DetailGrid5::FormCreate();
    FluxoPesagemDIF &f = *m_fluxo;
    ModeloPesagemDIF &m = f.modelo();
    // The station records through its own workflow: the frame's Novo and Grava
    // stay reachable only through their shortcuts, and do nothing here.
    B_Novo->hide();
    B_Grava->hide();
    SpeedButton3->hide();
    SpeedButton1->hide();
    m_configuracao = new TF_PesagemDIFConfiguracao(this);
    const int empresa = RetornaEmpresa().toInt();
    OrdenaBotoesToolBar(ToolBar1);
    // Comes before the combos are filled, because preencheCombo adds nothing for a list that is
    // not open yet.
    const bool temEnderecos = f.cria(empresa, RetornaDataHoraServidor());
    preencheCombo(dbcDestino, m.Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"), QStringLiteral("DESCRICAO"));
    preencheCombo(dbcQualidade, m.Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"),
                  QStringLiteral("DESCRICAO"));
    // With an automatic classification the quality comes from it: no choice by hand.
    dbcQualidade->setEnabled(f.modoClassificacaoAutomatica() == 0);
    // In manual mode the first quality is preselected. With automatic classification the combo
    // stays empty and disabled until the workflow reports a quality.
    if (f.modoClassificacaoAutomatica() == 0) {
        m.Q_QualidadeCarcaca.first();
        sincronizaCombo(dbcQualidade, m.Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"));
    }
    preencheCombo(dbcMotivoDIF, m.Q_MotivoDIF, QStringLiteral("ID_MOTIVO_ENTRADA_DIF"),
                  QStringLiteral("DESCRICAO_MOTIVO_ENTRADA_DIF"));
    preencheCombo(dbcTipificacao, m.Q_TipificacaoCarcaca, QStringLiteral("ID_TIPIFICACAO_CARCACA"),
                  QStringLiteral("DESCRICAO"));
    m.Q_TipificacaoCarcaca.first();
    sincronizaCombo(dbcTipificacao, m.Q_TipificacaoCarcaca, QStringLiteral("ID_TIPIFICACAO_CARCACA"));
    // Occurrences are listed by their code, where the other lists show a description.
    preencheCombo(cmbOcorrencia, m.Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"), QStringLiteral("CODIGO"));
    m.Q_Ocorrencia.first();
    sincronizaCombo(cmbOcorrencia, m.Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"));
    preencheCombo(dbcEndereco, m.Q_Endereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), QStringLiteral("DESCRICAO"));
    m.Q_Endereco.first();
    sincronizaCombo(dbcEndereco, m.Q_Endereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    if (!temEnderecos) {
        erro(tr("Não Existem Endereços cadastrados para câmaras de sequestro. Por favor acessar o cadastro de câmaras, "
                "definir pelo menos uma câmara com o tipo \"Carcaça Sequestro\" e incluir os respectivos endereços"));
        // Queued because FormCreate runs inside the constructor: the close takes place once
        // control is back in the event loop. The rest of this method still runs.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    VerificaTerminalDIF();
    // The station has the operator's monitor to itself: it opens maximised
    // and its layout and figures follow the monitor's size.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TF_PesagemDIF::resizeEvent(QResizeEvent *event)
{
    TF_DetailGrid5::resizeEvent(event);
    ajustaTamanhos();
}

void TF_PesagemDIF::ajustaTamanhos()
{
    // A resize can arrive before the weight panel has been built, and then there is nothing to
    // scale.
    if (!Label22)
        return;
    // Sizes as designed for 1280 x 800, scaled with the window; the net weight
    // never below 48 points, so it can be read from across the room.
    const double escala = std::clamp(std::min(width() / 1280.0, height() / 800.0), 0.6, 1.6);
    // Rounds to the nearest point size and applies the minimum. At 1920 x 1080 the scale is the
    // smaller of 1.5 and 1.35, so the net weight gets int(86.9) = 86 points. At 800 x 600 the
    // scale is 0.625, which would give 40, and the minimum raises it to 48.
    const auto pontos = [escala](QLabel *l, int base, int minimo) {
        QFont f = l->font();
        const int p = std::max(minimo, int(base * escala + 0.5));
        // Setting a font triggers new layout work, so it is left alone when the size is the same,
        // as in many small resize steps.
        if (f.pointSize() != p) {
            f.setPointSize(p);
            l->setFont(f);
        }
    };
    pontos(Label22, 64, 48);
    for (QLabel *l : {lblPesoBruto, lblTara, lblEstadoPeso})
        pontos(l, 28, 16);
    pontos(lblUnidade, 20, 12);
    // Each figure keeps room for its widest text, so none is cut or runs into
    // its neighbour whatever it shows.
    const auto largura = [](QLabel *l, const QStringList &textos) {
        // Measured with the font just set, so the sizes must be applied before the widths. The
        // widest of the given texts decides, plus the margins and 4 pixels to spare.
        int w = 0;
        for (const QString &t : textos)
            w = std::max(w, l->fontMetrics().horizontalAdvance(t));
        const QMargins m = l->contentsMargins();
        l->setMinimumSize(w + m.left() + m.right() + 4, l->fontMetrics().height() + m.top() + m.bottom());
    };
    largura(lblPesoBruto, {QStringLiteral("0000.0")});
    largura(lblTara, {QStringLiteral("-00.0")});
    largura(Label22, {QStringLiteral("-0000.0")});
    // Takes the possible state words in the current language, so a change of state does not move
    // the other figures. For that reason retranslateUi calls this method again.
    largura(lblEstadoPeso, PainelPeso::estados());
    // Laid out again now, inside out, not a few passes of the event loop later.
    pnlPesagem->layout()->setSpacing(int(16 * escala));
    // The panel's own layout first works out its new minimum, updateGeometry reports the change to
    // the outer layout, and the outer layout then divides the space by it. In another order the
    // outer layout would still use the old minimum.
    pnlPesagem->layout()->activate();
    pnlPesagem->updateGeometry();
    clientArea()->layout()->activate();
}

// Reads the parameters loaded last and passes the answer to the workflow, so it has to be called
// again whenever parametroPeriferico changes.
bool TF_PesagemDIF::VerificaTerminalDIF()
{
    m_fluxo->FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
    return m_fluxo->FVerificaTerminalDIF;
}

// Starts a session each time the screen is shown. The order counts: parameters first, then the
// devices and the workflow that depend on them, then the lists, and the focus last.
void TF_PesagemDIF::FormShow()
{
    TF_DetailGrid5::FormShow();
    FluxoPesagemDIF &f = *m_fluxo;
    ModeloPesagemDIF &m = f.modelo();
    const QString terminal = RetornaNomeTerminal();
    parametroPeriferico = peripherals::CarregaParametrizacaoPeriferico(f.vCodigoEmpresa, terminal);
    m_laco->configura(parametroPeriferico);
    m_leitorCracha->configura(parametroPeriferico);
    // VerificaTerminalDIF is evaluated here, after the parameters were loaded above, so the
    // workflow gets this terminal's current setting.
    f.mostra(terminal, VerificaTerminalDIF());
    m_configuracao->FormShow();   // automatic weighing back to its first choice
    lblTara->setText(QStringLiteral("0.0"));
    // Tags typed by hand: the edit is open for typing; otherwise the scanner reads them.
    ckbLeituraManual->setChecked(parametroPeriferico.TipoLeitor == QLatin1String("L"));
    // Called by hand because setChecked does not emit clicked, so the rest of the screen would not
    // follow the new state.
    ckbLeituraManualClick();
    AbreLeitor();
    // Reason and destination go back to their first entry at each showing, so no choice of the
    // previous session is carried over.
    m.Q_MotivoDIF.first();
    sincronizaCombo(dbcMotivoDIF, m.Q_MotivoDIF, QStringLiteral("ID_MOTIVO_ENTRADA_DIF"));
    m.Q_SiglaTipificacao.first();
    sincronizaCombo(dbcDestino, m.Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"));
    m_modeloPrincipal->reload();
    m_modeloOcorrencias->reload();
    mostraTotaisDia();
    atualizaRelatoriosEmEspera();
    // Must follow the positioning of the destination list, since the current destination decides
    // between the weight panel and the confirmation.
    AplicaModoDestino();
    edtEtiqueta->setFocus(Qt::OtherFocusReason);
}

bool TF_PesagemDIF::FormClose()
{
    // When the frame refuses to close, the devices are left as they are, because the screen stays
    // in use.
    if (!TF_DetailGrid5::FormClose())
        return false;
    // The devices close with the screen and the scale interpreter starts over:
    // nothing they might still deliver reaches the one of this session.
    if (pesando())
        btnIniciarPesagemClick();
    m_laco->para();
    m_leitorCracha->fecha();
    m_leitorBalanca->balanca() = peripherals::TBalanca();
    return true;
}

// Sets the texts in the current language, at construction and again when the language changes, so
// it may only replace texts that do not carry the state of the work.
void TF_PesagemDIF::retranslateUi()
{
    TF_DetailGrid5::retranslateUi();
    if (!btnIniciarPesagem)
        return;
    setWindowTitle(tr("Pesagem DIF"));
    traduzAcoes();
    btnIniciarPesagem->setText(tr("&Iniciar Pesagem"));
    btnEstornar->setText(tr("&Estornar"));
    btnEstornar->setToolTip(tr("Estornar Pesagem"));
    SpeedButton3->setText(tr("&Configurar Balança"));
    SpeedButton1->setText(tr("&Configurar &Leitor"));
    m_rotuloEtiqueta->setText(tr("Etiqueta Crachá"));
    ckbLeituraManual->setText(tr("F2 - Manual "));
    // In the order of the classification combos built in montaEsquerda; the index is the only link
    // between a label and its combo.
    const QString rotulos[] = {tr("Motivo"), tr("Destino"), tr("Tipificação"), tr("Qualidade"), tr("Endereço")};
    for (int i = 0; i < 5; ++i)
        m_rotulos[i]->setText(rotulos[i]);
    m_rotulosOcorrencia[0]->setText(tr("Banda"));
    m_rotulosOcorrencia[1]->setText(tr("Ocorrência"));
    const QString carcaca[] = {tr("Lote"), tr("Pecuarista"), tr("Seq. Abate"), tr("Banda"), tr("Gênero")};
    for (int i = 0; i < 5; ++i)
        m_rotulosCarcaca[i]->setText(carcaca[i]);
    m_rotulosPeso[0]->setText(tr("Bruto"));
    m_rotulosPeso[1]->setText(tr("Tara"));
    m_rotulosPeso[2]->setText(tr("Líquido"));
    // The state word is not kept as text. It is worked out again from the remembered colour and
    // weight flag, so it appears in the new language without waiting for another reading.
    ExibicaoPeso estado;
    estado.cor = ExibicaoPeso::Cor(m_corEstado);
    estado.temPeso = m_estadoComPeso;
    lblEstadoPeso->setText(PainelPeso::estado(estado));
    ajustaTamanhos();   // the state words' width changes with the language
    btnConfirma->setText(tr("CONFIRMAR"));
    mostraTotaisDia();
    // Only an empty status line gets the starting text, so a message on display survives a change
    // of language.
    if (lblMensagem->text().isEmpty())
        mostrarMensagem(false, tr("Estabilizando Peso.."));
    if (m_modeloOcorrencias) {
        auto cols = m_modeloOcorrencias->columns();
        cols[0].title = tr("Banda");
        cols[1].title = tr("Tipo");
        cols[2].title = tr("Ocorrência");
        m_modeloOcorrencias->setColumns(cols);
        auto princ = m_modeloPrincipal->columns();
        // Matched to the columns of ligaModelos by position, and the wording differs from the
        // field names: "Rastreabilidade" is headed as the sequence, "Espécie" as the gender and
        // "Tipificação" as the destination.
        const QString titulos[] = {tr("Lote"),    tr("Sequência"), tr("Banda"),  tr("Peso"),
                                   tr("Gênero"),  tr("Destino"),   tr("Motivo"), tr("Ocorrência")};
        for (size_t i = 0; i < princ.size(); ++i)
            princ[i].title = titulos[i];
        m_modeloPrincipal->setColumns(princ);
    }
}

// Errors appear white on red, other messages black on yellow.
void TF_PesagemDIF::mostrarMensagem(bool pErro, const QString &vMensagem)
{
    lblMensagem->setText(vMensagem);
    lblMensagem->setToolTip(vMensagem);   // whole, when the line cuts it
    QPalette p = lblMensagem->palette();
    p.setColor(QPalette::Window, pErro ? QColor(Qt::red) : QColor(Qt::yellow));
    p.setColor(QPalette::WindowText, pErro ? QColor(Qt::white) : QColor(Qt::black));
    lblMensagem->setPalette(p);
    // Painted at once, because the work that follows may hold the event loop, and an ordinary
    // update would show the message only afterwards.
    lblMensagem->repaint();
}

// Also runs during construction, through retranslateUi and before FormCreate calls cria, so
// totaisDoDia must be able to answer at that stage.
void TF_PesagemDIF::mostraTotaisDia()
{
    const ModeloPesagemDIF::TotaisDia t = m_fluxo->modelo().totaisDoDia();
    lblTotaisDia->setText(tr("Neste terminal no dia de abate: %1 metades, %2 kg").arg(t.metades).arg(FormataPeso(t.quilos, 1)));
}

void TF_PesagemDIF::tocarSomErro() { QApplication::beep(); }
void TF_PesagemDIF::tocarSomOk() { QApplication::beep(); }

// Switches between weighing and confirming without weight according to the current destination. It
// is called when the destination is chosen or left and at each showing, and repeating it with the
// same destination does no harm.
void TF_PesagemDIF::AplicaModoDestino()
{
    if (!m_fluxo->destinoSemPesagem()) {
        pnlConfirmaSemPeso->hide();
        pnlPesagem->show();
        return;
    }
    pnlPesagem->hide();
    pnlConfirmaSemPeso->show();
    // Changing to a destination without weighing stops a weighing in progress. The way back only
    // shows the weight panel, and the operator starts the weighing again.
    if (btnIniciarPesagem->text() == tr("&Parar Pesagem"))
        btnIniciarPesagem->click();
}

// The text is handed over once more, so the identification uses exactly what the edit shows. The
// occurrence grid is reloaded because the identified carcass may differ from the last one.
void TF_PesagemDIF::edtEtiquetaExit()
{
    m_fluxo->setEtiqueta(edtEtiqueta->text());
    m_fluxo->identifica();
    m_modeloOcorrencias->reload();
}

// Takes the tag straight from the edit, because F5 can confirm while the focus is still there and
// the exit handler has not run.
void TF_PesagemDIF::btnConfirmaClick()
{
    m_fluxo->setEtiqueta(edtEtiqueta->text());
    m_fluxo->confirmaSemPeso();
    m_modeloOcorrencias->reload();
}

void TF_PesagemDIF::mostraCarcaca()
{
    db::Query &c = m_fluxo->modelo().Q_RegistroAbate;
    // Without an open query and a row the five labels are emptied, so the previous carcass does
    // not stay on the screen.
    const bool tem = c.isActive() && !c.isEmpty();
    auto campo = [&c, tem](const char *nome) { return tem ? c.fieldByName(QLatin1String(nome)).asString() : QString(); };
    lblLote->setText(campo("NUMERO_LOTE"));
    lblPecuarista->setText(campo("PECUARISTAS"));
    lblSeqAbate->setText(campo("SEQUENCIA_ABATE"));
    lblBanda->setText(campo("BANDA"));
    lblGenero->setText(campo("DESCRICAO_ESPECIE"));
}

// The workflow does the reversal; the screen only refreshes the occurrences, which may have
// changed with it.
void TF_PesagemDIF::btnEstornarClick()
{
    m_fluxo->EstornaPesagem();
    m_modeloOcorrencias->reload();
}

void TF_PesagemDIF::erro(const QString &texto)
{
    shell::showMessage({QMessageBox::Critical, tr("Erro"), texto, QMessageBox::Ok, QMessageBox::Ok});
}

void TF_PesagemDIF::aviso(const QString &texto)
{
    shell::showMessage({QMessageBox::Warning, tr("Aviso"), texto, QMessageBox::Ok, QMessageBox::Ok});
}

// No is the default button, and only an explicit Yes gives true, so a hasty Enter does not agree
// to anything.
bool TF_PesagemDIF::pergunta(const QString &texto)
{
    return shell::showMessage({QMessageBox::Question, tr("Confirmação"), texto, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No})
           == QMessageBox::Yes;
}

} // namespace station
