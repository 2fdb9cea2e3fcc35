#pragma once

#include "TF_Single_Form5.h"
#include "db/Query.h"

class QLabel;
class QPagedPaintDevice;
class QToolButton;

namespace shell {
class DatasetGrid;
class DatasetModel;
} // namespace shell

// The accounting inconsistencies the suite's accounting package recorded: a
// grid with a row count, and the printed list on the default printer.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    db::Query Q_Inconsistencia{QStringLiteral("Data_Base")};
    shell::DatasetModel *DS_Inconsistencia;
    shell::DatasetGrid *cxGrid1;
    QLabel *lblTotal;  // the grid's footer: "Total:,0"
    QToolButton *B_Imprime;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void B_ImprimeClick();
    // Paints the report of the current rows onto a device set up for A4 portrait;
    // returns the number of pages.
    int renderReport(QPagedPaintDevice *device);

private:
    void FormCreate();
    void atualizaRodape();
};
