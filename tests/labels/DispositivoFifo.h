#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

// A printer device node (like /dev/usb/lp0) made of a named pipe: what the
// label senders write is read by a thread of its own, in order.
class DispositivoFifo {
public:
    explicit DispositivoFifo(const QString &caminho);
    ~DispositivoFifo();
    DispositivoFifo(const DispositivoFifo &) = delete;
    DispositivoFifo &operator=(const DispositivoFifo &) = delete;

    const QString &caminho() const { return m_caminho; }
    // Everything written so far (waits until the reader has caught up).
    QByteArray recebido();
    // The labels written so far, each without its line end.
    QList<QByteArray> etiquetas();
    void limpa();

private:
    void escreveMarca(const QByteArray &marca);
    QString m_caminho;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    QByteArray m_fluxo;
    std::thread m_leitor;
};

} // namespace testing_support
