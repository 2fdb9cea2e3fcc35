/*
 * Builds TO_CHAR text for numbers and dates locally, without a server call. For a number, the mask
 * is first parsed into integer and decimal element lists plus a sign style; the rounded digits are
 * then laid into those elements, and the sign, the blanks and the FM trimming come last. For a
 * date, the mask is walked from left to right and each element is replaced as it is met. Both
 * paths raise FormatModelError for a mask they cannot read, and neither keeps state between calls.
 */
#include "ToCharFormat.h"

#include "DecimalRounding.h"

#include <QList>
#include <cmath>

namespace shell {

namespace {

const QString kNumeroInvalido = QStringLiteral("ORA-01481: modelo de formato de número inválido");
const QString kDataInvalida = QStringLiteral("ORA-01821: formato de data não reconhecido");

struct Elemento {
    enum Tipo { Digito9, Digito0, Decimal, Grupo } tipo;
    QChar saida;  // what a separator prints
};

enum class Sinal { Posicao, SInicio, SFim, MiFim };

struct ModeloNumero {
    bool fm = false;
    Sinal sinal = Sinal::Posicao;
    QList<Elemento> inteiros;
    QList<Elemento> decimais;  // the decimal marker first, when there is one
    int digitosInteiros = 0;
    int digitosDecimais = 0;
};

// Strips FM, then one sign marker, and reads the rest character by character. "FM990D00" gives fm,
// integer elements 9, 9, 0 (digitosInteiros 3) and decimal elements comma, 0, 0 (digitosDecimais
// 2). Separators are listed but not counted as digits.
ModeloNumero leModelo(const QString &mascara)
{
    ModeloNumero m;
    QString corpo = mascara.toUpper();
    if (corpo.startsWith(QLatin1String("FM"))) {
        m.fm = true;
        corpo.remove(0, 2);
    }
    if (corpo.startsWith(u'S')) {
        m.sinal = Sinal::SInicio;
        corpo.remove(0, 1);
    } else if (corpo.endsWith(QLatin1String("MI"))) {
        m.sinal = Sinal::MiFim;
        corpo.chop(2);
    } else if (corpo.endsWith(u'S')) {
        m.sinal = Sinal::SFim;
        corpo.chop(1);
    }
    bool depoisDoDecimal = false;
    for (const QChar c : std::as_const(corpo)) {
        QList<Elemento> &lado = depoisDoDecimal ? m.decimais : m.inteiros;
        if (c == u'9' || c == u'0') {
            lado.append({c == u'9' ? Elemento::Digito9 : Elemento::Digito0, QChar()});
            ++(depoisDoDecimal ? m.digitosDecimais : m.digitosInteiros);
        } else if ((c == u'D' || c == u'.') && !depoisDoDecimal) {
            // From here on elements go to the decimal list, where a second decimal marker or a
            // group mark is refused.
            depoisDoDecimal = true;
            m.decimais.append({Elemento::Decimal, c == u'D' ? QChar(u',') : QChar(u'.')});
        } else if ((c == u'G' || c == u',') && !depoisDoDecimal) {
            m.inteiros.append({Elemento::Grupo, c == u'G' ? QChar(u'.') : QChar(u',')});
        } else {
            throw FormatModelError(kNumeroInvalido);
        }
    }
    // A mask such as "D" or "S" gets through the loop but has no place for a digit.
    if (m.digitosInteiros + m.digitosDecimais == 0)
        throw FormatModelError(kNumeroInvalido);
    return m;
}

bool temDigito(const QString &texto)
{
    for (const QChar c : texto)
        if (c.isDigit())
            return true;
    return false;
}

bool naoZero(const QString &digitos)
{
    for (const QChar c : digitos)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

} // namespace

// 12.5 under "990D00" rounds to 12.50: the integer loop yields " 12", the decimal loop ",50", and
// the sign step puts a blank before the first digit. The result "  12,50" has seven characters,
// six for the elements and one for the sign.
QString toCharNumber(double v, const QString &mascara)
{
    const ModeloNumero m = leModelo(mascara);
    const QString arredondado = roundedDecimalText(std::fabs(v), m.digitosDecimais);
    const qsizetype ponto = arredondado.indexOf(u'.');
    const QString parteInteira = ponto < 0 ? arredondado : arredondado.left(ponto);
    const QString parteDecimal = ponto < 0 ? QString() : arredondado.mid(ponto + 1);
    // A lone zero counts as no integer digits, so 0.5 shows as ",50" under "99D00" and as "0,50"
    // under "90D00".
    const QString significativos = parteInteira == QLatin1String("0") ? QString() : parteInteira;
    // The sign is judged after rounding: -0.001 with two decimals becomes 0.00 and gets no minus.
    const bool negativo = v < 0 && naoZero(arredondado);

    // The extra position is the sign's. 1234 under "990" needs four digits where three fit, so
    // "####" comes back, and FM does not shorten it.
    const qsizetype largura = m.inteiros.size() + m.decimais.size() + 1;
    if (significativos.size() > m.digitosInteiros)
        return QString(largura, u'#');

    // Integer positions: a digit where the number has one, a zero from the
    // leftmost 0 element on, otherwise a blank.
    int primeiroZero = m.digitosInteiros;
    // p counts digit elements, so the group mark in "9G990" is skipped and primeiroZero becomes 3.
    // Without a 0 element it stays at digitosInteiros, which p does not reach in the next loop.
    for (int i = 0, p = 0; i < m.inteiros.size(); ++i) {
        if (m.inteiros[i].tipo == Elemento::Digito0) {
            primeiroZero = p;
            break;
        }
        if (m.inteiros[i].tipo == Elemento::Digito9)
            ++p;
    }
    QString corpo;
    bool algumDigito = false;
    for (int i = 0, p = 0; i < m.inteiros.size(); ++i) {
        const Elemento &e = m.inteiros[i];
        if (e.tipo == Elemento::Grupo) {
            // 12 under "9G990" leaves the group position blank, while 1234 prints "1.234".
            corpo += algumDigito ? e.saida : QChar(u' ');
            continue;
        }
        // Digits are aligned from the right, daDireita being the distance from the units position.
        // For 12 in three positions it runs 2, 1, 0 and gives blank, 1, 2.
        const int daDireita = m.digitosInteiros - 1 - p;
        QChar c = u' ';
        if (daDireita < significativos.size())
            c = significativos.at(significativos.size() - 1 - daDireita);
        else if (p >= primeiroZero)
            c = u'0';
        algumDigito = algumDigito || c != u' ';
        corpo += c;
        ++p;
    }
    // A zero with no decimal digits still prints its integer zero.
    if (!algumDigito && m.digitosDecimais == 0 && !corpo.isEmpty())
        corpo[corpo.size() - 1] = u'0';

    QString decimais;
    // Each element adds one character, so the text and m.decimais share indexes, which the FM loop
    // below relies on. parteDecimal must hold digitosDecimais digits for at(d++) to stay in range.
    for (int i = 0, d = 0; i < m.decimais.size(); ++i) {
        const Elemento &e = m.decimais[i];
        decimais += e.tipo == Elemento::Decimal ? e.saida : parteDecimal.at(d++);
    }
    if (m.fm) {
        // FM drops the zeros that 9 elements put at the end of the decimals.
        qsizetype fim = decimais.size();
        // 12.5 under "FM990D99" has ",50" here: the last 0 goes and the 5 stops the loop. For 12
        // both zeros go but the marker stays, giving "12,".
        for (int i = int(m.decimais.size()) - 1; i >= 0; --i) {
            if (m.decimais[i].tipo != Elemento::Digito9 || decimais.at(i) != u'0')
                break;
            fim = i;
        }
        decimais.truncate(fim);
    }
    corpo += decimais;

    QString texto;
    qsizetype brancos = 0;
    // The leading blanks are split off so that the sign touches the number: -12.5 under "990D00"
    // is " -12,50", not "- 12,50".
    while (brancos < corpo.size() && corpo.at(brancos) == u' ')
        ++brancos;
    const QString resto = corpo.mid(brancos);
    switch (m.sinal) {
    case Sinal::Posicao:
        texto = QString(brancos, u' ') + (negativo ? u'-' : u' ') + resto;
        break;
    case Sinal::SInicio:
        texto = QString(brancos, u' ') + (negativo ? u'-' : u'+') + resto;
        break;
    case Sinal::SFim:
        texto = corpo + (negativo ? u'-' : u'+');
        break;
    case Sinal::MiFim:
        texto = corpo + (negativo ? u'-' : u' ');
        break;
    }
    if (!m.fm)
        return texto;
    texto = texto.trimmed();
    if (!temDigito(texto)) {
        // FM never leaves a number without a digit: zero prints "0,".
        qsizetype marca = 0;
        // The zero goes after a leading sign: 0 under "FMS99D99" is "+," here and becomes "+0,".
        while (marca < texto.size() && (texto.at(marca) == u'-' || texto.at(marca) == u'+'))
            ++marca;
        texto.insert(marca, u'0');
    }
    return texto;
}

namespace {

// One element of a date mask. nome is in upper case because it is compared with the upper-cased
// mask.
struct ElementoData {
    const char *nome;
    int largura;  // digits with leading zeros; 0: not a number
};

// Longest names first: the first that matches is taken.
constexpr ElementoData kElementosData[] = {
    {"FM", 0},   {"HH24", 2}, {"HH12", 2}, {"HH", 2}, {"SSSSS", 5}, {"SS", 2},   {"YYYY", 4}, {"YYY", 3},
    {"YY", 2},   {"Y", 1},    {"RRRR", 4}, {"RR", 2}, {"MM", 2},    {"MI", 2},   {"DDD", 3},  {"DD", 2},
    {"A.M.", 0}, {"P.M.", 0}, {"AM", 0},   {"PM", 0}, {"Q", 1},
};

// Gives the bare number of an element; the caller pads it. Q is what remains after the other
// names, so a new numeric entry in the table needs its own test here or it would print the
// quarter.
int valorData(const QString &nome, const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int ano = d.year();
    if (nome == QLatin1String("HH24"))
        return t.hour();
    // Hours 0 and 12 both give 12; 13 gives 1.
    if (nome == QLatin1String("HH12") || nome == QLatin1String("HH"))
        return t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    if (nome == QLatin1String("SSSSS"))
        return t.msecsSinceStartOfDay() / 1000;
    if (nome == QLatin1String("SS"))
        return t.second();
    if (nome == QLatin1String("YYYY") || nome == QLatin1String("RRRR"))
        return ano % 10000;
    if (nome == QLatin1String("YYY"))
        return ano % 1000;
    if (nome == QLatin1String("YY") || nome == QLatin1String("RR"))
        return ano % 100;
    if (nome == QLatin1String("Y"))
        return ano % 10;
    if (nome == QLatin1String("MM"))
        return d.month();
    if (nome == QLatin1String("MI"))
        return t.minute();
    if (nome == QLatin1String("DDD"))
        return d.dayOfYear();
    if (nome == QLatin1String("DD"))
        return d.day();
    // Integer division: month 8 gives 7 / 3 + 1 = 3.
    return (d.month() - 1) / 3 + 1;  // Q
}

} // namespace

QString toCharDateTime(const QDateTime &dt, const QString &mascara)
{
    static const QString kPontuacao = QStringLiteral(" -/,.;:");
    const QString maiusculas = mascara.toUpper();
    QString texto;
    bool fm = false;
    qsizetype i = 0;
    while (i < mascara.size()) {
        const QChar c = mascara.at(i);
        // Quoted text is taken before elements are matched, so DD inside quotes prints as letters.
        // An opening quote without its pair is refused.
        if (c == u'"') {
            const qsizetype fecha = mascara.indexOf(u'"', i + 1);
            if (fecha < 0)
                throw FormatModelError(kDataInvalida);
            texto += mascara.mid(i + 1, fecha - i - 1);
            i = fecha + 1;
            continue;
        }
        const ElementoData *achado = nullptr;
        for (const ElementoData &e : kElementosData) {
            if (QStringView(maiusculas).mid(i).startsWith(QLatin1String(e.nome))) {
                achado = &e;
                break;
            }
        }
        // Month and day names end up here: "MONTH" matches no entry and M is not punctuation, so
        // the mask is refused.
        if (!achado) {
            if (!kPontuacao.contains(c))
                throw FormatModelError(kDataInvalida);
            texto += c;
            ++i;
            continue;
        }
        const QString nome = QLatin1String(achado->nome);
        if (nome == QLatin1String("FM")) {
            // Affects the numbers that follow: 5 March under "DD/FMMM" prints "05/3".
            fm = !fm;
        } else if (achado->largura == 0) {
            // The meridian indicator, in the letter case it was written.
            const bool tarde = dt.time().hour() >= 12;
            // The hour decides, not the mask: 15:00 under "AM" prints "PM".
            QString indicador = nome.contains(u'.') ? (tarde ? QStringLiteral("P.M.") : QStringLiteral("A.M."))
                                                     : (tarde ? QStringLiteral("PM") : QStringLiteral("AM"));
            // The first letter of the element settles the case of the whole indicator.
            if (c.isLower())
                indicador = indicador.toLower();
            texto += indicador;
        } else {
            const int valor = valorData(nome, dt);
            texto += fm ? QString::number(valor) : QStringLiteral("%1").arg(valor, achado->largura, 10, QChar(u'0'));
        }
        // Moves past the element's name, not the width printed: HH24 takes four mask characters
        // and prints two.
        i += nome.size();
    }
    return texto;
}

} // namespace shell
