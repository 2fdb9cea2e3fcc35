#pragma once

#include <QString>

namespace db {
class Dialect;
}

namespace shell {

// What the session forbids on the current screen.
struct Permissoes {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// The statement that reads them (one row from DUAL; a null counts as allowed).
QString permissoesSql(const db::Dialect &dialect);
// Makes the screen the session's current one, then runs the statement on the
// connection "Data_Base"; each flag is set when its column is 1.
Permissoes lePermissoes(const QString &tela);

} // namespace shell
