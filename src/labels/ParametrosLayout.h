#pragma once

#include <QStringList>

namespace labels {

struct TEtiqueta;
class TParametrosEtiquetaList;

// Adds to lista the values of label e for the parameters a ZPL layout's
// statement declares (declarados), by name; an internal job's extra
// parameters come after them. quantidadeEtiquetasInternas: the labels an
// internal job stands for.
void montaParametrosLayout(const TEtiqueta &e, int quantidadeEtiquetasInternas, const QStringList &declarados,
                           TParametrosEtiquetaList &lista);

} // namespace labels
