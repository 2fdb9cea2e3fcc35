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
    bool nomeExato = false;    // contendoNome is the queue's whole name (no fallback to the default queue)
};

// The step of a job that the scheduler refused, with its IPP status code.
struct FalhaSpooler {
    enum class Etapa { Nenhuma, Fila, Trabalho, Dados, Escalonamento };
    Etapa etapa = Etapa::Nenhuma;
    int codigo = 0;   // never 0 when a step failed
    QString texto;    // why, for the log
    bool ok() const { return etapa == Etapa::Nenhuma; }
};

FalhaSpooler enviaJob(const JobSpooler &job);

// Returns an empty text on success, otherwise why the job was not made.
QString enviaJobSpooler(const JobSpooler &job);

} // namespace labels
