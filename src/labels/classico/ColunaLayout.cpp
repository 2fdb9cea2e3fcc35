/*
 * Turns the field rows of a layout into one select over its data statement, and the values read
 * back into label text. MontaColunaLayout runs once per field row and appends an expression and
 * its ColunaLayout together, so entry n of select.colunas describes column n of the select.
 * fechaSelectLayout then wraps the data statement as the derived table. Formatting waits until the
 * rows are read, when texto() applies mask, trimming and padding to each value.
 */
#include "ColunaLayout.h"

#include "labels/ErroEtiqueta.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "shell/ToCharFormat.h"

#include <cmath>

namespace labels {

namespace {

bool nulo(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

double numero(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ErroEtiqueta(QStringLiteral("ORA-01722: número inválido"));
    return d;
}

QDateTime dataHora(const QVariant &v)
{
    const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    if (!dt.isValid())
        throw ErroEtiqueta(QStringLiteral("ORA-01861: o literal não corresponde à string de formato"));
    return dt;
}

QString rpad(const QString &texto, int tamanho)
{
    // An empty text is not filled with blanks. With width 5, "AB" becomes "AB" and three blanks,
    // "ABCDEFG" is cut to "ABCDE", and "" stays "".
    if (texto.isEmpty() || tamanho <= 0)
        return {};
    return texto.left(tamanho).leftJustified(tamanho, u' ');
}

QString literal(const QString &texto)
{
    // Doubling the quotes keeps the constant inside its literal: D'OESTE becomes 'D''OESTE'.
    return u'\'' + QString(texto).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString numeroComoTexto(const QVariant &v)
{
    return QString::number(v.toDouble(), 'g', 15);
}

} // namespace

QString semBrancos(const QString &texto)
{
    // Only the blank character is cut, so tabs and line breaks stay, unlike with
    // QString::trimmed().
    qsizetype inicio = 0, fim = texto.size();
    while (inicio < fim && texto.at(inicio) == u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) == u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString ColunaLayout::texto(const QVariant &valor) const
{
    QString s;
    switch (tipo) {
    case Tipo::Constante:
    case Tipo::Texto:
        if (!nulo(valor))
            s = valor.toString();
        break;
    case Tipo::Numero:
        // TO_CHAR with a null mask is null.
        if (!nulo(valor) && !formato.isEmpty())
            s = shell::toCharNumber(numero(valor), formato);
        break;
    case Tipo::DataHora:
        if (!nulo(valor) && !formato.isEmpty())
            s = shell::toCharDateTime(dataHora(valor), formato);
        break;
    }
    // Trimming wins over padding: a field with both flags set comes out without its fixed width.
    if (eliminaEspaco)
        return semBrancos(s);
    if (!fixo)
        return s;
    // A number loses its outer blanks first, so that they do not use up the width; a text keeps
    // its leading ones.
    return rpad(tipo == Tipo::Numero ? semBrancos(s) : s, tamanho);
}

void MontaColunaLayout(db::Query &campos, db::Query &dados, SelectLayout &select)
{
    const QString tipoCampo = campos.fieldByName(QStringLiteral("TIPO")).asString();
    const QString conteudo = campos.fieldByName(QStringLiteral("CONTEUDO")).asString();
    const bool unicode = tipoCampo == QLatin1String("U");
    // The alias carries the register's order to the code that writes the lines: order 2 gives X2,
    // or X2UNICODE for a "U" field.
    QString alias = QStringLiteral("X") + numeroComoTexto(campos.fieldByName(QStringLiteral("ordem_registro")).value());
    if (unicode) {
        select.unicode = true;
        alias += QStringLiteral("UNICODE");
    }

    ColunaLayout coluna;
    coluna.fixo = campos.fieldByName(QStringLiteral("FIXO")).asInteger() == 1;
    coluna.eliminaEspaco = campos.fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).asInteger() == 1;
    coluna.formato = campos.fieldByName(QStringLiteral("FORMATO")).asString();
    const db::Field tamanho = campos.fieldByName(QStringLiteral("TAMANHO"));
    if (coluna.fixo && !coluna.eliminaEspaco && tamanho.isNull())
        throw ErroEtiqueta(QStringLiteral("ORA-00936: expressão não encontrada"));  // RPAD without a width
    coluna.tamanho = int(std::trunc(tamanho.asFloat()));

    QString expressao;
    // For "U" and "V" CONTEUDO is a column name; for other types it is the constant text itself.
    if (!unicode && tipoCampo != QLatin1String("V")) {
        coluna.tipo = ColunaLayout::Tipo::Constante;
        expressao = literal(conteudo);
    } else {
        const db::Field origem = dados.fieldByName(conteudo);
        switch (origem.def().type) {
        case db::FieldType::Integer:
        case db::FieldType::LargeInt:
        case db::FieldType::Float:
            coluna.tipo = ColunaLayout::Tipo::Numero;
            break;
        // The suite's DATE is the server's date, which carries a time of day.
        case db::FieldType::Date:
        case db::FieldType::DateTime:
            coluna.tipo = ColunaLayout::Tipo::DataHora;
            break;
        case db::FieldType::String:
        case db::FieldType::Memo:
            coluna.tipo = ColunaLayout::Tipo::Texto;
            break;
        default:
            // Leaves before texto and colunas are touched, so the two stay in step. A "U" field
            // has already set select.unicode by then.
            return;
        }
        // The column as the engine named it, as one quoted name whatever it holds.
        expressao = dados.database().dialect().quoteIdentifier(origem.name());
    }
    expressao += QStringLiteral(" AS ") + alias;
    // The empty list marks the first expression, so the entry must be added after the text.
    select.texto += select.colunas.empty() ? QStringLiteral("SELECT ") + expressao : QStringLiteral(", \r") + expressao;
    select.colunas.push_back(coluna);
}

// With no columns the select still gives one null for each data row, so the caller can still tell
// whether the statement found data.
QString fechaSelectLayout(const SelectLayout &select, const QString &comandoDados)
{
    // The derived table is named: not every engine takes one without a name.
    if (select.colunas.empty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + comandoDados + QStringLiteral(") DADOS_LAYOUT");
    return select.texto + QStringLiteral("   FROM (") + comandoDados + QStringLiteral(") DADOS_LAYOUT");
}

} // namespace labels
