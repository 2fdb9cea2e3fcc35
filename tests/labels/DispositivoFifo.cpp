#include "DispositivoFifo.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {
const QByteArray kFim = "\x01" "FIM\x01";
}

DispositivoFifo::DispositivoFifo(const QString &caminho) : m_caminho(caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    ::mkfifo(nome.constData(), 0600);
    m_leitor = std::thread([this, nome] {
        // Opened for writing too, the pipe never reaches its end between two
        // writers: a writer that opens it just as another closes never finds
        // it without a reader (which would kill the process with SIGPIPE).
        int fd;
        do  // signals of the process (a child ending) interrupt the wait
            fd = ::open(nome.constData(), O_RDWR);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            std::lock_guard trava(m_mutex);
            m_fluxo.append(buffer, n);
            m_cond.notify_all();
            if (m_fluxo.endsWith(kFim))
                break;
        }
        ::close(fd);
    });
}

DispositivoFifo::~DispositivoFifo()
{
    escreveMarca(kFim);
    m_leitor.join();
    QFile::remove(m_caminho);
}

void DispositivoFifo::escreveMarca(const QByteArray &marca)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(m_caminho).constData(), O_WRONLY);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, marca.constData(), size_t(marca.size()));
        ::close(fd);
    }
}

QByteArray DispositivoFifo::recebido()
{
    // Whatever was written before the mark has been read once the mark is.
    static const QByteArray kMarca = "\x01" "SYNC\x01";
    escreveMarca(kMarca);
    std::unique_lock trava(m_mutex);
    m_cond.wait_for(trava, std::chrono::seconds(10), [this] { return m_fluxo.endsWith(kMarca); });
    if (m_fluxo.endsWith(kMarca))
        m_fluxo.chop(kMarca.size());
    return m_fluxo;
}

QList<QByteArray> DispositivoFifo::etiquetas()
{
    QList<QByteArray> lista = recebido().split('\n');
    lista.removeLast();  // after the last line end
    for (QByteArray &e : lista)
        if (e.endsWith('\r'))
            e.chop(1);
    return lista;
}

void DispositivoFifo::limpa()
{
    recebido();
    std::lock_guard trava(m_mutex);
    m_fluxo.clear();
}

} // namespace testing_support
