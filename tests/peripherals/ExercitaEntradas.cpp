/*
 * Decodes a byte array into settings and input for a TBalanca or a PacketFramer, runs them and
 * returns a description of the first broken property, or an empty text. Leitor hands out the bytes
 * in order, so the order of the reads is the input format: changing it gives stored inputs another
 * meaning. The scale is checked after each text, while the splitter is checked by comparing two
 * ways of feeding one stream.
 */
#include "ExercitaEntradas.h"

#include "peripherals/PacketFramer.h"
#include "peripherals/TBalanca.h"

#include <cmath>

using peripherals::PacketFramer;
using peripherals::TBalanca;

namespace {

// Past the end, byte() gives 0, so even an empty input yields a full set of settings. The data is
// borrowed and must outlive the reader.
class Leitor {
public:
    Leitor(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // One signed byte, from -128 to 127, so that negative positions and sizes are tried too: 0xFF
    // gives -1.
    qint16 curto() { return qint16(int8_t(byte())); }
    // The first byte gives the length modulo max + 1: with max 3, a byte of 6 asks for 6 % 4 = 2
    // bytes.
    QByteArray texto(size_t max)
    {
        const size_t n = std::min<size_t>(byte() % (max + 1), m_size - std::min(m_pos, m_size));
        QByteArray t(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return t;
    }
    QByteArray resto()
    {
        const size_t inicio = std::min(m_pos, m_size);
        m_pos = m_size;
        return QByteArray(reinterpret_cast<const char *>(m_data + inicio), qsizetype(m_size - inicio));
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

QString exercitaBalanca(const uint8_t *data, size_t size)
{
    Leitor l(data, size);
    TBalanca b;
    b.setPosicaoCaracterEstabilizacao(l.curto());
    b.setCaracterPesoEstavel(QString::fromLatin1(l.texto(2)));
    b.setPosicaoInicioPeso(l.curto());
    b.setTamanhoPeso(l.curto());
    // The remainder keeps the sign, so the range is -7 to 7.
    b.setCasasDecimaisPeso(qint16(l.curto() % 8));
    b.setUtilizaEstabilizacaoBalanca(qint16(l.byte() % 4));
    b.setQuantidadeVerificacoesPeso(qint16(l.byte() % 4));
    b.setUtilizaProtocoloPrt1(l.byte() % 5 == 0);
    b.setProtocoloCapturaPeso(qint16(l.byte() % 3));
    b.setTamanhoBuffer(l.curto());
    b.setFormaEnvioPeso(qint16(l.byte() % 3));
    b.setPosicaoInicioIndicadorPesagem(l.curto());
    b.setCaracterInicioString(l.byte());
    b.setSeparadorDecimal(l.byte() % 2 ? QStringLiteral(",") : QStringLiteral("."));
    const bool simples = b.FormaEnvioPeso() != 1 && b.ProtocoloCapturaPeso() != 2;

    // One object takes all the texts, so state carries over between them. An empty rest still
    // gives one empty text.
    const QList<QByteArray> textos = l.resto().split(char(0xFF));
    for (const QByteArray &t : textos) {
        const double pesoAntes = b.Peso();
        const bool estavelAntes = b.PesoEstavel();
        const QString texto = QString::fromLatin1(t);
        b.processarString(texto);
        // Must come before the comparison below, since NaN differs even from itself.
        if (!std::isfinite(b.Peso()))
            return QStringLiteral("weight not finite after '%1'").arg(texto);
        // A rejected text gives back the previous reading.
        if (simples && !b.StringProcessada() && (b.Peso() != pesoAntes || b.PesoEstavel() != estavelAntes))
            return QStringLiteral("rejected text '%1' changed the reading").arg(texto);

        const QString pacote = b.geraStringLeitura(texto);
        // A size of 0 stands for 25 characters; with a negative size the length is not checked.
        const int tamanho = b.TamanhoBuffer() != 0 ? b.TamanhoBuffer() : 25;
        if (!pacote.isEmpty() && tamanho > 0 && pacote.size() != tamanho)
            return QStringLiteral("packet of %1 characters, expected %2").arg(pacote.size()).arg(tamanho);
    }
    return {};
}

QString exercitaSeparador(const uint8_t *data, size_t size)
{
    Leitor l(data, size);
    const QByteArray inicio = l.texto(3);
    const QByteArray fim = l.texto(3);
    const bool inclui = l.byte() & 1;
    const uint8_t passo = l.byte();
    const QByteArray fluxo = l.resto();

    auto novo = [&] {
        PacketFramer f;
        f.setStartString(inicio);
        f.setStopString(fim);
        f.setIncludeStrings(inclui);
        // One more than the whole stream, so that the limit is not reached in either way of
        // feeding.
        f.setMaxBufferSize(fluxo.size() + 1);
        return f;
    };
    PacketFramer inteiro = novo();
    const QList<QByteArray> esperado = inteiro.feed(fluxo);
    if (inicio.isEmpty() && fim.isEmpty())
        return {};  // every read is a packet: nothing to compare

    for (const QByteArray &p : esperado) {
        const QByteArray corpo = inclui ? p.mid(inicio.size(), p.size() - inicio.size() - fim.size()) : p;
        if (!fim.isEmpty() && corpo.contains(fim))
            return QStringLiteral("a packet holds its stop string");
        if (inclui && (!p.startsWith(inicio) || !p.endsWith(fim)))
            return QStringLiteral("an included packet lacks its strings");
    }

    // Pieces of 1 to 7 bytes (a step of 9 gives 3), so delimiters can be cut between two reads.
    const qsizetype pedaco = 1 + passo % 7;
    PacketFramer partido = novo();
    QList<QByteArray> obtido;
    for (qsizetype i = 0; i < fluxo.size(); i += pedaco)
        obtido += partido.feed(fluxo.mid(i, pedaco));
    if (obtido != esperado)
        return QStringLiteral("reads of %1 bytes give other packets than one read").arg(pedaco);
    return {};
}
