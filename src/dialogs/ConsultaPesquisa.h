#pragma once

#include "db/Query.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The statement behind the search dialogs: the caller's query framed as a
// derived table, below it the marker lines "/* Clausula WHERE */" and
// "/* Clausula ORDER BY */" under which the search condition and the order
// are replaced. No widgets: the dialogs only show and ask.
//
// The operator's search text is always a bound parameter and the chosen
// column must be one of the query's own columns, written as a quoted
// identifier: neither can change the statement. The text is searched as
// typed: the operator's \, % and _ match only themselves.
namespace pesquisa {

// How letter case is treated: column and text both in upper case, both in
// lower case, or as they are.
enum class Caixa { Maiusculas, Minusculas, Identico };

// The condition of one comparison: the text that follows the column
// expression, and the value bound to its parameter.
struct Condicao {
    QString texto;
    QString valor;
};

// The parameter that carries the search text.
QString nomeParametro();

// "Contendo", "Iniciado", "Finalizado" match with LIKE (the value, its \, %
// and _ escaped, wrapped in %); "=", "<", "<=", ">", ">=", "<>" compare as
// text. The value is trimmed; its case is folded by the server (Upper or
// Lower around the parameter) as caixa says. Throws std::invalid_argument for
// any other comparison.
Condicao Predicado(const QString &operador, const QString &valor, Caixa caixa = Caixa::Identico);

// The text in upper case as the server of that query writes it, for a
// caller's statement that compares Upper(column) with it: folded by the
// program instead, ß would become SS where the server may keep ß.
QString maiusculasDoServidor(const db::Query &query, const QString &texto);

// A column of the framed query: its name as the engine gives it (used in the
// statement) and as the caller wrote it (shown).
struct Coluna {
    QString nome;
    QString exibido;
};

class ConsultaPesquisa {
public:
    // The framing of the last dialog differs in its first and third lines.
    enum class Moldura { Comum, Relatorio };

    explicit ConsultaPesquisa(db::Query &query) : m_query(query) {}

    // Replaces the query's text by the framed caller text and opens it;
    // the columns are taken from this first opening.
    void MontaSQLPesquisa(const QString &sql, Moldura moldura);
    // The columns found when the query was framed.
    const std::vector<Coluna> &colunas() const { return m_colunas; }
    // The engine's name of the query column with that name (either spelling,
    // any letter case); throws when the query has no such column.
    QString coluna(const QString &nome) const;

    // Rows whose active-flag column holds the value (1 active, 0 inactive).
    struct FiltroAtivo {
        QString coluna;
        int valor = 1;
    };

    // Replaces the search condition (and the active-flag filter) and opens
    // the query again.
    void pesquisa(const QString &coluna, Caixa caixa, const QString &operador, const QString &texto,
                  const std::optional<FiltroAtivo> &filtro = std::nullopt);
    // Replaces the order by that column and opens the query again.
    void ordena(const QString &coluna);
    // Sets the order before the query is opened again (by the caller).
    void defineOrdem(const QString &coluna);

private:
    QString identificador(const QString &nome) const;

    db::Query &m_query;
    std::vector<Coluna> m_colunas;
};

// The title sort of a grid over a query with its own condition and order:
// the text split at the first "where" and the first "order by" (any case),
// ordered by the column (already a quoted identifier), ascending, or
// descending when it was ordered ascending by it. Returns the new text.
QString textoOrdenadoPorColuna(const QString &texto, const QString &colunaQuoted);

} // namespace pesquisa
