/*
 * Asks the server's message routine for the operator's text of an error: one function writes the
 * select through the dialect, the other runs it with the technical text bound to :1.
 */
#include "TraducaoErro.h"

#include "db/Database.h"
#include "db/Query.h"

namespace {
const QString kAlias = QStringLiteral("Data_Base");
}

QString sqlMensagemErro()
{
    const db::Dialect &d = db::Database::byAlias(kAlias).dialect();
    return QStringLiteral("select ") + d.routine(QStringLiteral("velko.pkg_erro.mensagem_erro"), QStringLiteral(":1"))
        + QStringLiteral(" mensagem from dual");
}

QString TraduzMensagemErro(const QString &mensagemTecnica)
{
    db::Query q(kAlias);
    q.setSql(sqlMensagemErro());
    // Bound rather than pasted in, so quotes in the message cannot break the statement.
    q.paramByName(QStringLiteral("1")).setString(mensagemTecnica);
    q.open();
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("mensagem")).asString();
}
