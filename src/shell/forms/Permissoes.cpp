/*
 * Asks the database which of insert, update and delete are denied on a screen. lePermissoes first
 * runs the call that sets the screen, then reads three flags with the statement from
 * permissoesSql, whose routine names are spelled by the connection's dialect.
 */
#include "Permissoes.h"

#include "db/Database.h"
#include "db/Query.h"
#include "shell/DataModule_Library.h"

namespace shell {

QString permissoesSql(const db::Dialect &d)
{
    return QStringLiteral("SELECT COALESCE(%1,0) NO_INSERT, COALESCE(%2,0) NO_UPDATE, COALESCE(%3,0) NO_DELETE from DUAL")
        .arg(d.routine(QStringLiteral("velko.pkg_velko.get_NO_INSERT")),
             d.routine(QStringLiteral("velko.pkg_velko.get_NO_UPDATE")),
             d.routine(QStringLiteral("velko.pkg_velko.get_NO_DELETE")));
}

Permissoes lePermissoes(const QString &tela)
{
    db::Query atual(QStringLiteral("Data_Base"));
    // This has to run before the flags are read, because the second statement carries no screen
    // name of its own.
    atual.setSql(atual.database().dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_TELA"), QStringLiteral(":tela")));
    atual.paramByName(QStringLiteral("tela")).setString(tela);
    atual.open();
    // The step is skipped when the library module has no instance.
    if (TDataModule_Library *dm = TDataModule_Library::instance())
        dm->LembraTela(tela);

    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(permissoesSql(q.database().dialect()));
    q.open();
    Permissoes p;
    if (!q.isEmpty()) {
        p.NO_Insert = q.fieldByName(QStringLiteral("NO_INSERT")).asInteger() == 1;
        p.NO_Update = q.fieldByName(QStringLiteral("NO_UPDATE")).asInteger() == 1;
        p.NO_Delete = q.fieldByName(QStringLiteral("NO_DELETE")).asInteger() == 1;
    }
    return p;
}

} // namespace shell
