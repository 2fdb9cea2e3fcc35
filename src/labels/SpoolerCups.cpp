/*
 * Hands print data to CUPS queues in two ways: enviaJob makes one complete job per call, while a
 * SessaoSpooler streams many raw labels into a job it keeps open. Both pick the queue with
 * escolheFila and start the job with iniciaTrabalho. In a session a nonzero m_trabalho means a job
 * is open, and m_fila, m_enviado and m_etiquetas then describe it. The bytes sent are kept so that
 * a broken stream can be sent again on a new job. A thread-local pointer lets enviaJob find and
 * finish the thread's open job before making its own.
 */
#include "SpoolerCups.h"

#include "CupsLibrary.h"
#include "LogEtiquetas.h"

namespace labels {

namespace {

const char kNomeDocumento[] = "Spooler Document Name";

// The innermost session of this thread; the sessions around it are reached through m_anterior.
thread_local SessaoSpooler *t_sessao = nullptr;

// Owns the array libcups allocates for the queues. Pointers into it, such as a chosen queue or its
// name, are valid only while this object lives.
struct ListaDestinos {
    cups_dest_t *lista = nullptr;
    int quantidade = 0;
    ListaDestinos() { quantidade = cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &lista); }
    ~ListaDestinos() { cups().cupsFreeDests(quantidade, lista); }
    ListaDestinos(const ListaDestinos &) = delete;
    ListaDestinos &operator=(const ListaDestinos &) = delete;
};

QString ultimoErro()
{
    return QString::fromUtf8(cups().cupsLastErrorString());
}

// Why a connection's stream failed: libcups leaves its own error untouched then.
QString erroDaConexao(http_t *http)
{
    // Falls back to the last libcups error when there is no connection or the connection records
    // none.
    const int erro = http ? cups().httpError(http) : 0;
    return erro ? qt_error_string(erro) : ultimoErro();
}

// The spooler cannot be reached at all without libcups.
bool semCups(FalhaSpooler &falha)
{
    QString erro;
    if (CupsLibrary::carrega(&erro))
        return false;
    // The code is fixed here because asking for the last CUPS error would need the library that
    // failed to load.
    falha = FalhaSpooler{FalhaSpooler::Etapa::Fila, int(IPP_STATUS_ERROR_INTERNAL), erro};
    return true;
}

FalhaSpooler falhaCups(FalhaSpooler::Etapa etapa, const QString &texto)
{
    // The last status can be zero or negative even though a step failed; the internal error code
    // then stands in, so that codigo is never 0 in a failure.
    const int codigo = int(cups().cupsLastError());
    return FalhaSpooler{etapa, codigo > 0 ? codigo : int(IPP_STATUS_ERROR_INTERNAL), texto};
}

// The queue a job goes to: the queue of that exact name, or the first whose
// upper-cased name contains the upper-cased text, else the default queue.
QByteArray escolheFila(const ListaDestinos &destinos, const QString &nome, bool nomeExato, FalhaSpooler &falha)
{
    const cups_dest_t *escolhido = nullptr;
    if (nomeExato && !nome.isEmpty()) {
        // With an exact name there is no second choice: a queue that is not found ends the search
        // instead of falling through to the default.
        escolhido = cups().cupsGetDest(nome.toUtf8().constData(), nullptr, destinos.quantidade, destinos.lista);
        if (!escolhido) {
            falha = falhaCups(FalhaSpooler::Etapa::Fila, QStringLiteral("there is no print queue '%1' (%2)").arg(nome, ultimoErro()));
            return {};
        }
    } else if (!nome.isEmpty()) {
        const QString procurado = nome.toUpper();
        for (int i = 0; i < destinos.quantidade && !escolhido; ++i)
            if (QString::fromUtf8(destinos.lista[i].name).toUpper().contains(procurado))
                escolhido = &destinos.lista[i];
    }
    // Reached with an empty name, even when nomeExato is set, or when no queue name contains the
    // text. A null name asks libcups for the default queue.
    if (!escolhido)
        escolhido = cups().cupsGetDest(nullptr, nullptr, destinos.quantidade, destinos.lista);
    if (!escolhido) {
        falha = falhaCups(FalhaSpooler::Etapa::Fila,
                          QStringLiteral("no print queue matches '%1' and there is no default queue (%2)").arg(nome, ultimoErro()));
        return {};
    }
    // Copies the name, because the caller may free the list before it uses the result.
    return QByteArray(escolhido->name);
}

// Ends the request of a document that did not go through, then cancels the job.
void desisteDoTrabalho(const QByteArray &fila, int idJob, bool documentoIniciado)
{
    // The document's request is still open on the default connection, which the cancel also uses,
    // so it has to be ended first.
    if (documentoIniciado)
        cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.constData());
    cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.constData(), idJob, 0);
}

// A failure can come with a nonzero idJob: the job then exists on the scheduler and the caller
// must cancel it.
struct InicioTrabalho {
    int idJob = 0;                    // 0: no job was made
    bool documentoIniciado = false;
    FalhaSpooler falha;
};

// Makes a job on the queue and starts its one document with dados. On a
// failure the caller gives up the job (when one was made) its own way.
InicioTrabalho iniciaTrabalho(http_t *http, const QByteArray &fila, const char *formato, const QByteArray &dados)
{
    InicioTrabalho inicio;
    inicio.idJob = cups().cupsCreateJob(http, fila.constData(), kNomeDocumento, 0, nullptr);
    if (inicio.idJob <= 0) {
        inicio.idJob = 0;
        inicio.falha = falhaCups(FalhaSpooler::Etapa::Trabalho,
                                 QStringLiteral("queue %1 refused the job: %2").arg(QString::fromUtf8(fila), ultimoErro()));
        return inicio;
    }
    // HTTP_STATUS_CONTINUE means the scheduler is ready to take data. The last argument marks this
    // as the job's final document.
    inicio.documentoIniciado =
        cups().cupsStartDocument(http, fila.constData(), inicio.idJob, kNomeDocumento, formato, 1) == HTTP_STATUS_CONTINUE;
    // Nothing is written when the document did not start. When only the write fails,
    // documentoIniciado stays true, which tells the caller that a request is still open.
    if (!inicio.documentoIniciado || cups().cupsWriteRequestData(http, dados.constData(), size_t(dados.size())) != HTTP_STATUS_CONTINUE)
        inicio.falha = falhaCups(FalhaSpooler::Etapa::Dados, QStringLiteral("queue %1, job %2 did not take the data: %3")
                                                                 .arg(QString::fromUtf8(fila)).arg(inicio.idJob).arg(ultimoErro()));
    return inicio;
}

} // namespace

FalhaSpooler enviaJob(const JobSpooler &job)
{
    SessaoSpooler::fechaTrabalhoAtual();
    FalhaSpooler falha;
    if (semCups(falha))
        return falha;
    // The list lives only inside this lambda, so it is freed before the job is made; a failure
    // comes out through falha.
    const QByteArray fila = [&] {
        const ListaDestinos destinos;
        return escolheFila(destinos, job.contendoNome, job.nomeExato, falha);
    }();
    if (!falha.ok())
        return falha;

    const InicioTrabalho inicio = iniciaTrabalho(CUPS_HTTP_DEFAULT, fila, job.formato, job.dados);
    if (!inicio.falha.ok()) {
        if (inicio.idJob > 0)
            desisteDoTrabalho(fila, inicio.idJob, inicio.documentoIniciado);
        return inicio.falha;
    }
    const int idJob = inicio.idJob;
    // Writing only streamed the data. The scheduler's answer to the whole request is read here, so
    // a job whose data went through can still fail.
    if (cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.constData()) != IPP_STATUS_OK)
        return falhaCups(FalhaSpooler::Etapa::Escalonamento, QStringLiteral("queue %1, job %2 was not completed: %3")
                                                                 .arg(QString::fromUtf8(fila)).arg(idJob).arg(ultimoErro()));
    return {};
}

QString enviaJobSpooler(const JobSpooler &job)
{
    return enviaJob(job).texto;
}

// Gives the list a name inside the class, so the header can hold a pointer to it without any CUPS
// type.
struct SessaoSpooler::Destinos : ListaDestinos {};

// Its own connection: the stream keeps a request open on it while queue
// look-ups use the thread's default one.
struct SessaoSpooler::Conexao {
    // Connects in blocking mode with a limit of 30000 milliseconds. The result may be null, which
    // abreTrabalho checks before using it.
    http_t *http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 30000, nullptr);
    ~Conexao() { cups().httpClose(http); }
    Conexao() = default;
    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;
};

// Remembers the session that was current, so sessions can nest on a thread. They must end in the
// reverse order of their creation, or t_sessao would point to one that is gone.
SessaoSpooler::SessaoSpooler() : m_anterior(t_sessao)
{
    t_sessao = this;
}

SessaoSpooler::~SessaoSpooler()
{
    // Closed before the outer session becomes current again, so that the labels still held in the
    // open job are finished and not dropped.
    fechaTrabalho();
    t_sessao = m_anterior;
}

SessaoSpooler *SessaoSpooler::atual()
{
    return t_sessao;
}

void SessaoSpooler::fechaTrabalhoAtual()
{
    if (t_sessao)
        t_sessao->fechaTrabalho();
}

QByteArray SessaoSpooler::filaPara(const QString &contendoNome, FalhaSpooler &falha)
{
    // The key is the text exactly as asked for, so two spellings that differ in case get an entry
    // each, though both lead to the same queue.
    const auto conhecida = m_filas.constFind(contendoNome);
    if (conhecida != m_filas.constEnd())
        return *conhecida;
    if (semCups(falha))
        return {};
    if (!m_destinos)
        m_destinos = std::make_unique<Destinos>();
    const QByteArray fila = escolheFila(*m_destinos, contendoNome, false, falha);
    // Only a successful choice is remembered; after a failure the list is dropped as well, since a
    // queue may be added meanwhile.
    if (falha.ok())
        m_filas.insert(contendoNome, fila);
    else
        m_destinos.reset();  // the next label looks again
    return fila;
}

FalhaSpooler SessaoSpooler::enviaRaw(const QString &contendoNome, const QByteArray &dados)
{
    FalhaSpooler falha;
    const QByteArray fila = filaPara(contendoNome, falha);
    if (!falha.ok())
        return falha;
    // One document goes to one queue, so a change of queue ends the job. With the limit at 500,
    // the 501st label closes the full job and starts another.
    if (m_trabalho && (m_fila != fila || m_etiquetas >= kMaxEtiquetas))
        fechaTrabalho();
    if (m_trabalho) {
        if (cups().cupsWriteRequestData(m_conexao->http, dados.constData(), size_t(dados.size())) == HTTP_STATUS_CONTINUE) {
            // Kept in memory until the job closes, because sending the job again needs all its
            // bytes, not just the last label.
            m_enviado += dados;
            ++m_etiquetas;
            return {};
        }
        return reabreTrabalho(dados);
    }
    falha = abreTrabalho(fila, dados);
    if (!falha.ok()) {
        // The queue may have gone since the queues were looked up: look
        // again, and try once more when the name now finds another queue.
        m_filas.clear();
        m_destinos.reset();
        // Held apart from falha, so that when the new look-up finds the same queue the caller
        // still gets the reason the job could not be opened.
        FalhaSpooler busca;
        const QByteArray outra = filaPara(contendoNome, busca);
        if (!busca.ok())
            return busca;
        if (outra != fila)
            falha = abreTrabalho(outra, dados);
    }
    // Counted here and not in abreTrabalho, which receives bytes only and cannot tell one label
    // from a whole job being sent again.
    if (falha.ok())
        m_etiquetas = 1;
    return falha;
}

FalhaSpooler SessaoSpooler::abreTrabalho(const QByteArray &fila, const QByteArray &dados)
{
    // The connection is kept from one job to the next and made anew only when it was dropped or
    // never came up.
    if (!m_conexao || !m_conexao->http)
        m_conexao = std::make_unique<Conexao>();
    if (!m_conexao->http)
        return falhaCups(FalhaSpooler::Etapa::Trabalho, QStringLiteral("no connection to the print spooler: %1").arg(ultimoErro()));
    const InicioTrabalho inicio = iniciaTrabalho(m_conexao->http, fila, CUPS_FORMAT_RAW, dados);
    if (inicio.idJob > 0) {
        // Recorded before the failure is examined, because cancelaTrabalho below needs the queue
        // and the job number to cancel.
        m_fila = fila;
        m_trabalho = inicio.idJob;
    }
    if (inicio.falha.ok()) {
        m_enviado = dados;
        return {};
    }
    if (inicio.idJob > 0)
        cancelaTrabalho();
    return inicio.falha;
}

FalhaSpooler SessaoSpooler::reabreTrabalho(const QByteArray &etiqueta)
{
    // A request that never ended was dropped whole by the scheduler: the
    // job's labels can go again, none twice.
    qCInfo(logEtiquetas).noquote() << "label job" << m_trabalho << "on queue" << QString::fromUtf8(m_fila)
                                   << "broke off after" << m_etiquetas << "labels:" << erroDaConexao(m_conexao->http);
    // Copies are taken first because cancelaTrabalho clears the bytes and the count. If the 13th
    // label breaks the stream after 12, all 13 go out on the new job and the count becomes 13;
    // with an empty etiqueta it stays 12. abreTrabalho never calls back here, so one break leads
    // to one new attempt.
    const QByteArray fila = m_fila, anteriores = m_enviado;
    const int etiquetas = m_etiquetas;
    cancelaTrabalho();
    const FalhaSpooler falha = abreTrabalho(fila, anteriores + etiqueta);
    if (falha.ok())
        m_etiquetas = etiquetas + (etiqueta.isEmpty() ? 0 : 1);
    else
        qCWarning(logEtiquetas).noquote() << etiquetas << "labels sent before to queue" << QString::fromUtf8(fila)
                                          << "lost:" << falha.texto;
    return falha;
}

void SessaoSpooler::cancelaTrabalho()
{
    // A broken connection is dropped with the request it carried.
    m_conexao.reset();
    // Goes over the default connection, since the stream's own was dropped just above.
    cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, m_fila.constData(), m_trabalho, 0);
    m_trabalho = 0;
    m_enviado.clear();
    m_etiquetas = 0;
}

void SessaoSpooler::fechaTrabalho()
{
    // With no job open this does nothing, so callers need not check first.
    if (!m_trabalho)
        return;
    // The end of the stream first, so that a stream that breaks there can go again.
    if (cups().httpWrite2(m_conexao->http, "", 0) < 0) {
        // On failure reabreTrabalho has already logged the loss and left no job open, so there is
        // nothing more to undo.
        if (!reabreTrabalho({}).ok())
            return;
        // The zero-length write ends the new job's stream. A second break is not tried again: the
        // job is cancelled and its labels are reported lost.
        if (cups().httpWrite2(m_conexao->http, "", 0) < 0) {
            qCWarning(logEtiquetas).noquote() << "label job" << m_trabalho << "on queue" << QString::fromUtf8(m_fila)
                                              << "broke off again," << m_etiquetas << "labels lost:" << erroDaConexao(m_conexao->http);
            cancelaTrabalho();
            return;
        }
    }
    // The state is cleared before the final call, so the session has no open job whichever way it
    // ends; the copies serve the log line. The whole document has been sent by now, so a failure
    // is not answered by sending again, which could print labels twice.
    const int idJob = m_trabalho;
    const int etiquetas = m_etiquetas;
    m_trabalho = 0;
    m_enviado.clear();
    m_etiquetas = 0;
    if (cups().cupsFinishDocument(m_conexao->http, m_fila.constData()) != IPP_STATUS_OK) {
        qCWarning(logEtiquetas).noquote() << "label job" << idJob << "on queue" << QString::fromUtf8(m_fila)
                                          << "was not completed," << etiquetas << "labels lost:" << ultimoErro();
        // A connection whose request ended badly is not used again; the next abreTrabalho makes a
        // new one.
        m_conexao.reset();
    }
}

} // namespace labels
