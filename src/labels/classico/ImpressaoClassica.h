#pragma once

#include "labels/AvisoEtiqueta.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace labels {

struct ColunaLayout;
struct LayoutEtiqueta;
struct TEtiqueta;

// A classic layout prints a label: its registers of fields become one select
// over the layout's data statement, whose rows are written as lines of a
// label file that then goes to the printer (or, for a Unicode layout, goes
// out as text). On the job's session; failures are shown through aviso.
class ImpressaoClassica {
public:
    // desfazRegistros undoes the label's stock records when the label is not
    // printed; it gets the reason, starting with its two-digit code.
    ImpressaoClassica(TEtiqueta &etiqueta, const QString &alias, AvisoEtiqueta aviso,
                      std::function<void(const QString &motivo)> desfazRegistros);

    // The outcome of printing the job's current label with `layout`; nothing
    // when it left early (the statement found no row).
    std::optional<bool> imprime(const LayoutEtiqueta &layout, double idLayout);

private:
    // Reads the layout's fields and fills the label file; false when it was not written whole.
    bool montaArquivo(const LayoutEtiqueta &layout, const QString &arquivo, bool &criado, bool &saiuCedo);
    bool escreveArquivo(const QString &arquivo, db::Query &selecao, const std::vector<ColunaLayout> &colunas, bool &criado);
    // What every way out does: the layout's use date, the carcass marked
    // printed, then the file sent and removed.
    void conclui(double idLayout, const QString &arquivo, bool criado, bool falhou, bool &resultado);
    void cancelaImpressao(const QString &motivo);

    TEtiqueta &m_etiqueta;
    QString m_alias;
    AvisoEtiqueta m_aviso;
    std::function<void(const QString &)> m_desfazRegistros;
    bool m_unicode = false;  // a "U" field: the label goes out as text, not as a file
};

} // namespace labels
