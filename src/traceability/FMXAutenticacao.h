#pragma once

#include <QString>

namespace db {
class Database;
}

namespace traceability {

// Credentials of one outside API for one company, read once at construction:
// the company's CNPJ (digits only), the API's user, password and URL, and the
// URL split into host and port. The password is kept for the login body only.
class TFMXAutenticacao {
public:
    // Database-name form: the statements run on the connection of that alias.
    // AIDAPI 0 selects the API by ANomeAPI (compared with the upper-cased NOME),
    // any other value by ID_INTEGRACAO_API. Throws on a missing URL.
    TFMXAutenticacao(const QString &ADBNAME, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI);
    // Connection form: the same statements through a connection the caller owns.
    TFMXAutenticacao(db::Database *ASQLConnection, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI);

    const QString &CNPJ() const { return FCNPJ; }
    const QString &EMAIL() const { return FEMAIL; }
    const QString &SENHA() const { return FSENHA; }
    const QString &DBNAME() const { return FDBNAME; }
    const QString &HOST() const { return FHOST; }
    const QString &PORTA() const { return FPORTA; }
    const QString &BASEURL() const { return FBASEURL; }
    db::Database *SQLCONNECTION() const { return FSQLConnection; }
    bool IsDBX() const { return FIsDBX; }

    void setCNPJ(const QString &v) { FCNPJ = v; }
    void setEMAIL(const QString &v) { FEMAIL = v; }
    void setSENHA(const QString &v) { FSENHA = v; }
    void setHOST(const QString &v) { FHOST = v; }
    void setPORTA(const QString &v) { FPORTA = v; }
    void setBASEURL(const QString &v) { FBASEURL = v; }
    // A different database name drops the connection; a different connection drops the name.
    void setDBNAME(const QString &v);
    void setSQLCONNECTION(db::Database *v);

    // Splits a URL as stored: authority after the first "//" (a URL without it
    // loses its first character), host before the first ":", port the (at
    // most) ten characters after it.
    static void separaURL(const QString &url, QString &host, QString &porta);

private:
    void carrega(const QString &alias, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI);

    QString FEMAIL;
    QString FSENHA;
    QString FCNPJ;
    QString FDBNAME;
    QString FPORTA;
    QString FHOST;
    QString FBASEURL;
    db::Database *FSQLConnection = nullptr;
    bool FIsDBX = false;
};

} // namespace traceability
