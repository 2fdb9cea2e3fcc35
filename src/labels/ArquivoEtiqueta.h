#pragma once

#include <QString>

namespace labels {

// The folder of the label files: VELKO under the temporary folder, created
// (owner only) when missing. Ends with a separator.
QString pastaEtiquetas();

// A free name for the label file of box numeroCaixa in pasta: "etiqueta_" +
// numeroCaixa (its path separators as "_"), or that followed by the time as
// "DDMMYY_HH_NN_SS" while the name is taken. Throws ErroEtiqueta("Operation aborted") after eleven taken
// timestamped names, and when pasta is not the current user's own folder.
QString nomeArquivoEtiqueta(const QString &pasta, const QString &numeroCaixa);

} // namespace labels
