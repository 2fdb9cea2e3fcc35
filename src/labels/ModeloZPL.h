#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class Query;
}

namespace labels {

class TParametrosEtiquetaList;

// A ZPL layout made ready to print (see TParametrosEtiquetaList::
// ImprimeEtiquetaZPL): the template of the printer's resolution and the
// layout's statement, prepared once, for as many labels as a job prints.
// Statements on the calling thread's session of "Data_Base"; used and freed
// on the thread that made it.
class ModeloZPL {
public:
    // Reads layout idLayout; its statement is replaced by sqlFixa when that
    // is not empty. resolucao: the printer's resolution code, read from the
    // station when resolucaoDaEstacao (which the message of a code that
    // selects no template says). Every failure throws ErroEtiqueta with the
    // operator's text.
    ModeloZPL(double idLayout, const QString &sqlFixa, const QString &resolucao, bool resolucaoDaEstacao);
    ~ModeloZPL();
    ModeloZPL(const ModeloZPL &) = delete;
    ModeloZPL &operator=(const ModeloZPL &) = delete;

    // One label per row of the statement run with lista's values, to porta,
    // each stamping the layout's date of use. True when it ran to the end;
    // every failure throws, with the operator's text.
    bool imprime(const TParametrosEtiquetaList &lista, const QString &porta);

private:
    double m_idLayout;
    QString m_id;  // as the messages write it
    QString m_modelo;
    std::unique_ptr<db::Query> m_dados;
    QStringList m_nomes;  // the statement's parameters, in order
};

// The station's resolution code for its Zebra printer
// (velko_pcp.parametro_balanca of the company and terminal); "1" when the
// station has no row.
QString resolucaoImpressoraEstacao();

} // namespace labels
