/*
 * Answers single questions from the database, often by a one-row select whose engine-specific
 * expression comes from the connection's dialect. Each routine that runs a statement creates its
 * own query and returns a plain value or nothing, so callers hold no cursor. One routine stamps a
 * layout's use while briefly changing how the session commits, and another deletes the rows it has
 * just read. Hex decoding, the terminal name and the change test run no statement here.
 */
#include "U_Global_Library.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Dialect.h"
#include "db/EngineSession.h"
#include "db/Query.h"
#include "suite/TerminalName.h"

namespace {

const QString kDataBase = QStringLiteral("Data_Base");

const db::Dialect &dialeto()
{
    return db::Database::byAlias(kDataBase).dialect();
}

} // namespace

QDateTime RetornaDataHoraServidor()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("SELECT %1 AS \"Data\" FROM DUAL").arg(dialeto().serverClock()));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QString RetornaUsuario()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("SELECT %1 AS \"USER\" FROM DUAL").arg(dialeto().sessionUser()));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QVariant RetornaEmpresa()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("select %1 EMPRESA from dual").arg(dialeto().routine(QStringLiteral("VELKO.PKG_VELKO.Get_Empresa"))));
    q.open();
    const db::Field f = q.fieldByName(QStringLiteral("EMPRESA"));
    // A null company stays a null variant instead of turning into 0.
    return f.isNull() ? QVariant() : QVariant(int(f.asInteger()));
}

QString RetornaNomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from VELKO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.open();
    // An unknown company code gives an empty name rather than an error.
    if (q.isEmpty())
        return {};
    return q.fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

double ProximoSequencial(const QString &nomeSequence)
{
    const QString nome = nomeSequence.trimmed();
    // The dialect lookup and the open are inside the try too, so a lost connection is reported
    // with the same text as a missing sequence. The "no row" error serves to reach the catch
    // below, where its text is replaced.
    try {
        db::Query q(kDataBase);
        q.setSql(QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(dialeto().nextValue(nome)));
        q.open();
        if (q.isEmpty())
            throw db::DatabaseError(QStringLiteral("no row"));
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception &) {
        throw db::DatabaseError(QStringLiteral("Sequence %1 não existe!").arg(nome));
    }
}

QVariant RetornaValorCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                           const QString &condicaoExtra, const QVariant &valorChave)
{
    db::Query q(QStringLiteral("data_base"));
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ") +
                    campoChave + QStringLiteral(" = :1")};
    // The brackets keep an OR in the condition from escaping the key test: "A = 1 OR B = 2" still
    // applies just to rows with the given key.
    if (!condicaoExtra.isEmpty())
        sql << QStringLiteral("AND (") + condicaoExtra + u')';
    q.setSql(sql);
    // A comparison with NULL is not true in SQL, so a null key finds no row and the result is a
    // null variant. Other keys are bound as text, whatever the column's type.
    if (valorChave.isNull())
        q.paramByName(QStringLiteral("1")).setNull(db::ParamType::String);
    else
        q.paramByName(QStringLiteral("1")).setString(valorChave.toString());
    q.open();
    if (q.isEmpty())
        return QVariant();
    return q.field(0).value();
}

QString RetornaNomeTerminal()
{
    return suite::nomeTerminalLocal();
}

bool RegistroAlterado(const db::Query *dataset)
{
    return dataset && dataset->currentRowChanged();
}

void SetarDataUtilizacaoLayout(const QString &aliasConexao, double idLayoutExp)
{
    db::Database &base = db::Database::byAlias(aliasConexao);
    const db::Dialect &dialeto = base.dialect();
    db::Query q(aliasConexao);
    q.setSql(dialeto.callStatement(QStringLiteral("velko_ven.pkg_layout_exp.setar_data_utilizacao"),
                                   QStringLiteral(":id_layout_exp")));
    q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setFloat(idLayoutExp);
    // Stamped at every label printed: waiting for the disk at each stamp cost
    // more than the rest of the label. A power cut may lose the last stamps of
    // a date that the next label sets again; nothing else commits this way.
    const QString semEspera = dialeto.commitWithoutWaitStatement();
    // A dialect without such a statement gives an empty text, and the call then runs with the
    // session's usual commit.
    if (semEspera.isEmpty()) {
        q.open();
        return;
    }
    // The setting stays with the session after this call, so both the success and the failure path
    // have to put it back.
    db::EngineSession &sessao = base.engineSession();
    sessao.exec(semEspera);
    try {
        q.open();
    } catch (...) {
        // An error while restoring is swallowed so that the rethrow below still carries the error
        // of the call itself.
        try {
            sessao.exec(dialeto.commitAndWaitStatement());
        } catch (...) {
            // A transaction the failure aborted takes the setting back with it.
        }
        throw;
    }
    sessao.exec(dialeto.commitAndWaitStatement());
}

// "41004200" becomes the bytes 41 00 42 00 and then "AB". An odd last digit is dropped. A bad
// digit does not shorten the result: the bytes from there on decode as zeros.
QString HexParaTexto(const QByteArray &hex)
{
    auto digito = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    QByteArray buffer(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < buffer.size(); ++i) {
        const int alto = digito(hex.at(i * 2)), baixo = digito(hex.at(i * 2 + 1));
        if (alto < 0 || baixo < 0)
            break;  // decoding stops here; the rest of the buffer stays zero
        buffer[i] = char(alto * 16 + baixo);
    }
    QString texto;
    texto.reserve(buffer.size() / 2);
    // uchar keeps a byte of 0x80 or more from being sign-extended where char is signed, which
    // would spoil the high byte. An odd last byte is left out.
    for (qsizetype i = 0; i + 1 < buffer.size(); i += 2)
        texto += QChar(char16_t(uchar(buffer.at(i)) | (uchar(buffer.at(i + 1)) << 8)));
    return texto;
}

QString RecuperaParametrosSessao()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("select * from velko.velko_session where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList linhas;
    // A row named "*BDE*EMPRESA" with c_value 3 becomes "EMPRESA=3".
    for (q.first(); !q.eof(); q.next())
        linhas << q.fieldByName(QStringLiteral("name")).asString().remove(QStringLiteral("*BDE*")) + u'=' +
                      q.fieldByName(QStringLiteral("c_value")).asString();
    // Runs after the rows have been read, so an error while reading leaves them in place.
    db::Query del(kDataBase);
    del.setSql(QStringLiteral("delete from velko.velko_session where name like '*BDE*%'"));
    del.execSql();
    return linhas.join(u'\n');
}
