#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testing_support {

// A loopback socket printer: every connection is one job; its bytes are kept
// in arrival order once the sender closes. Labels are counted by their end
// mark as they arrive, also on a connection still open.
class ImpressoraSocket : public QObject {
    Q_OBJECT
public:
    ImpressoraSocket();
    ~ImpressoraSocket() override;
    quint16 porta() const { return m_servidor.serverPort(); }
    QString uri() const;
    const QList<QByteArray> &trabalhos() const { return m_trabalhos; }
    // Waits (running the event loop) until n jobs arrived; false after the timeout.
    bool esperaTrabalhos(int n, int timeoutMs = 30000);
    // Labels received so far: the end marks in every job's bytes.
    int etiquetas(const QByteArray &fim = "^XZ") const;
    // Waits until n labels arrived; false after the timeout.
    bool esperaEtiquetas(int n, int timeoutMs = 30000, const QByteArray &fim = "^XZ");

signals:
    // Bytes arrived, or a connection ended.
    void recebeu();

private:
    // Runs the event loop until pronto() holds, looking again whenever bytes
    // arrive (no polling interval adds to what a benchmark measures); false
    // when it still does not hold after the timeout.
    bool espera(const std::function<bool()> &pronto, int timeoutMs);

    QTcpServer m_servidor;
    QList<QByteArray> m_trabalhos;
    QList<std::shared_ptr<QByteArray>> m_abertos;  // connections still sending
};

// The project's private CUPS scheduler (scripts/cups-server.sh) on a folder of
// its own; the process's CUPS_SERVER points at it while the object lives.
class EscalonadorCups {
public:
    EscalonadorCups();
    ~EscalonadorCups();
    bool ativo() const { return !m_servidor.isEmpty(); }
    const QString &erro() const { return m_erro; }
    const QString &servidor() const { return m_servidor; }
    bool adicionaFila(const QString &nome, const QString &uri);
    bool removeFila(const QString &nome);
    bool filaPadrao(const QString &nome);
    // The queue refuses every new job from now on.
    bool recusaTrabalhos(const QString &nome);
    bool aceitaTrabalhos(const QString &nome);
    // Stops the scheduler and starts it again, on the same port and queues:
    // every connection to it breaks.
    bool reinicia();

private:
    bool script(const QStringList &args, QString *saida = nullptr);
    QTemporaryDir m_pai;
    QString m_pasta;
    QString m_servidor;
    QString m_erro;
};

} // namespace testing_support
