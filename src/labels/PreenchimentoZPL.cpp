/*
 * Puts a label's values into the marks of a ZPL template, then writes the text out with the
 * command characters that came from values escaped. Substitutions come first; each records in
 * m_origem which ^ and ~ a value brought, and codifica uses that record to tell the template's
 * commands from data. Until such a character turns up, m_origem stays empty and both methods take
 * a short path. Once filled, it must keep exactly one entry per character of m_texto.
 */
#include "PreenchimentoZPL.h"

namespace labels {

namespace {

bool prefixo(QChar c)
{
    return c == u'^' || c == u'~';
}

// Callers pass only ^, ~ or _, so two digits are enough: ^ is 0x5E and becomes _5E when the
// indicator is an underscore.
QString hex(QChar indicador, QChar c)
{
    return indicador + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
}

} // namespace

void PreenchimentoZPL::substitui(const QString &marca, const QString &valor, int coluna)
{
    const bool temPrefixo = valor.contains(u'^') || valor.contains(u'~');
    // Values filled in earlier held no prefix, or the record would exist already, so zeros are
    // right for the whole text so far.
    if (temPrefixo && m_origem.empty())
        m_origem.assign(size_t(m_texto.size()), 0);
    if (m_origem.empty()) {
        m_texto.replace(marca, valor, Qt::CaseInsensitive);
        return;
    }
    std::vector<int> origem(size_t(valor.size()), 0);
    for (qsizetype i = 0; i < valor.size(); ++i)
        if (prefixo(valor.at(i)))
            origem[size_t(i)] = coluna + 1;
    // The search resumes after the inserted value, so a value that contains its own mark is not
    // replaced again without end.
    for (qsizetype de = m_texto.indexOf(marca, 0, Qt::CaseInsensitive); de >= 0;
         de = m_texto.indexOf(marca, de + valor.size(), Qt::CaseInsensitive)) {
        m_texto.replace(de, marca.size(), valor);
        const auto em = m_origem.begin() + de;
        // The same span is swapped in m_origem as in m_texto, which keeps the two in step when
        // value and mark differ in length.
        m_origem.insert(m_origem.erase(em, em + marca.size()), origem.begin(), origem.end());
    }
}

bool PreenchimentoZPL::codifica(QString &saida, int &coluna) const
{
    if (m_origem.empty()) {
        saida = m_texto;
        return true;
    }
    // The template's commands: each starts at a ^ or ~ that no value brought.
    std::vector<qsizetype> comandos;
    for (qsizetype i = 0; i < m_texto.size(); ++i)
        if (prefixo(m_texto.at(i)) && m_origem[size_t(i)] == 0)
            comandos.push_back(i);
    auto nome = [&](size_t k) { return m_texto.mid(comandos[k] + 1, 2).toUpper(); };
    auto fim = [&](size_t k) { return k + 1 < comandos.size() ? comandos[k + 1] : m_texto.size(); };
    auto primeiroDeValor = [&](qsizetype de, qsizetype ate) {
        for (qsizetype i = de; i < ate; ++i)
            if (m_origem[size_t(i)])
                return i;
        return qsizetype(-1);
    };

    // Text before the first command is no field data, so a value's prefix there cannot be escaped
    // and the label is refused.
    const qsizetype antes = comandos.empty() ? m_texto.size() : comandos.front();
    if (const qsizetype i = primeiroDeValor(0, antes); i >= 0) {
        coluna = m_origem[size_t(i)] - 1;
        return false;
    }
    saida = m_texto.left(antes);
    for (size_t k = 0; k < comandos.size(); ++k) {
        const qsizetype inicio = comandos[k];
        const qsizetype termino = fim(k);
        const qsizetype valorEm = primeiroDeValor(inicio, termino);
        if (valorEm < 0) {
            saida += QStringView(m_texto).mid(inicio, termino - inicio);
            continue;
        }
        const QString comando = nome(k);
        const bool dados = m_texto.at(inicio) == u'^' && (comando == QLatin1String("FD") || comando == QLatin1String("FV"));
        // Data starts three characters after the prefix: with ^ at 20, FD fills 21 and 22 and the
        // data begins at 23.
        if (!dados || valorEm < inicio + 3) {
            coluna = m_origem[size_t(valorEm)] - 1;
            return false;
        }
        // The field's own ^FH, between the field's start and its data, keeps its indicator.
        QChar indicador;
        // Walks back from the command before this one. ^FS, ^XA or an earlier data command ends
        // the search, because an ^FH beyond it belongs to another field.
        for (size_t j = k; j-- > 0;) {
            const QString anterior = nome(j);
            if (anterior == QLatin1String("FS") || anterior == QLatin1String("XA") || anterior == QLatin1String("FD") ||
                anterior == QLatin1String("FV"))
                break;
            if (m_texto.at(comandos[j]) == u'^' && anterior == QLatin1String("FH")) {
                // An ^FH with no character after it uses the underscore, the ZPL default.
                indicador = comandos[j] + 3 < fim(j) ? m_texto.at(comandos[j] + 3) : QChar(u'_');
                break;
            }
        }
        // When the escape is switched on here, underscores already in the field must be escaped
        // too, or the printer would read them as escapes: ^FDA_B^C, with the last ^ from a value,
        // becomes ^FH_^FDA_5FB_5EC. Under the template's own ^FH the indicator is left alone,
        // since it may start an escape the template wrote.
        const bool escapadoAqui = indicador.isNull();
        if (escapadoAqui) {
            indicador = u'_';
            saida += QStringLiteral("^FH_");
        }
        saida += QStringView(m_texto).mid(inicio, 3);
        for (qsizetype i = inicio + 3; i < termino; ++i) {
            const QChar c = m_texto.at(i);
            if (m_origem[size_t(i)] || (escapadoAqui && c == indicador))
                saida += hex(indicador, c);
            else
                saida += c;
        }
    }
    return true;
}

} // namespace labels
