/*
 * Checks a station's installation by using its parts much as the station would: it calls the
 * database routines, waits for a scale reading, opens the badge scanner, inspects the printer's
 * destination and logs in to the services. executa() runs the checks one after another and
 * collects their results as Items, which linha() turns into text. Exceptions are caught inside the
 * checks and become failed Items with advice, so one broken part does not hide the state of the
 * others. The checks share just the database alias, the company, the terminal and the scale's time
 * limit, and pass no results to each other.
 */
#include "VerificacaoInstalacao.h"

#include "db/Database.h"
#include "db/Query.h"
#include "labels/CupsLibrary.h"
#include "peripherals/CarregaParametrizacaoPeriferico.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/LeitorCracha.h"
#include "traceability/FMXAutenticacao.h"
#include "traceability/FMXEcoTrace.h"
#include "traceability/TraceabilityError.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <utility>

namespace {

using Item = VerificacaoInstalacao::Item;

// oQueFazer is the advice linha() prints after the arrow; certo() leaves it empty because a passed
// item shows none.
Item falha(const QString &nome, const QString &detalhe, const QString &oQueFazer)
{
    return {nome, false, detalhe, oQueFazer};
}

Item certo(const QString &nome, const QString &detalhe)
{
    return {nome, true, detalhe, {}};
}

// First column of the first row. A missing row and a NULL column both come back as a null
// QVariant, so callers that must tell them apart put COALESCE in the SQL. Database errors pass on
// as exceptions.
QVariant valor(const QString &alias, const QString &sql, const QList<std::pair<QString, QVariant>> &parametros = {})
{
    db::Query q(alias);
    q.setSql(sql);
    for (const auto &[nome, v] : parametros)
        q.paramByName(nome).setValue(v);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

// A CUPS destination's option, or empty.
QString opcao(const cups_dest_t &d, const char *nome)
{
    const char *v = labels::cups().cupsGetOption(nome, d.num_options, d.options);
    return v ? QString::fromUtf8(v) : QString();
}

} // namespace

// Stores the settings and touches nothing; the database and the devices are first used in
// executa().
VerificacaoInstalacao::VerificacaoInstalacao(QString alias, int empresa, QString terminal)
    : m_alias(std::move(alias)), m_empresa(empresa), m_terminal(std::move(terminal))
{
}

// "OK" is padded to the width of "FAIL" so that the names line up. All texts go into a single
// arg() call, so a percent marker inside a detail, such as a driver's message, is not filled in by
// mistake.
QString VerificacaoInstalacao::linha(const Item &item)
{
    if (item.ok)
        return QStringLiteral("OK   %1: %2").arg(item.nome, item.detalhe);
    return QStringLiteral("FAIL %1: %2 -> %3").arg(item.nome, item.detalhe, item.oQueFazer);
}

QList<VerificacaoInstalacao::Item> VerificacaoInstalacao::executa()
{
    // A braced list is evaluated from left to right, so the checks run, and are listed, in this
    // order. servicos() then adds two more items. The call blocks until the last check is done.
    QList<Item> itens{bancoERotinas(), terminalDaEstacao(), balanca(), leitorCracha(), impressora()};
    itens += servicos();
    return itens;
}

// Goes from the connection to the routines to the company row, and the first step that throws ends
// the check. The advice for any exception is about the routines, while the detail carries the
// actual message.
VerificacaoInstalacao::Item VerificacaoInstalacao::bancoERotinas()
{
    const QString nome = QStringLiteral("database");
    try {
        db::Database &banco = db::Database::byAlias(m_alias);
        const db::Dialect &d = banco.dialect();
        // The routines the module calls at start-up and on every screen.
        for (const auto &[rotina, argumento] :
             {std::pair{QStringLiteral("VELKO.PKG_VELKO.SET_EMPRESA"), QStringLiteral(":v")},
              std::pair{QStringLiteral("VELKO.PKG_VELKO.SET_TELA"), QStringLiteral(":v")}}) {
            db::Query q(m_alias);
            q.setSql(d.callStatement(rotina, argumento));
            // The two routines take different types: the company number is bound as a float, the
            // screen name as text.
            if (rotina.endsWith(QLatin1String("EMPRESA")))
                q.paramByName(QStringLiteral("v")).setFloat(m_empresa);
            else
                q.paramByName(QStringLiteral("v")).setString(QStringLiteral("TF_PESAGEMDIF"));
            // Nothing is read from the result; what counts is that the call does not throw.
            q.open();
        }
        const QVariant empresa = valor(m_alias, QStringLiteral("SELECT RAZAO_SOCIAL FROM VELKO_FIS.EMPRESA WHERE "
                                                               "CODIGO_EMPRESA = :e"),
                                       {{QStringLiteral("e"), m_empresa}});
        if (empresa.isNull())
            return falha(nome, QStringLiteral("company %1 is not in VELKO_FIS.EMPRESA").arg(m_empresa),
                         QStringLiteral("start with --company set to one of the suite's companies"));
        // The first arg() fills the driver and the database name together. Each later one fills
        // the lowest marker left, so the company has to come before its name.
        return certo(nome, QStringLiteral("%1 %2, routines answer, company %3 (%4)")
                               .arg(banco.settings().driver, banco.settings().databaseName)
                               .arg(m_empresa)
                               .arg(empresa.toString()));
    } catch (const std::exception &e) {
        return falha(nome, traceability::messageOf(e),
                     QStringLiteral("install the suite's routines (src/suite/sql/routines_postgres.sql) or run "
                                    "\"suitedb upgrade\"; see the README"));
    }
}

VerificacaoInstalacao::Item VerificacaoInstalacao::terminalDaEstacao()
{
    const QString nome = QStringLiteral("terminal");
    try {
        // COALESCE turns an unset TERMINAL_DIF into 0, so a null here can only mean that no row
        // matched. A row with NULL thus fails as "not a DIF terminal", a missing row as "no row".
        // The name is compared without regard to case, and a row belonging to another company does
        // not count.
        const QVariant dif = valor(m_alias,
                                   QStringLiteral("SELECT COALESCE(TERMINAL_DIF, 0) FROM VELKO_PCP.PARAMETRO_BALANCA "
                                                  "WHERE UPPER(ESTACAO) = UPPER(:t) AND CODIGO_EMPRESA = :e"),
                                   {{QStringLiteral("t"), m_terminal}, {QStringLiteral("e"), m_empresa}});
        if (dif.isNull())
            return falha(nome, QStringLiteral("no row for \"%1\" in VELKO_PCP.PARAMETRO_BALANCA").arg(m_terminal),
                         QStringLiteral("add the terminal's row (ESTACAO = \"%1\": the environment variable "
                                        "ClientName, or the computer's name, upper-cased)")
                             .arg(m_terminal));
        if (dif.toInt() != 1)
            return falha(nome, QStringLiteral("\"%1\" is not a DIF terminal").arg(m_terminal),
                         QStringLiteral("set TERMINAL_DIF = 1 in its VELKO_PCP.PARAMETRO_BALANCA row"));
        return certo(nome, QStringLiteral("\"%1\", a DIF terminal").arg(m_terminal));
    } catch (const std::exception &e) {
        return falha(nome, traceability::messageOf(e), QStringLiteral("check the suite database"));
    }
}

// Opens the scale through the station's own reader class and waits in a local event loop for the
// first usable reading, a reported error or the time limit, whichever comes first.
VerificacaoInstalacao::Item VerificacaoInstalacao::balanca()
{
    const QString nome = QStringLiteral("scale");
    const QString onde = QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA_ITEM (COMUNICACAO, IP, IP_PORTA) and the "
                                        "scale's port and string format of the terminal");
    try {
        const peripherals::TParametrizacaoPeriferico p =
            peripherals::CarregaParametrizacaoPeriferico(m_empresa, m_terminal);
        // Serves the messages only; the reader takes its connection from the whole parameter set.
        // Communication "I" is shown as address and port, anything else as the port name.
        const QString porta = p.balancaComunicacao == QLatin1String("I")
                                  ? QStringLiteral("%1:%2").arg(p.balancaIP).arg(quint16(p.balancaIpPorta))
                                  : p.PortaComunicacao;
        peripherals::LeitorBalanca leitor;
        leitor.configura(p);
        QEventLoop espera;
        QString erro;
        QString lida;
        // The loop is the context object of these connections, so they end with it. The lambdas
        // write to local variables by reference and must not outlive this method.
        QObject::connect(&leitor, &peripherals::LeitorBalanca::leitura, &espera,
                         [&](const peripherals::LeituraBalanca &l, const QString &) {
                             // Texts the reader could not interpret do not end the wait. If
                             // nothing else arrives, the result is the time-limit failure further
                             // down.
                             if (!l.processada)
                                 return;
                             // A load in motion passes as well, since the check asks whether the
                             // scale talks and not whether it has settled.
                             lida = QStringLiteral("%1 kg %2").arg(l.peso).arg(l.estavel ? QStringLiteral("stable")
                                                                                         : QStringLiteral("in motion"));
                             espera.quit();
                         });
        QObject::connect(&leitor, &peripherals::LeitorBalanca::estadoConexao, &espera,
                         [&](peripherals::EstadoConexao estado, const QString &texto) {
                             // Other connection states are normal steps on the way to a reading
                             // and are ignored.
                             if (estado == peripherals::EstadoConexao::Erro) {
                                 erro = texto;
                                 espera.quit();
                             }
                         });
        QObject::connect(&leitor, &peripherals::LeitorBalanca::advertencia, &espera, [&](const QString &texto) {
            erro = texto;
            espera.quit();
        });
        // Started before the scale is opened, so the time spent in abre() counts towards the
        // limit.
        QTimer::singleShot(m_prazoBalancaMs, &espera, &QEventLoop::quit);
        leitor.abre(false);
        // abre() may already have delivered a reading or an error. quit() has no effect on a loop
        // that is not yet running, so entering it then would mean waiting for a further signal or
        // the timer.
        if (lida.isEmpty() && erro.isEmpty())
            espera.exec();
        // Closed before the outcome is judged, so every normal result below leaves the connection
        // released.
        leitor.fecha();
        // A reading outweighs an error: a scale that gave a warning and also sent a usable weight
        // passes.
        if (!lida.isEmpty())
            return certo(nome, QStringLiteral("%1 answers: %2").arg(porta, lida));
        if (!erro.isEmpty())
            return falha(nome, QStringLiteral("%1: %2").arg(porta, erro),
                         QStringLiteral("connect the scale or correct ") + onde);
        // Dividing by 1000.0 keeps fractions: 2500 ms is shown as 2.5 s.
        return falha(nome, QStringLiteral("%1 sent no text the station can interpret within %2 s")
                               .arg(porta)
                               .arg(m_prazoBalancaMs / 1000.0),
                     QStringLiteral("check that the scale sends continuously, and ") + onde);
    } catch (const std::exception &e) {
        return falha(nome, traceability::messageOf(e), QStringLiteral("correct ") + onde);
    }
}

// Proves that the port can be opened, not that a badge can be read, since that would need somebody
// to scan one.
VerificacaoInstalacao::Item VerificacaoInstalacao::leitorCracha()
{
    const QString nome = QStringLiteral("badge scanner");
    try {
        const peripherals::TParametrizacaoPeriferico p =
            peripherals::CarregaParametrizacaoPeriferico(m_empresa, m_terminal);
        peripherals::LeitorCracha leitor;
        leitor.configura(p);
        // Has to follow configura(), which supplies the reader type. A terminal without a serial
        // scanner passes, because typed badges are a valid setup.
        if (!leitor.serial())
            return certo(nome, QStringLiteral("none on a serial port (TIPO_LEITOR \"%1\"): badges are typed")
                                   .arg(p.TipoLeitor));
        QString aviso;
        // abre() returns just true or false; the reason, if there is one, comes through this
        // signal and replaces the general text in the failure.
        QObject::connect(&leitor, &peripherals::LeitorCracha::advertencia, [&aviso](const QString &t) { aviso = t; });
        const bool aberto = leitor.abre();
        leitor.fecha();
        if (aberto)
            return certo(nome, QStringLiteral("%1 opened").arg(p.PortaComunicacaoLeitor));
        return falha(nome,
                     QStringLiteral("%1: %2").arg(p.PortaComunicacaoLeitor,
                                                  aviso.isEmpty() ? QStringLiteral("cannot be opened") : aviso),
                     QStringLiteral("connect the scanner or correct PORTA_LEITOR in the terminal's "
                                    "VELKO_PCP.PARAMETRO_BALANCA row"));
    } catch (const std::exception &e) {
        return falha(nome, traceability::messageOf(e), QStringLiteral("check the terminal's row"));
    }
}

// Prints no label. The configured value is either a device or file path, checked by its
// permissions, or a name that stands for a print queue, checked through CUPS.
VerificacaoInstalacao::Item VerificacaoInstalacao::impressora()
{
    const QString nome = QStringLiteral("label printer");
    const QString onde = QStringLiteral("PORTA_IMPRESSAO_ETQ_ABATE of the company's VELKO_PEC.PARAMETROS row");
    QString porta;
    try {
        // A missing row, a NULL and a value of blanks all end up as an empty string and are
        // reported as "no printer set".
        porta = valor(m_alias, QStringLiteral("SELECT PORTA_IMPRESSAO_ETQ_ABATE FROM VELKO_PEC.PARAMETROS "
                                              "WHERE CODIGO_EMPRESA = :e"),
                      {{QStringLiteral("e"), m_empresa}})
                    .toString()
                    .trimmed();
    } catch (const std::exception &e) {
        return falha(nome, traceability::messageOf(e), QStringLiteral("check the suite database"));
    }
    if (porta.isEmpty())
        return falha(nome, QStringLiteral("no printer set"), QStringLiteral("set ") + onde);
    // GENERIC is recognised in any case, TSPRN just as written here. Every other value is taken as
    // a path.
    const bool fila = porta.toUpper() == QLatin1String("GENERIC") || porta == QLatin1String("TSPRN");
    if (!fila) {
        // A device or a file the labels are written to.
        const QFileInfo f(porta);
        if (!f.exists())
            return falha(nome, QStringLiteral("%1 does not exist").arg(porta),
                         QStringLiteral("connect the printer, or set ") + onde);
        // Asks for the permission without opening the device, so a printer that is switched off
        // can still pass.
        if (!f.isWritable())
            return falha(nome, QStringLiteral("%1 is not writable by this user").arg(porta),
                         QStringLiteral("give the station's user write access (e.g. the group lp)"));
        return certo(nome, QStringLiteral("device %1 writable").arg(porta));
    }
    // The print spooler: the first queue whose name contains "GENERIC" (raw
    // labels), or the default queue (text labels).
    QString semCups;
    // The calls below, and those in opcao(), go through labels::cups(), so the library has to be
    // loaded by this point.
    if (!labels::CupsLibrary::carrega(&semCups))
        return falha(nome, semCups, QStringLiteral("install the package libcups2"));
    cups_dest_t *destinos = nullptr;
    // CUPS allocates this array. escolhido points into it, so the queue's name and options must be
    // read before cupsFreeDests() at the end.
    const int n = labels::cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    const cups_dest_t *escolhido = nullptr;
    // The first match wins: "Generic_Zebra" is compared as "GENERIC_ZEBRA" and fits. For TSPRN the
    // loop chooses nothing and leaves the decision to the next one.
    for (int i = 0; i < n && !escolhido; ++i)
        if (porta != QLatin1String("TSPRN") && QString::fromUtf8(destinos[i].name).toUpper().contains(QLatin1String("GENERIC")))
            escolhido = &destinos[i];
    // Also the fallback for GENERIC when no queue name matched. It is skipped once a queue has
    // been chosen.
    for (int i = 0; i < n && !escolhido; ++i)
        if (destinos[i].is_default)
            escolhido = &destinos[i];
    Item item;
    if (!escolhido) {
        // With no queues at all, the spooler's own last error is shown, as it may tell why the
        // list is empty.
        item = falha(nome,
                     n == 0 ? QStringLiteral("%1: the print spooler has no queue (%2)")
                                  .arg(porta, QString::fromUtf8(labels::cups().cupsLastErrorString()))
                            : QStringLiteral("%1: no queue whose name contains GENERIC and no default queue").arg(porta),
                     QStringLiteral("make a raw queue, e.g. lpadmin -p Generic_Zebra -E -v <device-uri> -m raw"));
    } else {
        const QString fila = QString::fromUtf8(escolhido->name);
        // opcao() returns an empty string for an option the queue does not report, so only an
        // explicit "false" counts as refusing jobs. A queue that both refuses jobs and is stopped
        // gets the cupsaccept advice first, and cupsenable on the next run.
        if (opcao(*escolhido, "printer-is-accepting-jobs") == QLatin1String("false"))
            item = falha(nome, QStringLiteral("queue %1 is not accepting jobs").arg(fila),
                         QStringLiteral("cupsaccept %1").arg(fila));
        else if (opcao(*escolhido, "printer-state") == QLatin1String("5"))
            item = falha(nome, QStringLiteral("queue %1 is stopped").arg(fila), QStringLiteral("cupsenable %1").arg(fila));
        else
            item = certo(nome, QStringLiteral("queue %1 accepting jobs").arg(fila));
    }
    // The single release for all outcomes above, which is why they set item instead of returning.
    // The item holds its own copies of the texts.
    labels::cups().cupsFreeDests(n, destinos);
    return item;
}

// The two services have separate try blocks, so a failed login to the first does not keep the
// second from being checked. Each contributes exactly one item.
QList<VerificacaoInstalacao::Item> VerificacaoInstalacao::servicos()
{
    QList<Item> itens;
    // The traceability service: the company's ECOTRACE registration.
    {
        const QString nome = QStringLiteral("traceability service");
        try {
            // Supplies just the address shown in the message; the login itself is made by cliente.
            traceability::TFMXAutenticacao credencial(m_alias, m_empresa, QStringLiteral("ECOTRACE"), 0);
            traceability::TFMXEcoTrace cliente;
            cliente.setCodigoEmpresaAutenticacao(m_empresa);
            cliente.setDataBaseNameLog(m_alias);
            // Success means returning without an exception; there is no result to look at. The
            // company and the log database have to be set before this call.
            cliente.AutenticacaoExceptionEcoTraceMETODO();
            itens << certo(nome, QStringLiteral("%1: TLS and login").arg(credencial.BASEURL()));
        } catch (const std::exception &e) {
            itens << falha(nome, traceability::messageOf(e),
                           QStringLiteral("check the network, the service's address, user and password in "
                                          "VELKO_MAT.INTEGRACAO_API (NOME 'ECOTRACE') and the certificate "
                                          "authorities (VELKO_CA_FILE)"));
        }
    }
    // The classification service, when the company uses one.
    const QString nome = QStringLiteral("classification service");
    try {
        // COALESCE covers an unset registration, and toInt() turns the null of a missing row into
        // 0, so both count as a service that is not in use.
        const int idApi = valor(m_alias, QStringLiteral("SELECT COALESCE(ID_API_CLASS_AUTO_CARCACA, 0) FROM "
                                                        "VELKO_PEC.PARAMETROS WHERE CODIGO_EMPRESA = :e"),
                                {{QStringLiteral("e"), m_empresa}})
                              .toInt();
        if (idApi == 0) {
            itens << certo(nome, QStringLiteral("not used by company %1").arg(m_empresa));
            // A company without this service passes, and no login is tried.
            return itens;
        }
        traceability::TFMXAutenticacao credencial(m_alias, m_empresa, QStringLiteral("ECOTRACE"), idApi);
        traceability::TFMXEcoTrace cliente;
        // The same registration id goes to the client and to credencial above, whereas the
        // traceability check passes 0 and sets no id on its client.
        cliente.setIdApiIntegracao(idApi);
        cliente.setCodigoEmpresaAutenticacao(m_empresa);
        cliente.setDataBaseNameLog(m_alias);
        cliente.AutenticacaoExceptionEcoTraceMETODO_IA();
        itens << certo(nome, QStringLiteral("%1: TLS and login").arg(credencial.BASEURL()));
    } catch (const std::exception &e) {
        itens << falha(nome, traceability::messageOf(e),
                       QStringLiteral("check the network, the registration ID_API_CLASS_AUTO_CARCACA of "
                                      "VELKO_PEC.PARAMETROS names in VELKO_MAT.INTEGRACAO_API, and the certificate "
                                      "authorities (VELKO_CA_FILE)"));
    }
    return itens;
}
