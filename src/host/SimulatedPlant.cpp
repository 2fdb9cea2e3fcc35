/*
 * Runs the simulators as child processes and rewrites a suite database so that a station talks to
 * them instead of real equipment. start() launches scale, scanner, service and printer in that
 * order and reads from each one's ready line the port, device or URL it ended up with.
 * pointTerminalAt() writes those values to the database, so it needs a successful start() first.
 * Afterwards scanBadge() and scale() type lines into the children's standard input, while
 * setServiceDown() speaks HTTP to the control port. The process table, keyed by simulator name, is
 * what these calls share and what stop() empties.
 */
#include "SimulatedPlant.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

// Allowance for a single launch(), so four slow simulators may together take four times as long.
constexpr int kReadyMs = 20000;

// Binds every value as text, numbers such as the port and the company included. Exceptions pass on
// to the caller.
void executa(db::Database &banco, const QString &sql, const QList<std::pair<QString, QString>> &valores)
{
    db::Query q(banco.alias());
    q.setSql(sql);
    for (const auto &[nome, valor] : valores)
        q.paramByName(nome).setString(valor);
    q.execSql();
}

} // namespace

SimulatedPlant::SimulatedPlant(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

// Left to QObject, the child QProcess objects would be destroyed while running, which kills them
// without first asking them to end.
SimulatedPlant::~SimulatedPlant()
{
    stop();
}

// Each tool lies in a folder of its own name: scale-sim becomes toolsDir/scale-sim/scale-sim.
QString SimulatedPlant::tool(const QString &name) const
{
    return QDir(m_options.toolsDir).filePath(name + u'/' + name);
}

QString SimulatedPlant::caFile() const
{
    return QDir(m_options.workDir).filePath(QStringLiteral("certs/ca.pem"));
}

QString SimulatedPlant::serviceRecord() const
{
    return QDir(m_options.workDir).filePath(QStringLiteral("service-requests.jsonl"));
}

QString SimulatedPlant::labelRecord() const
{
    return QDir(m_options.workDir).filePath(QStringLiteral("labels.zpl"));
}

// Blocks until the child prints a line beginning with readyPrefix; lines before it are dropped. On
// failure it returns null with the reason in *error, and the process stays in the table for stop()
// to clear.
QProcess *SimulatedPlant::launch(const QString &name, const QStringList &arguments, const QString &readyPrefix,
                                 QString *readyLine, QString *error)
{
    auto *p = new QProcess(this);
    p->setProgram(tool(name));
    p->setArguments(arguments);
    p->setStandardErrorFile(QDir(m_options.workDir).filePath(name + QStringLiteral(".log")), QIODevice::Append);
    p->start();
    // Entered before the child is known to be ready, so that stop() also ends one that hangs.
    // There is one entry per name: running start() again needs a stop() first, or the earlier
    // process would drop out of the table.
    m_processes.insert(name, p);
    const QDeadlineTimer limite(kReadyMs);
    QByteArray pendente;
    while (!limite.hasExpired()) {
        // Lines already buffered are used before waiting. The wait is at least 1 ms because the
        // deadline can pass between the loop's test and this call.
        if (!p->canReadLine() && !p->waitForReadyRead(int(qMax<qint64>(1, limite.remainingTime())))) {
            // A failed wait ends the loop early just when the process is gone or could not start;
            // otherwise the deadline decides.
            if (p->state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (p->canReadLine()) {
            const QString linha = QString::fromLocal8Bit(p->readLine()).trimmed();
            if (linha.startsWith(readyPrefix)) {
                *readyLine = linha;
                return p;
            }
        }
    }
    *error = QStringLiteral("%1 did not start (see %2.log in %3)").arg(name, name, m_options.workDir);
    return nullptr;
}

// The work folder comes first because logs, certificates, records and the printer's device go
// there. When a later simulator fails, those already running stay up until stop() or the
// destructor.
bool SimulatedPlant::start(QString *error)
{
    QDir().mkpath(m_options.workDir);
    QString linha;

    QStringList scaleArgs{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--time-scale"),
                          QString::number(m_options.timeScale)};
    // With --stdin the scale takes the steps that scale() writes later; a looping script is passed
    // on the command line instead.
    if (m_options.scaleSteps.isEmpty())
        scaleArgs << QStringLiteral("--stdin");
    else
        scaleArgs << QStringLiteral("--steps") << m_options.scaleSteps;
    if (!launch(QStringLiteral("scale-sim"), scaleArgs, QStringLiteral("TCP "), &linha, error))
        return false;
    // Port 0 was requested, so the real one is whatever follows the last colon: a line ending in
    // ":4001" gives 4001.
    m_scalePort = quint16(linha.section(u':', -1).toUInt());

    if (!launch(QStringLiteral("scanner-sim"),
                {QStringLiteral("--stdin"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("--interval"),
                 QStringLiteral("0")},
                QStringLiteral("PTY "), &linha, error))
        return false;
    // Drops the four characters of "PTY ", leaving the device path.
    m_scannerDevice = linha.mid(4);

    const QString certs = QDir(m_options.workDir).filePath(QStringLiteral("certs"));
    // Certificates are made once per work folder and reused. The presence of server.pem alone
    // decides, so deleting it makes the script run again.
    if (!QFile::exists(QDir(certs).filePath(QStringLiteral("server.pem")))) {
        QProcess cert;
        cert.start(QStringLiteral("sh"), {m_options.certScript, certs});
        // A shell that cannot start, a script that takes over a minute and a non-zero exit all end
        // here.
        if (!cert.waitForFinished(60000) || cert.exitCode() != 0) {
            *error = QStringLiteral("the demo certificates could not be made: %1")
                         .arg(QString::fromLocal8Bit(cert.readAllStandardError()));
            return false;
        }
    }
    if (!launch(QStringLiteral("service-sim"),
                {QStringLiteral("--cert"), QDir(certs).filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                 QDir(certs).filePath(QStringLiteral("server.key")), QStringLiteral("--port"), QStringLiteral("0"),
                 QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--record"), serviceRecord()},
                QStringLiteral("service-sim listening on "), &linha, error))
        return false;
    // The line names the HTTPS service address first and the plain HTTP control address after it.
    // The first is kept whole as the URL, of the second just the port.
    const QRegularExpressionMatch portas =
        QRegularExpression(QStringLiteral("(https://127\\.0\\.0\\.1:\\d+).*http://127\\.0\\.0\\.1:(\\d+)")).match(linha);
    m_serviceUrl = portas.captured(1);
    m_controlPort = quint16(portas.captured(2).toUInt());

    const QString device = QDir(m_options.workDir).filePath(QStringLiteral("lp0"));
    // Clears what an earlier run left under this name; when there is nothing, remove() merely
    // returns false.
    QFile::remove(device);
    QProcess *impressora = launch(QStringLiteral("printer-sim"),
                                  {QStringLiteral("--device"), device, QStringLiteral("--record"), labelRecord()},
                                  QStringLiteral("DEVICE "), &linha, error);
    if (!impressora)
        return false;
    m_printerDevice = linha.mid(7);
    // Runs as the event loop delivers the printer's output, so labelsPrinted() can lag behind. A
    // line of four words starting with JOB adds its last word: "JOB a b 2" adds 2. Lines that came
    // right after the ready line are still buffered and are counted at the next signal.
    connect(impressora, &QProcess::readyReadStandardOutput, this, [this, impressora] {
        while (impressora->canReadLine()) {
            const QStringList partes = QString::fromLocal8Bit(impressora->readLine()).trimmed().split(u' ');
            if (partes.size() == 4 && partes[0] == QLatin1String("JOB"))
                m_labels += partes[3].toInt();
        }
    });
    return true;
}

// Gives each child five seconds to end by itself before killing it. A second call finds the table
// empty and does nothing.
void SimulatedPlant::stop()
{
    for (QProcess *p : std::as_const(m_processes)) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    qDeleteAll(m_processes);
    m_processes.clear();
}

// The table must hold at least one row. Any database error also answers no, because a yes lets
// pointTerminalAt() overwrite real settings.
bool SimulatedPlant::suiteDeDemonstracao(db::Database &banco)
{
    // A suite without the table (a plant's own, or one made before it) is no demo.
    try {
        db::Query q(banco.alias());
        q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM VELKO.DEMONSTRACAO"));
        q.open();
        return q.fieldByName(QStringLiteral("N")).asInteger() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// Does not check for a demo suite itself; the caller must. The old settings are overwritten
// without being kept.
void SimulatedPlant::pointTerminalAt(db::Database &banco, const QString &terminal, int empresa) const
{
    // The item rows carry no terminal name, so they are found through their parent rows.
    // COMUNICACAO 'I' selects the IP address and port.
    executa(banco,
            QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'I', IP = '127.0.0.1', "
                           "IP_PORTA = :porta WHERE ID_PARAMETRO_BALANCA IN (SELECT ID_PARAMETRO_BALANCA FROM "
                           "VELKO_PCP.PARAMETRO_BALANCA WHERE UPPER(ESTACAO) = UPPER(:terminal))"),
            {{QStringLiteral("porta"), QString::number(m_scalePort)}, {QStringLiteral("terminal"), terminal}});
    // The scanner's text is framed by the control characters STX and carriage return.
    executa(banco,
            QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = :leitor, "
                           "STRING_INICIO_LEITOR = :inicio, STRING_FIM_LEITOR = :fim, PORTA_IMPRESSORA_1 = :impressora "
                           "WHERE UPPER(ESTACAO) = UPPER(:terminal)"),
            {{QStringLiteral("leitor"), m_scannerDevice},
             {QStringLiteral("inicio"), QStringLiteral("\x02")},
             {QStringLiteral("fim"), QStringLiteral("\r")},
             {QStringLiteral("impressora"), m_printerDevice},
             {QStringLiteral("terminal"), terminal}});

    // The carcass label's printer is the company's: the host's company only.
    executa(banco,
            QStringLiteral("UPDATE VELKO_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = :impressora "
                           "WHERE CODIGO_EMPRESA = :empresa"),
            {{QStringLiteral("impressora"), m_printerDevice}, {QStringLiteral("empresa"), QString::number(empresa)}});

    // The services' addresses: the base address and every resource under it.
    db::Query apis(banco.alias());
    apis.setSql(QStringLiteral("SELECT ID_INTEGRACAO_API, URL FROM VELKO_MAT.INTEGRACAO_API"));
    apis.open();
    // All rows are read and the query closed before the loop below updates the same table. The old
    // base address is also still needed once its row has been overwritten.
    QList<std::pair<QString, QString>> bases;
    for (; !apis.eof(); apis.next())
        bases.append({apis.fieldByName(QStringLiteral("ID_INTEGRACAO_API")).asString(),
                      apis.fieldByName(QStringLiteral("URL")).asString()});
    apis.close();
    for (const auto &[id, antiga] : bases) {
        // An empty base would count as the prefix of every resource address and put the
        // simulator's URL in front of them all.
        if (antiga.isEmpty())
            continue;
        executa(banco, QStringLiteral("UPDATE VELKO_MAT.INTEGRACAO_API SET URL = :url WHERE ID_INTEGRACAO_API = :id"),
                {{QStringLiteral("url"), m_serviceUrl}, {QStringLiteral("id"), id}});
        db::Query recursos(banco.alias());
        recursos.setSql(QStringLiteral("SELECT ID_INTEGRACAO_RECURSO, STORED_PROCEDURE FROM VELKO_MAT.INTEGRACAO_RECURSO "
                                       "WHERE ID_INTEGRACAO_API = :id"));
        recursos.paramByName(QStringLiteral("id")).setString(id);
        recursos.open();
        QList<std::pair<QString, QString>> novos;
        for (; !recursos.eof(); recursos.next()) {
            const QString endereco = recursos.fieldByName(QStringLiteral("STORED_PROCEDURE")).asString();
            // Swaps the prefix and keeps the rest: with old base "OLD/api", "OLD/api/login"
            // becomes the simulator's URL plus "/login". Addresses outside the old base stay as
            // they are.
            if (endereco.startsWith(antiga))
                novos.append({recursos.fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asString(),
                              m_serviceUrl + endereco.mid(antiga.size())});
        }
        recursos.close();
        for (const auto &[recurso, endereco] : novos)
            executa(banco,
                    QStringLiteral("UPDATE VELKO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = :endereco "
                                   "WHERE ID_INTEGRACAO_RECURSO = :id"),
                    {{QStringLiteral("endereco"), endereco}, {QStringLiteral("id"), recurso}});
    }
}

// The newline ends the badge. Without a running start() there is no process in the table and the
// call does nothing.
void SimulatedPlant::scanBadge(const QString &badge)
{
    if (QProcess *p = m_processes.value(QStringLiteral("scanner-sim")))
        p->write(badge.toLocal8Bit() + '\n');
}

void SimulatedPlant::scale(const QString &steps)
{
    if (QProcess *p = m_processes.value(QStringLiteral("scale-sim")))
        p->write(steps.toLocal8Bit() + '\n');
}

// Works with blocking socket waits, so it needs no event loop. Unlike in start(), error may be
// null.
bool SimulatedPlant::setServiceDown(bool down, QString *error)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), m_controlPort);
    const QByteArray caminho = down ? "/down" : "/up";
    if (s.waitForConnected(5000)) {
        s.write("POST " + caminho + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QByteArray resposta;
        // "Connection: close" makes the server end the reply by disconnecting, which ends this
        // loop at once instead of after five silent seconds.
        while (s.waitForReadyRead(5000))
            resposta += s.readAll();
        resposta += s.readAll();
        if (resposta.startsWith("HTTP/1.1 2") || resposta.startsWith("HTTP/1.0 2"))
            return true;
        if (error)
            *error = QString::fromLatin1(resposta.left(200));
        return false;
    }
    if (error)
        *error = s.errorString();
    return false;
}
