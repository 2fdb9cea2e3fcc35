/*
 * Looks up the resource id, builds the JSON of the report and passes both to a database routine
 * that is called in the dialect of the chosen connection. The lookup goes through valor, which
 * takes no alias, so alias picks the connection of the insert only.
 */
#pragma once

#include "EstacaoDb.h"
#include "db/Database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace testing_support {

// One integration log record of a classification report, written through the
// suite's log routine as the traceability client writes it, at the
// workstation time quando.
inline void gravaLogClassificacao(qlonglong idRegistro, int banda, bool executada,
                                  const QDateTime &quando = QDateTime::currentDateTime(),
                                  const QString &alias = QStringLiteral("Data_Base"))
{
    // If the resource is not found this is null, and toLongLong binds 0 in both places below.
    const QVariant recurso = valor("SELECT ID_INTEGRACAO_RECURSO FROM VELKO_MAT.INTEGRACAO_RECURSO "
                                   "WHERE NOME_RECURSO = 'EnviaClassificacaoAbate'");
    // The id is padded with zeros to 13 digits: 24 gives R0000000000024.
    const QJsonObject corpo{{QStringLiteral("in_nr_banda"), banda},
                            {QStringLiteral("in_cod_barra_ind"),
                             QStringLiteral("R%1").arg(idRegistro, 13, 10, QLatin1Char('0'))}};
    db::Query q(alias);
    q.setSql(db::Database::byAlias(alias).dialect().callStatement(
        QStringLiteral("velko_mat.pkg_integracao_log.inserir_log_ecotrace"),
        QStringLiteral(":id_integracao_recurso, :datahora, :identificador, :chave, :situacao, :json_envio, "
                       ":json_retorno, :mensagem_retorno")));
    q.paramByName(QStringLiteral("id_integracao_recurso")).setInteger(recurso.toLongLong());
    // The time is bound as text, day first and with two spaces before the hour: 5 March 2024 at
    // 07:08:09 becomes "05/03/2024  07:08:09".
    q.paramByName(QStringLiteral("datahora"))
        .setString(quando.toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")));
    q.paramByName(QStringLiteral("identificador")).setString(QStringLiteral("Carcaça %1 - Banda %2").arg(idRegistro).arg(banda));
    q.paramByName(QStringLiteral("chave")).setInteger(recurso.toLongLong());
    q.paramByName(QStringLiteral("situacao"))
        .setString(executada ? QStringLiteral("Executada") : QStringLiteral("Falha na Execução"));
    q.paramByName(QStringLiteral("json_envio")).setString(QString::fromUtf8(QJsonDocument(corpo).toJson()));
    q.paramByName(QStringLiteral("json_retorno")).setString(QString());
    q.paramByName(QStringLiteral("mensagem_retorno")).setString(executada ? QStringLiteral("ok") : QStringLiteral("fora"));
    q.execSql();
}

} // namespace testing_support
