#include "ServidorImpressao.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

namespace testing_support {

ImpressoraSocket::ImpressoraSocket()
{
    m_servidor.listen(QHostAddress::LocalHost, 0);
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
            auto dados = std::make_shared<QByteArray>();
            m_abertos.append(dados);
            connect(s, &QTcpSocket::readyRead, s, [s, dados] { dados->append(s->readAll()); });
            connect(s, &QTcpSocket::disconnected, this, [this, s, dados] {
                if (s->isOpen())
                    dados->append(s->readAll());
                m_abertos.removeOne(dados);
                m_trabalhos.append(*dados);
                s->deleteLater();
            });
        }
    });
}

QString ImpressoraSocket::uri() const
{
    return QStringLiteral("socket://127.0.0.1:%1").arg(porta());
}

bool ImpressoraSocket::esperaTrabalhos(int n, int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (m_trabalhos.size() < n && !prazo.hasExpired())
        QTest::qWait(20);
    return m_trabalhos.size() >= n;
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
    QDeadlineTimer prazo(timeoutMs);
    while (etiquetas(fim) < n && !prazo.hasExpired())
        QTest::qWait(5);
    return etiquetas(fim) >= n;
}

EscalonadorCups::EscalonadorCups()
{
    // The scheduler's back-ends run as another user: they must reach the spool.
    QFile::setPermissions(m_pai.path(), QFile::permissions(m_pai.path()) | QFile::ReadGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::ExeOther);
    m_pasta = QDir(m_pai.path()).filePath(QStringLiteral("cups"));
    QString saida;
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

bool EscalonadorCups::reinicia()
{
    return script({QStringLiteral("restart"), m_pasta});
}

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
