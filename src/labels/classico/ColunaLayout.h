#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace db {
class Query;
}

namespace labels {

// One field of a classic layout as a column of the layout's select. The
// select carries the field's value as read; texto() gives it the text the
// suite's server gives it (TO_CHAR with the field's mask, RPAD to the width of
// a fixed register, TRIM), the same on every database engine. Like the
// server, it holds no empty texts: an empty value is null, and RPAD of null
// stays empty.
struct ColunaLayout {
    enum class Tipo { Constante, Numero, DataHora, Texto };
    Tipo tipo = Tipo::Constante;
    bool fixo = false;
    bool eliminaEspaco = false;
    int tamanho = 0;
    QString formato;

    // Throws ErroEtiqueta when the value does not fit the field's type, and
    // shell::FormatModelError for a mask the server would refuse.
    QString texto(const QVariant &valor) const;
};

// The layout's select as MontaColunaLayout builds it, and how each of its
// columns becomes text (one entry per column, in order).
struct SelectLayout {
    QString texto;
    std::vector<ColunaLayout> colunas;
    bool unicode = false;  // a "U" field: the label goes out as text, not as a file
};

// Adds the current field-definition row of `campos` to `select`: an expression
// aliased X + the register's order (+ UNICODE for a "U" field) over the open
// data statement `dados`. A variable field names a column of `dados` (without
// regard to case; a missing one is an error); a column that is not a number,
// a date or a text gives no expression.
void MontaColunaLayout(db::Query &campos, db::Query &dados, SelectLayout &select);

// The select over the data statement: "SELECT NULL LINHA" when no field gave
// an expression.
QString fechaSelectLayout(const SelectLayout &select, const QString &comandoDados);

// Oracle's TRIM: blanks off both ends.
QString semBrancos(const QString &texto);

} // namespace labels
