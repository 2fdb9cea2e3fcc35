/*
 * Cuts raw scale input into packets and turns a text into a weight with a stability verdict.
 * geraStringLeitura does the cutting in its own buffer; processarString interprets one text and
 * does not touch that buffer. Interpretation checks the length, then the optional sequence number,
 * and then follows either the positional or the bracketed path. Both paths compare with the weight
 * remembered from earlier texts, so texts must be given in the order they arrived. A rejected text
 * puts the remembered weight and verdict back.
 */
#include "TBalanca.h"

#include "ConversaoNumerica.h"
#include "SomenteNumeros.h"

#include <climits>
#include <cmath>
#include <optional>

namespace peripherals {

namespace {

// A failure while reading a field: the reading falls back to the previous one.
struct FalhaLeitura {};

// Substring by 1-based position: a position below 1 counts as 1, a start past
// the end gives nothing, a length past the end gives what is there.
QString copia(const QString &texto, qint64 posicao, qint64 tamanho)
{
    if (posicao < 1)
        posicao = 1;
    if (tamanho <= 0 || posicao > texto.size())
        return {};
    // Characters left from the position on: for "ABCDE", position 4 and length 10 this is 2, and
    // the result is "DE".
    const qint64 resta = texto.size() - (posicao - 1);
    return texto.mid(qsizetype(posicao - 1), qsizetype(std::min(tamanho, resta)));
}

void removePrimeiro(QString &texto, QChar c)
{
    const qsizetype i = texto.indexOf(c);
    if (i >= 0)
        texto.remove(i, 1);
}

// The received text without carriage returns and line feeds.
QString limpa(const QString &texto)
{
    QString t = texto;
    t.remove(QChar(13));
    t.remove(QChar(10));
    return t;
}

void incrementa(int &contador)
{
    if (contador < INT_MAX)
        ++contador;
}

} // namespace

QString TBalanca::separadorDecimal() const
{
    return m_separadorDecimal.isEmpty() ? separadorDecimalEstacao() : m_separadorDecimal;
}

void TBalanca::setSeparadorDecimal(const QString &separador)
{
    m_separadorDecimal = separador;
}

// Field acceptance shared by the weight field and the sequence number: after
// dropping one comma and one point, only digits, blanks and at most one more
// point may remain; the rest must then convert in the workstation's format.
static std::optional<double> campoNumerico(const QString &campo, const QString &separador)
{
    QString g = campo;
    // Separators are removed, not interpreted: "012,50" becomes "01250", and ExtraiPeso later
    // places the decimals. With "1.2.3" one point goes and "12.3" is converted.
    removePrimeiro(g, u',');
    removePrimeiro(g, u'.');
    QString a = g;
    removePrimeiro(a, u'.');
    a.remove(u' ');
    // A letter or a minus sign stays in a but not among the digits, so the two differ and the
    // field is refused.
    if (SomenteNumeros(g) != a)
        return std::nullopt;
    return converteNumero(g, separador);
}

double TBalanca::FatorCasasDecimais() const
{
    return std::pow(10.0, double(FCasasDecimaisPeso));
}

double TBalanca::ExtraiPeso(const QString &texto) const
{
    // The position counts in the text without CR and LF.
    const QString campo = copia(limpa(texto), FPosicaoInicioPeso, FTamanhoPeso);
    const std::optional<double> numero = campoNumerico(campo, separadorDecimal());
    if (!numero)
        return FPesoAnterior;
    // Two decimals give 100, so 1250 becomes 12.5. A count far out of range makes the power
    // infinite or zero; the throw then lets processarString fall back to the previous reading.
    const double fator = FatorCasasDecimais();
    if (fator == 0.0 || !std::isfinite(fator))
        throw FalhaLeitura{};
    const double peso = *numero / fator;
    if (!std::isfinite(peso))
        throw FalhaLeitura{};
    return peso;
}

QString TBalanca::ExtraiCaracterEstabilizacao(const QString &texto) const
{
    // Counts in the text as received, CR and LF included, unlike the weight's position. A position
    // of 0 reads the first character, as copia raises it to 1.
    return copia(texto, FPosicaoCaracterEstabilizacao, 1);
}

double TBalanca::ExtraiIndicadorPesagem(const QString &texto)
{
    const QString limpo = limpa(texto);
    const QString resto = copia(limpo, FPosicaoInicioIndicadorPesagem, limpo.size());
    // The number runs up to the first blank, which is counted in its length. For "0012 01250"
    // starting at 1 the length is 5 and the weight starts at 6. This replaces the configured
    // weight position, so it has to run before ExtraiPeso.
    FTamanhoIndicadorPesagem = qint16(resto.indexOf(u' ') + 1);
    FPosicaoInicioPeso = qint16(FPosicaoInicioIndicadorPesagem + FTamanhoIndicadorPesagem);
    const QString campo = copia(limpo, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem);
    const std::optional<double> numero = campoNumerico(campo, separadorDecimal());
    return numero ? *numero : vSeqPesagemAnterior;
}

double TBalanca::ExtraiPesoProtocolo(const QString &texto)
{
    QString t = limpa(texto);
    removePrimeiro(t, u'[');
    removePrimeiro(t, u']');
    const QString separador = separadorDecimal();
    // The protocol's point becomes the separator that converteNumero is given, so the decimals
    // come from the text and FCasasDecimaisPeso plays no part.
    t.replace(u'.', separador);

    const QChar c = t.isEmpty() ? QChar() : t.at(0);
    // A leading sign or digit means stable, a leading U means moving: "[U12.50]" gives 12.5 and
    // not stable. Text left empty counts as not stable.
    FPesoEstavel = c == u'-' || (c >= u'0' && c <= u'9');
    if (c == u'U')
        t.remove(0, 1);

    const std::optional<double> numero = converteNumero(t, separador);
    if (!numero)
        return FPesoAnterior;
    if (*numero == FPesoAnterior)
        incrementa(QuantidadeVezesPesoVerificado);
    else
        QuantidadeVezesPesoVerificado = 0;
    // In repetition mode the scale's own mark is not enough; the weight must also have repeated
    // the required number of times.
    if (FUtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = false;
    // FPeso still holds the last reported weight here, because the caller assigns the result after
    // the return. The caller needs that weight to restore it while the new one is unconfirmed.
    FPesoAnterior = FPeso;
    return *numero;
}

void TBalanca::rejeita()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

void TBalanca::processarString(const QVariant &stringBalanca)
{
    // Cleared first, so the early returns below report no reading.
    FStringProcessada = false;
    try {
        if (!stringBalanca.isValid() || !stringBalanca.canConvert<QString>()) {
            rejeita();
            return;
        }
        QString s = stringBalanca.toString();

        if (FTamanhoBuffer > 0) {
            // With a length of 10, a text of 12 keeps its first 10 characters and one of 9 is
            // rejected. CR and LF count, since they are still present.
            if (s.size() > FTamanhoBuffer) {
                s.truncate(FTamanhoBuffer);
            } else if (s.size() < FTamanhoBuffer) {
                rejeita();
                return;
            }
        }

        if (FFormaEnvioPeso == 1) {
            const double sequencia = ExtraiIndicadorPesagem(s);
            // The weight in this text is not read; the next text with the same number passes this
            // test and delivers it.
            if (sequencia != vSeqPesagemAnterior) {
                // A new weighing began on the scale: report an empty, stable reading.
                FPesoAnterior = FPeso;
                FPesoEstavel = true;
                FPeso = 0.0;
                QuantidadeVezesPesoVerificado = 0;
                FStringProcessada = true;
                vSeqPesagemAnterior = sequencia;
                return;
            }
        }

        // Accepts at most one of each bracket, one point, and one U at the very front: "[U12.50]"
        // passes, "[1U2.50]" does not. Other characters are left to the conversion.
        if (FProtocoloCapturaPeso == 2) {
            QString t = s;
            removePrimeiro(t, u'[');
            removePrimeiro(t, u']');
            bool valido = !t.contains(u'[') && !t.contains(u']');
            if (valido) {
                removePrimeiro(t, u'.');
                valido = !t.contains(u'.') && t.indexOf(u'U', 1) < 0;
            }
            if (valido) {
                removePrimeiro(t, u'U');
                valido = !t.contains(u'U');
            }
            if (!valido) {
                rejeita();
                return;
            }
            FStringProcessada = true;
        }

        try {
            if (FProtocoloCapturaPeso == 2) {
                FPeso = ExtraiPesoProtocolo(s);
            } else {
                FPeso = ExtraiPeso(s);
                // The first text with a new weight sets the counter to 0, so a required count of 3
                // is reached on the fourth equal weight.
                if (FPeso == FPesoAnterior)
                    incrementa(QuantidadeVezesPesoVerificado);
                else
                    QuantidadeVezesPesoVerificado = 0;

                // Order matters from here on: the zero-count rule below can undo this verdict, and
                // the Prt1 setting comes last and overrides them both.
                if (FFormaEnvioPeso == 1)
                    FPesoEstavel = true;
                else if (FUtilizaEstabilizacaoBalanca == 1)
                    FPesoEstavel = ExtraiCaracterEstabilizacao(s) == FCaracterPesoEstavel;
                else if (FUtilizaEstabilizacaoBalanca == 0)
                    FPesoEstavel = QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso;
                else
                    FPesoEstavel = false;

                // Repetition mode without a required count would call every reading stable.
                if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
                    FPesoEstavel = false;
                if (FUtilizaProtocoloPrt1)
                    FPesoEstavel = true;

                // Stored after extraction has succeeded; a throw in ExtraiPeso leaves the previous
                // pair intact for rejeita.
                FPesoAnterior = FPeso;
                FPesoEstavelAnterior = FPesoEstavel;
            }
        } catch (const FalhaLeitura &) {
            rejeita();
            return;
        }

        if (FProtocoloCapturaPeso == 2) {
            // The bracketed protocol needs the same weight three times in a row.
            if (FPeso == FPesoAnteriorChecagem)
                incrementa(QuantidadeChecagemPeso);
            else
                QuantidadeChecagemPeso = 0;
            FPesoAnteriorChecagem = FPeso;
            // The first appearance of a new weight gives 0, so 2 is its third. Going from 0 to
            // 12.5, the first two texts still report 0 and the third reports 12.5.
            if (QuantidadeChecagemPeso >= 2) {
                FStringProcessada = true;
            } else {
                // Takes the unconfirmed weight back; FPesoAnteriorChecagem keeps it for comparison
                // with the next text.
                FPeso = FPesoAnterior;
                FPesoEstavelAnterior = FPesoEstavel;
                FStringProcessada = false;
            }
        } else {
            FStringProcessada = true;
        }
    } catch (...) {
        rejeita();
        FStringProcessada = false;
    }
}

// Returns at most one packet per call; when a chunk completes two, the second stays in the buffer
// for the next call.
QString TBalanca::geraStringLeitura(const QString &str)
{
    constexpr qsizetype limiteBuffer = 200;
    auto limita = [this] {
        if (FStringSerial.size() > limiteBuffer)
            FStringSerial.remove(0, FStringSerial.size() - limiteBuffer);
    };
    try {
        // 25 is the packet length when none is configured.
        const qint64 tamanho = FTamanhoBuffer != 0 ? FTamanhoBuffer : 25;
        FStringSerial.append(str);
        if (FStringSerial.size() < tamanho)
            return {};

        // One-based position of the start character. 0 means it was not found or that its code
        // does not fit one UTF-16 unit.
        qint64 inicio = 0;
        if (FCaracterInicioString >= 0 && FCaracterInicioString <= 0xFFFF)
            inicio = FStringSerial.indexOf(QChar(char16_t(FCaracterInicioString))) + 1;
        if (inicio == 0) {
            // Nothing before a start character can ever belong to a packet: keep
            // the buffer bounded while the scale sends none.
            limita();
            return {};
        }

        QString pacote = copia(FStringSerial, inicio + 1, tamanho);
        // Drops what precedes the start character but keeps the character itself. With "#" as
        // start and length 4, "xx#AB" shrinks to "#AB", and a following "CD" completes "ABCD".
        if (pacote.size() < tamanho) {
            FStringSerial.remove(0, qsizetype(inicio - 1));
            pacote.clear();
        } else {
            // Start character and packet leave the buffer together with anything before them:
            // "xx#ABCD" consumes 3 + 4 = 7 characters.
            const qint64 consumidos = inicio + tamanho;
            if (consumidos > 0)
                FStringSerial.remove(0, qsizetype(std::min<qint64>(consumidos, FStringSerial.size())));
        }
        limita();
        return pacote;
    } catch (...) {
        FStringSerial.clear();
        return {};
    }
}

} // namespace peripherals
