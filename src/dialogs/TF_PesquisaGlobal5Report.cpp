/*
 * Runs a caller's query in a modal search dialog and returns the chosen values as texts. The
 * caller fills parametrosPesquisa and calls Open, which prepares the query, the panels and the
 * columns and then runs the dialog; FormShow starts the first Pesquisa, and an accepted dialog
 * ends in resultado. Rows pass from Query through m_modelo and the sorting proxy m_ordenacao to
 * the grid, so a grid row number can differ from the query's and has to go through linhaDaConsulta
 * first. Open leaves the query closed and the parameters at their defaults.
 */
#include "TF_PesquisaGlobal5Report.h"

#include "ModeloPesquisaReport.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/forms/DatasetGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>

namespace dialogs {

namespace {
const QString kSel = QStringLiteral("SEL");
const QString kAtivo = QStringLiteral("ATIVO");
// Grid layout: column 0 holds the ticks, 1 to 9 the data, and this one, 10, the active flag, which
// montaGrade keeps hidden.
constexpr int kColunaAtivo = TF_PesquisaGlobal5Report::ColunasDeDados + 1;
} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent) : TF_PesquisaColunas(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    defineOperadores(operadoresIniciadoPrimeiro());
    pesquisaSoComTexto();

    // Ticks stay in memory: cached updates that are never applied.
    Query.setCachedUpdates(true);

    m_modelo = new ModeloPesquisaReport(&Query, this);
    trocaModelo(m_modelo);
    m_ordenacao = new QSortFilterProxyModel(this);
    // Sorting compares the model's EditRole values, not the text it displays.
    m_ordenacao->setSortRole(Qt::EditRole);
    m_ordenacao->setSourceModel(m_modelo);
    cxGrid1->setModel(m_ordenacao);
    // Section -1 means no sort column. It has to be set before sorting is enabled, because
    // setSortingEnabled sorts at once by the current indicator and the query's own order would be
    // lost.
    cxGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    cxGrid1->setSortingEnabled(true);
    // Keeps the query's cursor on the selected grid row; resultado relies on this when it reads
    // the current row. The connection comes after setModel because setModel gives the grid a new
    // selection model.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                if (!atual.isValid() || Query.state() != db::Query::State::Browse)
                    return;
                const int linha = linhaDaConsulta(atual.row());
                if (linha >= 0 && linha != Query.recNo())
                    shell::guarded([&] { Query.setRecNo(linha); });
            });
    // The selected row white on dark blue.
    QPalette pal = cxGrid1->palette();
    pal.setColor(QPalette::Highlight, QColor(10, 36, 106));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    cxGrid1->setPalette(pal);

    pnlAtivo = new QFrame(clientArea());
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *la = new QHBoxLayout(pnlAtivo);
    la->setContentsMargins(0, 0, 0, 0);
    ckbAtivos = new QCheckBox(pnlAtivo);
    ckbAtivos->setObjectName(QStringLiteral("ckbAtivos"));
    ckbAtivos->setChecked(true);
    ckbInativos = new QCheckBox(pnlAtivo);
    ckbInativos->setObjectName(QStringLiteral("ckbInativos"));
    la->addWidget(ckbAtivos);
    la->addWidget(ckbInativos);
    la->addStretch(1);
    // Index 1 makes the filter the second item of the layout; the selection buttons are appended
    // after everything else.
    layoutCliente()->insertWidget(1, pnlAtivo);

    pnlMultiplasSelecao = new QFrame(clientArea());
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto *lm = new QHBoxLayout(pnlMultiplasSelecao);
    lm->setContentsMargins(0, 0, 0, 0);
    btnSelecionarTodos = new QPushButton(pnlMultiplasSelecao);
    btnSelecionarTodos->setObjectName(QStringLiteral("btnSelecionarTodos"));
    btnDesmarcarTodos = new QPushButton(pnlMultiplasSelecao);
    btnDesmarcarTodos->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    btnInverterSelecao = new QPushButton(pnlMultiplasSelecao);
    btnInverterSelecao->setObjectName(QStringLiteral("btnInverterSelecao"));
    for (QPushButton *b : {btnSelecionarTodos, btnDesmarcarTodos, btnInverterSelecao}) {
        // Push buttons in a QDialog are auto-default, so Enter could trigger one of these while it
        // has the focus.
        b->setAutoDefault(false);
        lm->addWidget(b);
    }
    lm->addStretch(1);
    layoutCliente()->addWidget(pnlMultiplasSelecao);

    // The signal is clicked, not toggled: FormShow can set both boxes from code without starting a
    // search for each.
    connect(ckbAtivos, &QCheckBox::clicked, this, [this] { shell::guarded([this] { Pesquisa(); }); });
    connect(ckbInativos, &QCheckBox::clicked, this, [this] { shell::guarded([this] { Pesquisa(); }); });
    connect(btnSelecionarTodos, &QPushButton::clicked, this, [this] { shell::guarded([this] { btnSelecionarTodosClick(); }); });
    connect(btnDesmarcarTodos, &QPushButton::clicked, this, [this] { shell::guarded([this] { btnDesmarcarTodosClick(); }); });
    connect(btnInverterSelecao, &QPushButton::clicked, this, [this] { shell::guarded([this] { btnInverterSelecaoClick(); }); });

    // Needs the buttons and check boxes above to exist. A call made by the base constructor could
    // not reach this override.
    retranslateUi();
    LimpaParametrosPesquisa();
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report()
{
    // The inherited Query is destroyed before QWidget deletes its children, the grid and the model
    // among them. Without a model the grid can no longer read rows through a query that is gone.
    cxGrid1->setModel(nullptr);
}

void TF_PesquisaGlobal5Report::retranslateUi()
{
    TF_PesquisaColunas::retranslateUi();
    btnSelecionarTodos->setText(tr("Selecionar Todos"));
    btnDesmarcarTodos->setText(tr("Desmarcar Todos"));
    btnInverterSelecao->setText(tr("Inverter Seleção"));
    ckbAtivos->setText(tr("Ativos"));
    ckbInativos->setText(tr("Inativos"));
}

QString TF_PesquisaGlobal5Report::mensagemSituacao()
{
    return tr("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
}

void TF_PesquisaGlobal5Report::LimpaParametrosPesquisa()
{
    parametrosPesquisa = TParametrosPesquisa();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // Whatever happens, the query is closed and the parameters reset.
    struct Limpa {
        TF_PesquisaGlobal5Report &f;
        ~Limpa()
        {
            f.Query.close();
            f.LimpaParametrosPesquisa();
        }
    } limpa{*this};

    // A reference, not a copy: reject resets the same object during exec, so after a cancel p
    // shows the defaults. Nothing below reads it in that case.
    const TParametrosPesquisa &p = parametrosPesquisa;
    const bool multipla = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(multipla);
    m_modelo->setMultiplaSelecao(multipla);

    m_consulta.MontaSQLPesquisa(p.Sql, pesquisa::ConsultaPesquisa::Moldura::Relatorio);

    // A query that mentions ATIVO is taken to carry the flag, when it has that column.
    QString campoAtivo = p.nomeCampoAtivo.trimmed();
    // The text test alone is too wide: a query with the literal 'INATIVO' also contains ATIVO. The
    // loop over the real columns decides, and without such a column campoAtivo stays empty and the
    // filter panel hidden.
    if (campoAtivo.isEmpty() && p.Sql.toUpper().contains(kAtivo)) {
        for (const pesquisa::Coluna &c : m_consulta.colunas())
            if (c.nome.compare(kAtivo, Qt::CaseInsensitive) == 0)
                campoAtivo = kAtivo;
    }
    m_colunaAtivo = campoAtivo.isEmpty() ? QString() : m_consulta.coluna(campoAtivo);
    pnlAtivo->setVisible(!m_colunaAtivo.isEmpty());
    ckbAtivos->setVisible(!p.EscondeCheckAtivoInativo);
    ckbInativos->setVisible(!p.EscondeCheckAtivoInativo);
    m_modelo->setCampoAtivo(m_colunaAtivo, !m_colunaAtivo.isEmpty());
    mostraPainelPesquisa(true);

    // Neither the active flag nor the tick column is offered as a field to search by.
    QStringList fora{m_colunaAtivo};
    if (multipla)
        fora << kSel;
    preencheColunas(fora);
    montaGrade();
    cxGrid1->horizontalHeader()->setSectionResizeMode(ComboBox1->count() > 3 ? QHeaderView::ResizeToContents
                                                                              : QHeaderView::Stretch);
    preseleciona(p.DefaultField.toInt(), p.DefaultOperator.toInt());

    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The list is built before limpa's destructor runs, so Query is still open while resultado
    // reads it.
    return resultado();
}

// Maps query columns to the fixed grid columns. For a query A, B, C without multiple selection, A
// goes to grid column 1, B to 2 and C to 3, and column 0 is hidden. With it, SEL goes to 0 and the
// next column to 1. Query columns beyond grid column 9 are not shown, and grid columns without a
// field are hidden.
void TF_PesquisaGlobal5Report::montaGrade()
{
    // With multiple selection the query's i-th column goes to the grid's i-th
    // (SEL feeding the check boxes); without it, to the (i + 1)-th.
    const std::vector<pesquisa::Coluna> &colunas = m_consulta.colunas();
    const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
    const int desloca = multipla ? 0 : 1;
    std::vector<shell::DatasetColumn> grade(kColunaAtivo + 1);
    for (int g = 0; g <= ColunasDeDados; ++g) {
        const int c = g - desloca;
        if (c >= 0 && c < int(colunas.size()))
            grade[size_t(g)].field = colunas[size_t(c)].nome;
    }
    grade[kColunaAtivo].field = m_colunaAtivo;
    m_modelo->setColumns(grade);
    cxGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    for (int g = 0; g <= kColunaAtivo; ++g) {
        const bool oculta = g == kColunaAtivo || grade[size_t(g)].field.isEmpty()
            || (g == ModeloPesquisaReport::ColunaSel && !multipla);
        cxGrid1->setColumnHidden(g, oculta);
    }
}

// Translates a grid row to the query's row, both from 0. If sorting has put the query's third row
// on top, 0 gives 2. A row outside the grid gives -1.
int TF_PesquisaGlobal5Report::linhaDaConsulta(int linhaGrade) const
{
    return m_ordenacao->mapToSource(m_ordenacao->index(linhaGrade, 0)).row();
}

void TF_PesquisaGlobal5Report::FormShow()
{
    Word_Search->setFocus(Qt::OtherFocusReason);
    Word_Search->selectAll();
    ckbAtivos->setChecked(true);
    ckbInativos->setChecked(false);
    Pesquisa();
}

// The check boxes matter only when the query has an active flag. "Ativos" alone filters on 1,
// "Inativos" alone on 0, and both together need no filter. With neither, the message is shown and
// the previous rows stay.
void TF_PesquisaGlobal5Report::Pesquisa()
{
    std::optional<pesquisa::ConsultaPesquisa::FiltroAtivo> filtro;
    if (!m_colunaAtivo.isEmpty()) {
        const bool ativos = ckbAtivos->isChecked();
        const bool inativos = ckbInativos->isChecked();
        if (!ativos && !inativos) {
            shell::showMessage({QMessageBox::Information, tr("Informação"), mensagemSituacao(), QMessageBox::Ok,
                                QMessageBox::Ok});
            return;
        }
        if (ativos != inativos)
            filtro = pesquisa::ConsultaPesquisa::FiltroAtivo{m_colunaAtivo, ativos ? 1 : 0};
    }
    pesquisaComControles(filtro);
    // A single hit confirms the dialog at once, even from the first search in FormShow. With no
    // hits the dialog stays open for another try.
    if (Query.recordCount() == 1)
        B_OKClick();
    else if (Query.recordCount() > 1)
        cxGrid1->selectRow(0);
}

// In multiple selection the clicked row is ticked in addition to those already ticked, since
// resultado looks at ticks and not at the selected row.
void TF_PesquisaGlobal5Report::DuploClique(int linha)
{
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        const int l = linhaDaConsulta(linha);
        if (l >= 0)
            m_modelo->marca(l, true);
    }
    B_OKClick();
}

void TF_PesquisaGlobal5Report::btnSelecionarTodosClick()
{
    m_modelo->marcaTodos(ModeloPesquisaReport::Marcacao::Todos);
}

void TF_PesquisaGlobal5Report::btnDesmarcarTodosClick()
{
    m_modelo->marcaTodos(ModeloPesquisaReport::Marcacao::Nenhum);
}

void TF_PesquisaGlobal5Report::btnInverterSelecaoClick()
{
    m_modelo->marcaTodos(ModeloPesquisaReport::Marcacao::Inverte);
}

// The shape of the list depends on the mode: one text per ticked row in multiple selection,
// otherwise every field of the current row. An accepted dialog without rows or ticks gives an
// empty list, while a cancel makes Open return nullopt.
QStringList TF_PesquisaGlobal5Report::resultado()
{
    QStringList textos;
    auto linhaInteira = [&] {
        for (int c = 0; c < Query.fieldCount(); ++c)
            textos << Query.field(c).asString();
    };
    if (!Query.isActive() || Query.isEmpty())
        return textos;
    // A lone row needs no tick, as Pesquisa may have confirmed it before the user could set one.
    // All its fields are returned, from field 0 on.
    if (parametrosPesquisa.utilizaMultiplasSelecao && Query.recordCount() == 1) {
        Query.first();
        linhaInteira();
    } else if (parametrosPesquisa.utilizaMultiplasSelecao) {
        // Counted among the data columns: the query's first column is SEL.
        const int coluna = parametrosPesquisa.ResultField.toInt();
        // Field 0 is the tick column and no valid result. With four fields, 1 to 3 pass; a
        // ResultField that is not a number converts to 0 and is refused too.
        if (coluna < 1 || coluna >= Query.fieldCount())
            throw std::out_of_range("Coluna de resultado inexistente: " + std::to_string(coluna));
        // Goes by query rows, which is what marcado expects, so the texts come in the query's
        // order however the grid is sorted.
        for (int linha = 0; linha < Query.recordCount(); ++linha) {
            if (!m_modelo->marcado(linha))
                continue;
            Query.setRecNo(linha);
            textos << Query.field(coluna).asString();
        }
    } else {
        linhaInteira();
    }
    return textos;
}

void TF_PesquisaGlobal5Report::reject()
{
    LimpaParametrosPesquisa();
    TF_PesquisaColunas::reject();
}

} // namespace dialogs
