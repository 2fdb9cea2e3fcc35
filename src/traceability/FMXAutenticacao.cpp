/*
 * Loads one company's tax number and one API's user, password and address from the database, for
 * the code that logs in. Both constructors go through carrega and record afterwards which kind of
 * connection was given. An API row with no usable URL makes construction throw, so an object that
 * exists has a base URL from the start. The two connection setters only switch between name and
 * connection; they read nothing again.
 */
#include "FMXAutenticacao.h"

#include "TraceabilityError.h"
#include "db/Database.h"
#include "db/Query.h"

namespace traceability {

TFMXAutenticacao::TFMXAutenticacao(const QString &ADBNAME, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI)
{
    carrega(ADBNAME, ACodigoEmpresa, ANomeAPI, AIDAPI);
    FDBNAME = ADBNAME;
    FSQLConnection = nullptr;
    FIsDBX = false;
}

TFMXAutenticacao::TFMXAutenticacao(db::Database *ASQLConnection, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI)
{
    // Must precede the next step, which calls alias() on the pointer.
    if (!ASQLConnection)
        throw TraceabilityError(QStringLiteral("Conexão não informada"));
    carrega(ASQLConnection->alias(), ACodigoEmpresa, ANomeAPI, AIDAPI);
    FDBNAME.clear();
    FSQLConnection = ASQLConnection;
    FIsDBX = true;
}

void TFMXAutenticacao::carrega(const QString &alias, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI)
{
    db::Query q(alias);
    q.setSql(QStringLiteral("SELECT CGC FROM VELKO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(ACodigoEmpresa);
    q.open();
    // A company code with no row gives an empty CNPJ, not an error.
    QString cnpj = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("CGC")).asString();
    // Strips the punctuation: "12.345.678/0001-90" becomes "12345678000190".
    cnpj.remove(u'/');
    cnpj.remove(u'-');
    cnpj.remove(u'.');
    FCNPJ = cnpj;

    q.close();
    // ID 0 opens the first branch, the search by name; another ID closes it and leaves the second.
    // NOME is upper-cased in the statement but ANomeAPI is not, so callers pass it in capitals.
    q.setSql(QStringList{
        QStringLiteral("SELECT USUARIO,"),
        QStringLiteral("       SENHA,"),
        QStringLiteral("       URL"),
        QStringLiteral("  FROM VELKO_MAT.INTEGRACAO_API"),
        QStringLiteral(" WHERE Upper(NOME) = :NOME"),
        QStringLiteral("   AND :ID_INTEGRACAO_API = 0"),
        QStringLiteral(" UNION ALL"),
        QStringLiteral("SELECT USUARIO,"),
        QStringLiteral("       SENHA,"),
        QStringLiteral("       URL"),
        QStringLiteral("  FROM VELKO_MAT.INTEGRACAO_API"),
        QStringLiteral(" WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"),
    });
    q.paramByName(QStringLiteral("NOME")).setString(ANomeAPI);
    q.paramByName(QStringLiteral("ID_INTEGRACAO_API")).setInteger(AIDAPI);
    q.open();
    QString url;
    // With no row, url stays empty and the check below throws.
    if (!q.isEmpty()) {
        q.first();
        FEMAIL = q.fieldByName(QStringLiteral("USUARIO")).asString();
        FSENHA = q.fieldByName(QStringLiteral("SENHA")).asString();
        url = q.fieldByName(QStringLiteral("URL")).asString();
    }
    q.close();

    if (url.trimmed().isEmpty())
        throw TraceabilityError(QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
    separaURL(url, FHOST, FPORTA);
    FBASEURL = url;
}

void TFMXAutenticacao::separaURL(const QString &url, QString &host, QString &porta)
{
    const qsizetype barras = url.indexOf(QLatin1String("//"));
    const QString autoridade = barras >= 0 ? url.mid(barras + 2) : url.mid(1);
    const qsizetype doisPontos = autoridade.indexOf(u':');
    if (doisPontos >= 0) {
        porta = autoridade.mid(doisPontos + 1, 10);
        host = autoridade.left(doisPontos);
    } else {
        porta.clear();
        host = autoridade;
    }
}

void TFMXAutenticacao::setDBNAME(const QString &v)
{
    if (v == FDBNAME)
        return;
    FDBNAME = v;
    FSQLConnection = nullptr;
    FIsDBX = false;
}

void TFMXAutenticacao::setSQLCONNECTION(db::Database *v)
{
    if (v == FSQLConnection)
        return;
    FSQLConnection = v;
    FIsDBX = true;
    FDBNAME.clear();
}

} // namespace traceability
