#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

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

// Closes the calling thread's open label job first (see SessaoSpooler), so a
// job made here never overtakes labels handed over before it.
FalhaSpooler enviaJob(const JobSpooler &job);

// Returns an empty text on success, otherwise why the job was not made.
QString enviaJobSpooler(const JobSpooler &job);

// The raw labels one thread sends while the session lives go to the spooler as
// ONE job per queue, whose one document carries the labels one after another,
// instead of one job a label: the scheduler then runs one back-end (one
// printer connection) for all of them, where a job a label costs a job and a
// back-end process each. Each label's bytes are streamed to the scheduler when
// enviaRaw is called; the printer gets them, unchanged and in order, once the
// document is finished: by fechaTrabalho (before the thread waits on
// anything), by a spooler job of another kind sent from this thread, after
// kMaxEtiquetas labels, or when the session ends.
class SessaoSpooler {
public:
    static constexpr int kMaxEtiquetas = 500;  // bounds what one failure can lose

    SessaoSpooler();  // becomes the calling thread's session
    ~SessaoSpooler();
    SessaoSpooler(const SessaoSpooler &) = delete;
    SessaoSpooler &operator=(const SessaoSpooler &) = delete;

    // The calling thread's session, or null.
    static SessaoSpooler *atual();
    // Finishes the calling thread's open job, if it has one.
    static void fechaTrabalhoAtual();

    // Appends one raw label to the open job of the first queue whose
    // upper-cased name contains contendoNome upper-cased (else the default
    // queue), opening one when needed; the queues are looked up once, and
    // again when a job cannot be opened. A stream that breaks before its end
    // never reached a queue: its labels are sent again once, on a new job.
    FalhaSpooler enviaRaw(const QString &contendoNome, const QByteArray &dados);
    // Finishes the open job (a stream that broke before its end goes again
    // once, as in enviaRaw); a job the scheduler does not complete is logged
    // with how many labels it lost.
    void fechaTrabalho();

private:
    struct Conexao;
    struct Destinos;
    QByteArray filaPara(const QString &contendoNome, FalhaSpooler &falha);
    FalhaSpooler abreTrabalho(const QByteArray &fila, const QByteArray &dados);
    // The open job's stream broke: its labels and etiqueta (may be empty) go
    // again, once, on a new job.
    FalhaSpooler reabreTrabalho(const QByteArray &etiqueta);
    void cancelaTrabalho();

    SessaoSpooler *m_anterior;
    std::unique_ptr<Conexao> m_conexao;    // the stream's own connection to the scheduler
    std::unique_ptr<Destinos> m_destinos;  // looked up once per session
    QHash<QString, QByteArray> m_filas;    // queue chosen per name asked for
    QByteArray m_fila;                     // the open job's queue
    int m_trabalho = 0;                    // the open job; 0: none
    QByteArray m_enviado;                  // the open job's bytes so far
    int m_etiquetas = 0;                   // the open job's labels
};

} // namespace labels
