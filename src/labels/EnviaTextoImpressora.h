#pragma once

#include <QByteArray>
#include <QString>

namespace labels {

// Sends one label text to a printer destination: "GENERIC" (any case) is the
// print spooler's queue whose name contains "Generic"; exactly "TSPRN" is the
// default printer, as text; anything else is a device or file opened for
// writing (for example /dev/usb/lp0), which gets the UTF-8 text and CR LF.
// Blank texts are not sent. Every failure throws ErroEtiqueta with
// "Problemas ao abrir conexão com a porta <porta> da impressora !".
void EnviaTextoImpressora(const QString &texto, const QString &porta);

// Writes the bytes of texto (UTF-8, no line end) as one raw job on the print
// spooler's first queue whose name contains nomeImpressora without regard to
// case, or on the default queue when none does; inside a label generator job,
// as one document of the job's open spooler job (see SessaoSpooler). Reports
// nothing: a label that cannot be spooled leaves one line in the "velko.labels" log.
void EnviaSpoolRaw(const QString &nomeImpressora, const QString &texto);

} // namespace labels
