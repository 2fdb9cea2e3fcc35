#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace labels {

// Data type a label statement parameter takes before its value is bound. The
// ordinals are the ones the suite's layouts and messages use.
enum TTipoDados { ftUnknown = 0, ftString = 1, ftInteger = 3, ftFloat = 6, ftDateTime = 11 };

// One named, typed value for a label layout's statement.
struct TParametrosEtiqueta {
    QString nome;
    QVariant valor;
    TTipoDados tipoDados = ftUnknown;
};
using PParametrosEtiqueta = TParametrosEtiqueta *;

// The parameter values of one label, in the order they were added. Owns its
// entries; names need not be unique and a lookup returns the first match.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList() = default;
    TParametrosEtiquetaList(const TParametrosEtiquetaList &) = delete;
    TParametrosEtiquetaList &operator=(const TParametrosEtiquetaList &) = delete;

    // Takes the entry over; returns its index.
    int Add(std::unique_ptr<TParametrosEtiqueta> entrada);
    int Add(const QString &nome, TTipoDados tipo, const QVariant &valor);
    // Throws std::out_of_range for an index outside the list.
    TParametrosEtiqueta &Get(int indice) const;
    // First entry whose name equals ParamName without regard to case, or null.
    TParametrosEtiqueta *GetParam(const QString &ParamName) const;
    int Count() const { return int(m_itens.size()); }

    // Prints one label per row of layout idLayout's statement to porta (see
    // EtiquetaZPL.cpp), the template of the printer's resolution code
    // (resolucao, or the station's when empty; a code that selects no
    // template is refused) filled with each row's values as the station
    // writes them (shell::ValorComoTexto), command prefixes escaped
    // (PreenchimentoZPL). Returns true when it ran to the end; every failure
    // throws, with the operator's text.
    bool ImprimeEtiquetaZPL(const QString &porta, const QString &sqlFixa, const QString &resolucao, double idLayout);

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
};

// A layout id as the messages write it: a whole number without decimals.
QString idLayoutTexto(double idLayout);

} // namespace labels
