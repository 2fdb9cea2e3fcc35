/*
 * Searches the integration log for the terminal's failed classification reports and hands them to
 * the service again. A search first collects the carcasses weighed, then keeps the log's failures
 * whose JSON body names one of them, merged to one entry per carcass and half. The resend works
 * through that list in order, asking the log about each entry just before sending it. Searches
 * share the cached first log key of the day, so repeated counts on one object look it up once.
 */
#include "RelatoriosEmEspera.h"

#include "LogEstacao.h"
#include "ModeloPesagemDIF.h"
#include "ServicosEstacao.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace station {

namespace {

// Bound in both the failure search and the acceptance check, so that the two look at the same
// resource's log records.
const char *const kRecurso = "EnviaClassificacaoAbate";

// The classification reports that failed today and that nothing accepted
// since (the same identifier names the same half's report), newest failure of
// each first-seen key kept. Only failures are read: the day's deliveries stay
// on the server.
const char *const kFalhas =
    "SELECT F.ID_INTEGRACAO_LOG, F.IDENTIFICADOR, F.JSON_ENVIO\n"
    "  FROM VELKO_MAT.INTEGRACAO_LOG F\n"
    "  JOIN VELKO_MAT.INTEGRACAO_RECURSO RC ON RC.ID_INTEGRACAO_RECURSO = F.ID_INTEGRACAO_RECURSO\n"
    " WHERE RC.NOME_RECURSO = :NOME_RECURSO\n"
    "   AND F.ID_INTEGRACAO_LOG >= :DESDE\n"
    "   AND F.DATA_HORA >= :HOJE\n"
    "   AND F.SITUACAO <> 'Executada'\n"
    "   AND NOT EXISTS (SELECT 1 FROM VELKO_MAT.INTEGRACAO_LOG E\n"
    "                    WHERE E.IDENTIFICADOR = F.IDENTIFICADOR\n"
    "                      AND E.ID_INTEGRACAO_RECURSO = F.ID_INTEGRACAO_RECURSO\n"
    "                      AND E.ID_INTEGRACAO_LOG > F.ID_INTEGRACAO_LOG\n"
    "                      AND E.SITUACAO = 'Executada')\n"
    " ORDER BY F.ID_INTEGRACAO_LOG";

// Carcasses the terminal weighed on the slaughter date whose report the
// service can be sent (the report reads classified carcasses only).
const char *const kCarcacas =
    "SELECT DISTINCT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE\n"
    "  FROM VELKO_PEC.REGISTRO_ABATE R\n"
    "  JOIN VELKO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
    " WHERE R.DATA_ABATE = :DATA_ABATE\n"
    "   AND CP.NOME_TERMINAL = CAST(:NOME_TERMINAL AS VARCHAR(60))\n"
    "   AND R.CLASSIFICADO = 1";

// The same test as the NOT EXISTS of the failure search, for a single report. The key must be
// above the failure's: with a failure at 120, an 'Executada' record at 118 does not count and one
// at 125 does.
const char *const kAceito =
    "SELECT COUNT(*) AS N FROM VELKO_MAT.INTEGRACAO_LOG E\n"
    "  JOIN VELKO_MAT.INTEGRACAO_RECURSO RC ON RC.ID_INTEGRACAO_RECURSO = E.ID_INTEGRACAO_RECURSO\n"
    " WHERE RC.NOME_RECURSO = :NOME_RECURSO\n"
    "   AND E.IDENTIFICADOR = :IDENTIFICADOR\n"
    "   AND E.ID_INTEGRACAO_LOG > :FALHA\n"
    "   AND E.SITUACAO = 'Executada'";

// The carcass and half a report's body names: its label code ("R" and the
// carcass key) and its half.
bool chaveDoCorpo(const QString &corpo, qlonglong &idRegistro, int &banda)
{
    // A body that is not a JSON object parses to an empty one; the code is then empty and the next
    // test rejects it.
    const QJsonObject o = QJsonDocument::fromJson(corpo.toUtf8()).object();
    const QString codigo = o.value(QLatin1String("in_cod_barra_ind")).toString();
    if (!codigo.startsWith(u'R'))
        return false;
    // The digits are read in base 10, so zero padding does no harm: "R0000000012345" gives 12345.
    // A code with anything but a number after the R clears ok.
    bool ok = false;
    idRegistro = codigo.mid(1).toLongLong(&ok);
    // The half may be stored as text or as a number. A missing or unreadable value becomes 0,
    // which the range test below refuses.
    const QJsonValue b = o.value(QLatin1String("in_nr_banda"));
    banda = b.isString() ? b.toString().toInt() : b.toInt();
    return ok && (banda == 1 || banda == 2);
}

} // namespace

RelatoriosEmEspera::RelatoriosEmEspera(ModeloPesagemDIF &modelo, ServicosEstacao &servicos)
    : m_modelo(modelo), m_servicos(servicos)
{
}

QList<RelatorioEmEspera> RelatoriosEmEspera::procura(const QDate &dataAbate, const QString &nomeTerminal,
                                                     const QDate &hoje)
{
    // Carcass key to lot key: it serves as the filter for the log's failures and supplies the lot,
    // which is not taken from the report's body.
    QHash<qlonglong, qlonglong> lotes;
    {
        db::Query q(m_modelo.alias());
        q.setSql(QString::fromLatin1(kCarcacas));
        q.paramByName(QStringLiteral("DATA_ABATE")).setDate(dataAbate);
        q.paramByName(QStringLiteral("NOME_TERMINAL")).setString(nomeTerminal);
        q.open();
        for (; !q.eof(); q.next())
            lotes.insert(q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asInteger(),
                         q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger());
    }
    QList<RelatorioEmEspera> lista;
    if (lotes.isEmpty())
        return lista;
    db::Query q(m_modelo.alias());
    q.setSql(QString::fromLatin1(kFalhas));
    q.paramByName(QStringLiteral("NOME_RECURSO")).setString(QString::fromLatin1(kRecurso));
    q.paramByName(QStringLiteral("HOJE")).setDate(hoje);
    // When this is 0 the key bound lets all records through, and the DATA_HORA condition alone
    // keeps the search to the day.
    q.paramByName(QStringLiteral("DESDE")).setInteger(primeiroDoDia(hoje));
    q.open();
    // A report failed three times is one report: kept in the order of its
    // first failure, with its newest failure as the mark to read from.
    QHash<QString, int> vistos;
    // Rows come in ascending log key, which is what makes the last failure seen the newest.
    // Failures 101 (carcass 7, half 1), 105 (carcass 8, half 1) and 109 (carcass 7, half 1) give
    // two entries: carcass 7 with falha 109, then carcass 8 with falha 105.
    for (; !q.eof(); q.next()) {
        qlonglong id = 0;
        int banda = 0;
        if (!chaveDoCorpo(q.fieldByName(QStringLiteral("JSON_ENVIO")).asString(), id, banda) || !lotes.contains(id))
            continue;
        const QString identificador = q.fieldByName(QStringLiteral("IDENTIFICADOR")).asString();
        const qint64 falha = q.fieldByName(QStringLiteral("ID_INTEGRACAO_LOG")).asInteger();
        const QString chave = QStringLiteral("%1/%2").arg(id).arg(banda);
        if (auto it = vistos.constFind(chave); it != vistos.constEnd()) {
            lista[*it].falha = falha;
            continue;
        }
        // The size before the append is the new entry's index. An index stays good as the list
        // grows, where a pointer into it might not.
        vistos.insert(chave, int(lista.size()));
        lista.append({id, lotes.value(id), banda, identificador, falha});
    }
    return lista;
}

qint64 RelatoriosEmEspera::primeiroDoDia(const QDate &hoje)
{
    if (m_dia == hoje)
        return m_primeiroDoDia;
    db::Query q(m_modelo.alias());
    q.setSql(QStringLiteral("SELECT MIN(ID_INTEGRACAO_LOG) AS N FROM VELKO_MAT.INTEGRACAO_LOG WHERE DATA_HORA >= :HOJE"));
    q.paramByName(QStringLiteral("HOJE")).setDate(hoje);
    q.open();
    // MIN over no records still returns one row, holding null, so the null is tested and not an
    // empty result. The day is cached only once a key is found; caching the 0 would leave the rest
    // of the day without a key bound.
    const QVariant n = q.fieldByName(QStringLiteral("N")).value();
    if (n.isNull())
        return 0;   // nothing logged today yet: read again next time
    m_dia = hoje;
    m_primeiroDoDia = n.toLongLong();
    return m_primeiroDoDia;
}

bool RelatoriosEmEspera::aceito(const RelatorioEmEspera &r)
{
    db::Query q(m_modelo.alias());
    q.setSql(QString::fromLatin1(kAceito));
    q.paramByName(QStringLiteral("NOME_RECURSO")).setString(QString::fromLatin1(kRecurso));
    q.paramByName(QStringLiteral("IDENTIFICADOR")).setString(r.identificador);
    q.paramByName(QStringLiteral("FALHA")).setInteger(r.falha);
    q.open();
    // COUNT returns a row even when nothing matches, so N can be read without an emptiness test.
    return q.fieldByName(QStringLiteral("N")).asInteger() > 0;
}

// The list is read once, at the start; a report that fails while this runs is left for a later
// call. With five waiting, the first found accepted, the second sent and accepted and the third
// refused, the result is jaAceitos 1, aceitos 1 and restantes 3. When nothing is refused restantes
// stays 0.
RelatoriosEmEspera::Reenvio RelatoriosEmEspera::reenvia(const QDate &dataAbate, const QString &nomeTerminal,
                                                       const QDate &hoje, bool terminalDIF)
{
    Reenvio r;
    const QList<RelatorioEmEspera> lista = procura(dataAbate, nomeTerminal, hoje);
    for (int i = 0; i < lista.size(); ++i) {
        const RelatorioEmEspera &e = lista[i];
        if (aceito(e)) {
            ++r.jaAceitos;
            qCInfo(logEstacao).noquote() << "report" << e.identificador << "already accepted, not sent again";
            continue;
        }
        if (!m_servicos.reenviaClassificacao(m_modelo, e, terminalDIF)) {
            // i is the refused report's own index, so the count takes in that report and those
            // after it, which were not tried.
            r.restantes = int(lista.size()) - i;
            qCWarning(logEstacao).noquote() << "report" << e.identificador << "sent again and refused;"
                                            << r.restantes << "still waiting";
            break;
        }
        ++r.aceitos;
        qCInfo(logEstacao).noquote() << "report" << e.identificador << "sent again and accepted";
    }
    return r;
}

} // namespace station
