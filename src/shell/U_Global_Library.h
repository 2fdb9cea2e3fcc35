#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Query;
}

// Small routines every screen uses. Each runs its own short-lived statement on
// the connection "Data_Base" and lets the data layer's errors pass.

// The server's clock.
QDateTime RetornaDataHoraServidor();
// The session's database user.
QString RetornaUsuario();
// The session's current company (integer).
QVariant RetornaEmpresa();
// "<Todas>" for 0 or less; otherwise the company's name in upper case.
QString RetornaNomeEmpresa(double empresa);
// Next value of a sequence; any failure becomes "Sequence NAME não existe!".
double ProximoSequencial(const QString &nomeSequence);
// First column of the first row of "SELECT campo FROM tabela WHERE chave = :1
// [AND (condicao)]", or a null variant when there is no row. Table, column, key
// and condition are SQL written by the calling code; the key value is bound.
QVariant RetornaValorCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                           const QString &condicaoExtra, const QVariant &valorChave);
// The terminal name that keys the station's rows.
QString RetornaNomeTerminal();
// Whether the dataset's row being edited or inserted differs from what was read.
bool RegistroAlterado(const db::Query *dataset);
// Records on the given connection that a label layout was used.
void SetarDataUtilizacaoLayout(const QString &aliasConexao, double idLayoutExp);
// Hexadecimal text (two digits a byte) read as UTF-16 little-endian text.
QString HexParaTexto(const QByteArray &hex);
// Reads and consumes the host's "*BDE*" rows of velko.velko_session: one
// "NAME=VALUE" line each, in n_value order.
QString RecuperaParametrosSessao();
