#include "ConsultaPesquisa.h"

#include "db/Database.h"

#include <stdexcept>

namespace pesquisa {

namespace {

const QString kMarcadorWhere = QStringLiteral("/* Clausula WHERE */");
const QString kMarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// The last line holding the marker: the caller's own text may hold the same
// markers, the framing's come after it.
qsizetype ultimaLinha(const QStringList &linhas, const QString &marcador)
{
    for (qsizetype i = linhas.size() - 1; i >= 0; --i)
        if (linhas.at(i).contains(marcador))
            return i;
    return -1;
}

[[noreturn]] void semMoldura()
{
    throw std::logic_error("search statement without its marker lines");
}

// The escape character of every LIKE, declared rather than left to the
// engine: PostgreSQL takes a backslash as one by default (a text ending in
// one is an error there), SQLite has none.
const QString kEscape = QStringLiteral(" ESCAPE '\\'");

// The operator's text as a LIKE pattern: % and _ stay the operator's own
// wildcards; a backslash is a character to find (escaped by the declared one).
QString padraoDoOperador(const QString &texto)
{
    QString out;
    out.reserve(texto.size() + 8);
    for (const QChar c : texto) {
        if (c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

QString nomeParametro()
{
    return QStringLiteral("VALOR_PESQUISA");
}

Condicao Predicado(const QString &operador, const QString &valor, Caixa caixa)
{
    const QString v = valor.trimmed();
    QString param = u':' + nomeParametro();
    if (caixa == Caixa::Maiusculas)
        param = QStringLiteral("Upper(%1)").arg(param);
    else if (caixa == Caixa::Minusculas)
        param = QStringLiteral("Lower(%1)").arg(param);
    const QString like = QStringLiteral("LIKE ") + param + kEscape;
    if (operador == QLatin1String("Contendo"))
        return {like, u'%' + padraoDoOperador(v) + u'%'};
    if (operador == QLatin1String("Iniciado"))
        return {like, padraoDoOperador(v) + u'%'};
    if (operador == QLatin1String("Finalizado"))
        return {like, u'%' + padraoDoOperador(v)};
    static const QStringList relacionais{QStringLiteral("="),  QStringLiteral("<"), QStringLiteral("<="),
                                         QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
    if (relacionais.contains(operador))
        return {operador + u' ' + param, v};
    throw std::invalid_argument("unknown search comparison: " + operador.toStdString());
}

QString maiusculasDoServidor(const db::Query &query, const QString &texto)
{
    db::Query q(query.database().alias());
    q.setSql(QStringLiteral("SELECT Upper(:TEXTO) AS TEXTO FROM DUAL"));
    q.paramByName(QStringLiteral("TEXTO")).setString(texto);
    q.open();
    return q.fieldByName(QStringLiteral("TEXTO")).asString();
}

void ConsultaPesquisa::MontaSQLPesquisa(const QString &sql, Moldura moldura)
{
    // The derived table carries an alias: not every engine takes one without.
    QStringList linhas;
    linhas << (moldura == Moldura::Relatorio ? QStringLiteral("SELECT T.*  FROM (") : QStringLiteral("SELECT * FROM ("));
    linhas << sql.split(u'\n');
    linhas << (moldura == Moldura::Relatorio ? QStringLiteral(") T ") : QStringLiteral(") T"));
    linhas << kMarcadorWhere << kMarcadorOrderBy;
    m_colunas.clear();
    m_query.close();
    m_query.setSql(linhas);
    m_query.open();
    for (const db::FieldDef &f : m_query.fieldDefs())
        m_colunas.push_back({f.name, f.displayName});
}

QString ConsultaPesquisa::coluna(const QString &nome) const
{
    for (const Coluna &c : m_colunas)
        if (c.nome == nome)
            return c.nome;
    for (const Coluna &c : m_colunas)
        if (c.nome.compare(nome, Qt::CaseInsensitive) == 0 || c.exibido.compare(nome, Qt::CaseInsensitive) == 0)
            return c.nome;
    throw std::invalid_argument("Coluna inexistente na pesquisa: " + nome.toStdString());
}

QString ConsultaPesquisa::identificador(const QString &nome) const
{
    return m_query.database().dialect().quoteIdentifier(coluna(nome));
}

void ConsultaPesquisa::pesquisa(const QString &nomeColuna, Caixa caixa, const QString &operador, const QString &texto,
                                const std::optional<FiltroAtivo> &filtro)
{
    // Compared as text whatever the column's type (a number column on an
    // engine without implicit conversion would refuse LIKE and Upper).
    QString expressao = QStringLiteral("CAST(%1 AS VARCHAR(4000))").arg(identificador(nomeColuna));
    // The server folds the case of both the column and the text, with one
    // function: folded apart they could disagree (the program's upper case
    // of ß is SS, a server may keep ß, as PostgreSQL does under a libc
    // locale), and a row would then never match its own text.
    switch (caixa) {
    case Caixa::Maiusculas: expressao = QStringLiteral("Upper(%1)").arg(expressao); break;
    case Caixa::Minusculas: expressao = QStringLiteral("Lower(%1)").arg(expressao); break;
    case Caixa::Identico: break;
    }
    const Condicao condicao = Predicado(operador, texto, caixa);

    QStringList novas{QStringLiteral("WHERE ") + expressao + u' ' + condicao.texto};
    if (filtro)
        novas << QStringLiteral(" AND %1 = %2 ").arg(identificador(filtro->coluna)).arg(filtro->valor);

    QStringList linhas = m_query.sql();
    const qsizetype where = ultimaLinha(linhas, kMarcadorWhere);
    const qsizetype orderBy = ultimaLinha(linhas, kMarcadorOrderBy);
    if (where < 0 || orderBy <= where)
        semMoldura();
    linhas.erase(linhas.begin() + where + 1, linhas.begin() + orderBy);
    for (qsizetype i = 0; i < novas.size(); ++i)
        linhas.insert(where + 1 + i, novas.at(i));

    m_query.close();
    m_query.setSql(linhas);
    m_query.paramByName(nomeParametro()).setString(condicao.valor);
    m_query.open();
}

void ConsultaPesquisa::defineOrdem(const QString &nomeColuna)
{
    const QString quoted = identificador(nomeColuna);
    QStringList linhas = m_query.sql();
    const qsizetype orderBy = ultimaLinha(linhas, kMarcadorOrderBy);
    if (orderBy < 0)
        semMoldura();
    linhas.erase(linhas.begin() + orderBy, linhas.end());
    linhas << kMarcadorOrderBy << QStringLiteral("ORDER BY ") + quoted;
    // Setting the text keeps the values of the parameters it still has.
    m_query.setSql(linhas);
}

void ConsultaPesquisa::ordena(const QString &nomeColuna)
{
    defineOrdem(nomeColuna);
    m_query.open();
}

QString textoOrdenadoPorColuna(const QString &texto, const QString &colunaQuoted)
{
    const qsizetype posWhere = texto.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
    const qsizetype posOrder = texto.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    const bool temWhere = posWhere >= 0;
    const bool temOrder = posOrder >= 0 && (!temWhere || posOrder > posWhere);

    QString cabeca;
    QString condicao;
    QString ordem;
    if (temWhere) {
        cabeca = texto.left(posWhere);
        const qsizetype inicio = posWhere + 6;  // "where "
        condicao = temOrder ? texto.mid(inicio, posOrder - inicio) : texto.mid(inicio);
    } else {
        cabeca = temOrder ? texto.left(posOrder) : texto;
    }
    if (temOrder)
        ordem = texto.mid(posOrder + 9);  // "order by "
    // The text's final line break belongs to none of the parts.
    QString &ultima = temOrder ? ordem : (temWhere ? condicao : cabeca);
    if (ultima.endsWith(u'\n'))
        ultima.chop(1);

    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direcao = texto.contains(QStringLiteral(" order by ") + colunaQuoted + asc, Qt::CaseInsensitive)
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : asc;

    // Trailing blanks of the head would pile up, one more with every click.
    QString novo = cabeca;
    while (!novo.isEmpty() && novo.back().isSpace())
        novo.chop(1);
    if (!condicao.trimmed().isEmpty())
        novo += QStringLiteral(" where ") + condicao.trimmed();
    if (ordem.trimmed() != colunaQuoted)
        novo += QStringLiteral(" order by ") + colunaQuoted + direcao;
    return novo;
}

} // namespace pesquisa
