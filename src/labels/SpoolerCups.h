#pragma once

#include <QByteArray>
#include <QString>

namespace labels {

// One job on the CUPS scheduler (the one libcups finds: CUPS_SERVER, client.conf
// or the local one), named "Spooler Document Name".
struct JobSpooler {
    QString contendoNome;      // first queue whose upper-cased name contains this; empty: the default queue
    QByteArray dados;
    const char *formato = nullptr;  // CUPS document format
};

// Returns an empty text on success, otherwise why the job was not made.
QString enviaJobSpooler(const JobSpooler &job);

} // namespace labels
