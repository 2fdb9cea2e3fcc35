/*
 * Lists the accounting inconsistencies in a grid and prints them as a report. The constructor
 * prepares the query without opening it; the caller opens it, and each model reset then refreshes
 * the total under the grid. Company and period are read once at construction and reused for each
 * printout, whose lines come from the same query that feeds the grid.
 */
#include "TF_ProcessarContabilizacaoInconsistencia.h"
#include "shell/FormatoData.h"

#include "DatasetGrid.h"
#include "DatasetModel.h"
#include "DisplayFormat.h"
#include "RelatorioInconsistencia.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/OrdenaBotoesToolBar.h"
#include "shell/U_Global_Library.h"

#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolButton>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    resize(800, 450);

    // The description column of the grid shows the alias descricao, which holds the first 250
    // characters of descricao_erro: a text of 400 characters loses its last 150. Rows come ordered
    // by date and then by espécie.
    Q_Inconsistencia.setSql(QStringList{
        QStringLiteral("select i.*,"),
        QStringLiteral("       SUBSTR(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from velko_fis.inconsistencia_contabilizacao i"),
        QStringLiteral(" order by i.data, i.especie"),
    });

    B_Imprime = shell::addToolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                     QStringLiteral("Imprimir o relatório"));
    // Print first, exit last.
    B_Imprime->setProperty("tag", 1);
    B_Sair->setProperty("tag", 2);
    OrdenaBotoesToolBar(ToolBar1);
    connect(B_Imprime, &QToolButton::clicked, this, [this] { shell::guarded([this] { B_ImprimeClick(); }); });

    DS_Inconsistencia = new shell::DatasetModel(&Q_Inconsistencia, this);
    // The names in the first column must match the query's result columns, so a change to the
    // select list has to be carried over here.
    DS_Inconsistencia->setColumns({
        {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), {}},
        {QStringLiteral("DATA"), QStringLiteral("Data"), {}},
        {QStringLiteral("CHAVE"), QStringLiteral("Chave"), {}},
        {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), {}},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), {}},
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), {}},
    });
    cxGrid1 = new shell::DatasetGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDatasetModel(DS_Inconsistencia);
    lblTotal = new QLabel(clientArea());
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(lblTotal);
    connect(DS_Inconsistencia, &QAbstractItemModel::modelReset, this, [this] { atualizaRodape(); });
    // No reset has happened since the connection was made, so the label gets its first text here.
    atualizaRodape();

    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    // The company code is converted to a number for the lookup; text that is not numeric becomes
    // 0.
    sEmpresaContabil = RetornaNomeEmpresa(RetornaEmpresa().toDouble());
    // Both ends of the period come from the server's current date, so the text normally repeats
    // one day, in the form "date a date".
    sPeriodoContabil = RetornaDataHoraServidor().toString(shell::kFormatoDataCurta) + QStringLiteral(" a ")
        + RetornaDataHoraServidor().toString(shell::kFormatoDataCurta);
}

void TF_ProcessarContabilizacaoInconsistencia::atualizaRodape()
{
    lblTotal->setText(shell::formatNumber(DS_Inconsistencia->rowCount(), QStringLiteral("Total:,0")));
}

// Takes a paged device rather than a printer, so the same report can be drawn on another target
// such as a PDF writer. The issue date comes from the workstation's clock, unlike the period,
// which uses the server's. The result is passed through, and B_ImprimeClick treats 0 as a failed
// print.
int TF_ProcessarContabilizacaoInconsistencia::renderReport(QPagedPaintDevice *device)
{
    shell::RelatorioInconsistencia rel;
    rel.empresa = sEmpresaContabil;
    rel.periodo = sPeriodoContabil;
    rel.emissao = QDate::currentDate();
    rel.linhas = shell::RelatorioInconsistencia::linhasDe(Q_Inconsistencia);
    return shell::renderRelatorio(device, rel);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // Printing goes straight to the default printer without a selection dialog, so its absence is
    // checked before a QPrinter is built.
    const QPrinterInfo impressora = QPrinterInfo::defaultPrinter();
    if (impressora.isNull()) {
        shell::showMessage({QMessageBox::Warning, QStringLiteral("Mensagem"),
                            QStringLiteral("Não há impressora padrão instalada. O relatório não foi impresso."),
                            QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    QPrinter printer(impressora, QPrinter::HighResolution);
    // The page is set explicitly to A4 portrait with zero margins, so the layout does not depend
    // on the printer's defaults.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setDocName(QStringLiteral("Relação Inconsistências Contabilização"));
    if (renderReport(&printer) == 0)
        shell::showMessage({QMessageBox::Warning, QStringLiteral("Mensagem"),
                            QStringLiteral("Não foi possível imprimir na impressora \"%1\".").arg(impressora.printerName()),
                            QMessageBox::Ok, QMessageBox::Ok});
}
