#pragma once

#include <QDate>
#include <QString>
#include <vector>

class QPagedPaintDevice;

namespace db {
class Query;
}

namespace shell {

// One printed line of the accounting-inconsistency report.
struct LinhaInconsistencia {
    QString empresa;
    QString especie;
    QString data;
    QString chave;
    QString documento;
    QString descricaoErro;  // in full; the line grows to hold it
};

struct RelatorioInconsistencia {
    QString empresa;  // "Empresa:" of the header
    QString periodo;  // "Período:" of the header
    QDate emissao;    // "Emissão:" of the footer
    std::vector<LinhaInconsistencia> linhas;

    // The rows of a query over velko_fis.inconsistencia_contabilizacao.
    static std::vector<LinhaInconsistencia> linhasDe(db::Query &q);
};

// Paints the report page by page onto the device (set up for A4 portrait):
// header, column titles, one detail line per row, and the footer with the
// page number on every page. Returns the number of pages.
int renderRelatorio(QPagedPaintDevice *device, const RelatorioInconsistencia &relatorio);

} // namespace shell
