/*
 * Generates pseudo-random inputs and passes them to exercitaBalanca and exercitaSeparador, 5000
 * for each seed. The generators follow the order in which those functions read their bytes, so a
 * change there needs one here. A failure prints the input in hexadecimal.
 */
#include "ExercitaEntradas.h"

#include <QRandomGenerator>
#include <QTest>

// Bounded random inputs, the same work as the fuzz targets, fixed seeds so a
// failure repeats. Bytes are drawn mostly from what scale texts are made of.
class TestEntradasAleatorias : public QObject {
    Q_OBJECT
private slots:
    void balanca_data() { sementes(); }
    void balanca();
    void separador_data() { sementes(); }
    void separador();

private:
    static void sementes()
    {
        QTest::addColumn<quint32>("semente");
        for (quint32 s : {1u, 2u, 3u, 20261215u})
            QTest::addRow("semente %u", s) << s;
    }
    // A header of free bytes, then up to 199 bytes of text, of which about one in eight is drawn
    // from all values. The alphabet includes 0xFF, which separates texts.
    static QByteArray entrada(QRandomGenerator &rnd, int cabecalho)
    {
        static const QByteArray alfabeto("0123456789 ,.-+eE[]UMZ\r\n\x02\x03\xff\xe9" "ab");
        QByteArray b;
        for (int i = 0; i < cabecalho; ++i)
            b.append(char(rnd.bounded(256)));
        const int n = rnd.bounded(200);
        for (int i = 0; i < n; ++i)
            b.append(rnd.bounded(8) == 0 ? char(rnd.bounded(256)) : alfabeto[rnd.bounded(int(alfabeto.size()))]);
        return b;
    }
};

void TestEntradasAleatorias::balanca()
{
    QFETCH(quint32, semente);
    QRandomGenerator rnd(semente);
    for (int i = 0; i < 5000; ++i) {
        // The settings take 14 to 16 bytes, depending on the stable character's length, so 16
        // covers them.
        const QByteArray b = entrada(rnd, 16);
        const QString erro = exercitaBalanca(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
        QVERIFY2(erro.isEmpty(), qPrintable(erro + QStringLiteral(" input ") + QString::fromLatin1(b.toHex())));
    }
}

void TestEntradasAleatorias::separador()
{
    QFETCH(quint32, semente);
    QRandomGenerator rnd(semente);
    for (int i = 0; i < 5000; ++i) {
        // Short delimiters from a small alphabet so that they occur in the stream.
        QByteArray b;
        // Each delimiter is a length from 0 to 3 and its bytes, as texto(3) reads them.
        for (int k = 0; k < 2; ++k) {
            const int n = rnd.bounded(4);
            b.append(char(n));
            for (int j = 0; j < n; ++j)
                b.append("\x02\r\nab"[rnd.bounded(5)]);
        }
        // These two bytes are the include flag and the piece size.
        b.append(char(rnd.bounded(256)));
        b.append(char(rnd.bounded(256)));
        const int n = rnd.bounded(120);
        for (int j = 0; j < n; ++j)
            b.append("\x02\r\nabxy"[rnd.bounded(7)]);
        const QString erro = exercitaSeparador(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
        QVERIFY2(erro.isEmpty(), qPrintable(erro + QStringLiteral(" input ") + QString::fromLatin1(b.toHex())));
    }
}

QTEST_GUILESS_MAIN(TestEntradasAleatorias)
#include "test_entradasaleatorias.moc"
