/*
 * Gives label tests two places to print to: a socket that collects bytes as a printer would, and a
 * CUPS scheduler run through a shell script. On the socket side, bytes join a buffer per
 * connection, the buffer moves to the finished jobs at disconnect, and recebeu wakes whoever waits
 * in espera. On the scheduler side, script blocks without running the event loop, so sockets of
 * the same thread receive nothing meanwhile.
 */
#include "ServidorImpressao.h"

#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

namespace testing_support {

ImpressoraSocket::ImpressoraSocket()
{
    // Port 0 lets the system pick a free port, which porta reads back.
    m_servidor.listen(QHostAddress::LocalHost, 0);
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
            // Shared by both handlers and m_abertos. As reads join one buffer, a mark split in
            // two, ^X then Z, is still found whole.
            auto dados = std::make_shared<QByteArray>();
            m_abertos.append(dados);
            connect(s, &QTcpSocket::readyRead, this, [this, s, dados] {
                dados->append(s->readAll());
                emit recebeu();
            });
            connect(s, &QTcpSocket::disconnected, this, [this, s, dados] {
                if (s->isOpen())
                    dados->append(s->readAll());
                // The buffer changes lists before recebeu is emitted, so no waiter counts it twice
                // or misses it. Jobs are therefore ordered by when they closed, not by when they
                // connected.
                m_abertos.removeOne(dados);
                m_trabalhos.append(*dados);
                s->deleteLater();
                emit recebeu();
            });
        }
    });
}

ImpressoraSocket::~ImpressoraSocket()
{
    // A connection still open ends when the server frees it, after this
    // object's lists are gone: it must not reach them.
    for (QTcpSocket *s : m_servidor.findChildren<QTcpSocket *>())
        s->disconnect(this);
}

QString ImpressoraSocket::uri() const
{
    return QStringLiteral("socket://127.0.0.1:%1").arg(porta());
}

bool ImpressoraSocket::espera(const std::function<bool()> &pronto, int timeoutMs)
{
    // Checked first, since nothing may arrive later to wake the loop. The check after the loop
    // still gives true if the condition was met just as time ran out.
    if (pronto())
        return true;
    QEventLoop laco;
    QTimer prazo;
    prazo.setSingleShot(true);
    connect(&prazo, &QTimer::timeout, &laco, &QEventLoop::quit);
    connect(this, &ImpressoraSocket::recebeu, &laco, [&] {
        if (pronto())
            laco.quit();
    });
    prazo.start(timeoutMs);
    laco.exec();
    return pronto();
}

// n is the total since construction, not the number of new jobs.
bool ImpressoraSocket::esperaTrabalhos(int n, int timeoutMs)
{
    return espera([this, n] { return m_trabalhos.size() >= n; }, timeoutMs);
}

int ImpressoraSocket::etiquetas(const QByteArray &fim) const
{
    int n = 0;
    for (const QByteArray &t : m_trabalhos)
        n += int(t.count(fim));
    for (const auto &t : m_abertos)
        n += int(t->count(fim));
    return n;
}

bool ImpressoraSocket::esperaEtiquetas(int n, int timeoutMs, const QByteArray &fim)
{
    return espera([this, n, &fim] { return etiquetas(fim) >= n; }, timeoutMs);
}

EscalonadorCups::EscalonadorCups()
{
    // The scheduler's back-ends run as another user: they must reach the spool.
    QFile::setPermissions(m_pai.path(), QFile::permissions(m_pai.path()) | QFile::ReadGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::ExeOther);
    m_pasta = QDir(m_pai.path()).filePath(QStringLiteral("cups"));
    QString saida;
    // On failure m_servidor stays empty, so ativo is false and erro holds the script's error
    // output.
    if (!script({QStringLiteral("start"), m_pasta}, &saida))
        return;
    m_servidor = saida.trimmed();
    qputenv("CUPS_SERVER", m_servidor.toUtf8());
}

EscalonadorCups::~EscalonadorCups()
{
    if (qEnvironmentVariableIsSet("VELKO_CUPS_LOG")) {
        QFile log(m_pasta + QStringLiteral("/log/error_log"));
        if (log.open(QIODevice::ReadOnly))
            qInfo().noquote() << log.readAll();
    }
    // Has to run in this body, because m_pai removes the folder when the members are destroyed
    // afterwards.
    if (!m_servidor.isEmpty())
        script({QStringLiteral("stop"), m_pasta});
    qunsetenv("CUPS_SERVER");
}

bool EscalonadorCups::adicionaFila(const QString &nome, const QString &uri)
{
    return script({QStringLiteral("queue"), m_pasta, nome, uri});
}

bool EscalonadorCups::removeFila(const QString &nome)
{
    return script({QStringLiteral("remove"), m_pasta, nome});
}

bool EscalonadorCups::filaPadrao(const QString &nome)
{
    return script({QStringLiteral("default"), m_pasta, nome});
}

bool EscalonadorCups::recusaTrabalhos(const QString &nome)
{
    return script({QStringLiteral("reject"), m_pasta, nome});
}

bool EscalonadorCups::aceitaTrabalhos(const QString &nome)
{
    return script({QStringLiteral("accept"), m_pasta, nome});
}

// m_servidor and CUPS_SERVER are not set again, so they rely on the restart keeping the address.
bool EscalonadorCups::reinicia()
{
    return script({QStringLiteral("restart"), m_pasta});
}

// Waits up to 60 seconds. A timeout, a crash or a non-zero exit code counts as failure and leaves
// saida untouched. A later success does not clear m_erro.
bool EscalonadorCups::script(const QStringList &args, QString *saida)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(VELKO_CUPS_SCRIPT)} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_erro = QString::fromUtf8(p.readAllStandardError());
        p.kill();
        return false;
    }
    if (saida)
        *saida = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

} // namespace testing_support
