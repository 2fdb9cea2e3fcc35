#pragma once

#include "labels/AvisoEtiqueta.h"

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

// Sends a label file to a port as one line (its registers joined): GENERIC
// goes to the spooler's generic queue, TSPRN or PRN to the default queue as
// text, anything else is a device opened for writing. True when the label
// did not go out; a failure to reach the port is shown (20 points).
bool enviaArquivoPorta(const QString &arquivo, const QString &porta, const AvisoEtiqueta &aviso);

// Sends a label file as one raw job to the spooler queue `impressora` (empty:
// the default queue). 0 when the spooler took it, otherwise its error code,
// shown by the step that failed (9 points).
int enviaArquivoSpool(const QString &arquivo, const QString &impressora, const AvisoEtiqueta &aviso);

} // namespace labels
