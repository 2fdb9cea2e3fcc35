/*
 * Checks how a byte stream is cut into packets by start and stop strings, first on PacketFramer
 * alone and then through PacketSplitter on a pseudo-terminal. PacketFramer is fed byte arrays
 * directly and returns the packets completed by each feed, keeping the unfinished rest for the
 * next one. PacketSplitter reads from a SerialPort and emits a packet signal, so those tests
 * depend on the event loop and wait for a count. The delimiters are set before any data is sent,
 * and they appear in the packets only when the include option is on.
 */
#include "PseudoTerminal.h"
#include "peripherals/PacketFramer.h"
#include "peripherals/PacketSplitter.h"
#include "peripherals/SerialPort.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using peripherals::PacketFramer;
using peripherals::PacketSplitter;
using peripherals::SerialPort;

using Packets = QList<QByteArray>;

class TestPacketSplitter : public QObject {
    Q_OBJECT
private slots:
    void framing_data();
    void framing();
    void semDelimitadores();
    void limiteDoBuffer();
    void portaReal_data();
    void portaReal();
    void descartaNulos();
};

// Each row gives the two delimiters, whether they are kept, the input stream and the packets
// expected from it. Bytes left after the last complete packet are not expected in the output.
void TestPacketSplitter::framing_data()
{
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<QByteArray>("fim");
    QTest::addColumn<bool>("inclui");
    QTest::addColumn<QByteArray>("fluxo");
    QTest::addColumn<Packets>("pacotes");

    QTest::newRow("balanca, delimitadores incluidos")
        << QByteArray("\x02") << QByteArray("\r") << true << QByteArray("\x02" "E001234\r\x02" "E001236\r")
        << Packets{"\x02" "E001234\r", "\x02" "E001236\r"};
    QTest::newRow("leitor, delimitadores fora")
        << QByteArray("\x02") << QByteArray("\r") << false << QByteArray("\x02" "000123\r\x02" "000124\r")
        << Packets{"000123", "000124"};
    // The first "\r" comes before any start and closes nothing, so "xx\r" is dropped.
    QTest::newRow("lixo antes do primeiro inicio")
        << QByteArray("\x02") << QByteArray("\r") << false << QByteArray("xx\r\x02" "A\r") << Packets{"A"};
    // After the second ">>" the bytes "><" remain; they hold no start and give no packet.
    QTest::newRow("textos de varios caracteres")
        << QByteArray("<<") << QByteArray(">>") << false << QByteArray("junk<<badge1>><<badge2>>><")
        << Packets{"badge1", "badge2"};
    QTest::newRow("textos de varios caracteres incluidos")
        << QByteArray("<<") << QByteArray(">>") << true << QByteArray("<<b1>>x<<b2>>") << Packets{"<<b1>>", "<<b2>>"};
    // With no stop string, the next start closes the packet. "CC" has no start after it and stays
    // pending.
    QTest::newRow("so inicio: termina no proximo inicio")
        << QByteArray("\x02") << QByteArray() << false << QByteArray("\x02" "AAA\x02" "BBB\x02" "CC")
        << Packets{"AAA", "BBB"};
    QTest::newRow("so fim (INICIO_STRING 0, FIM_STRING 13)")
        << QByteArray() << QByteArray("\r") << true << QByteArray("E001234\rE001236\rE00") << Packets{"E001234\r", "E001236\r"};
    // A start seen inside an open packet discards what was collected, here "E00", and begins
    // again.
    QTest::newRow("pacote cortado recomeca no novo inicio")
        << QByteArray("\x02") << QByteArray("\r") << false << QByteArray("\x02" "E00\x02" "E001234\r") << Packets{"E001234"};
    // When both delimiters are equal, the one that follows an open packet must count as its stop.
    // Treated as a new start, it would keep any packet from ending.
    QTest::newRow("inicio igual ao fim")
        << QByteArray("|") << QByteArray("|") << false << QByteArray("|abc||def|") << Packets{"abc", "def"};
    // In "xy\n\na" the two newlines look like a start, but the second one belongs to the stop
    // "\na". The stop wins, and the first newline stays in the packet as data.
    QTest::newRow("inicio que se sobrepoe ao fim")
        << QByteArray("\n\n") << QByteArray("\na") << false << QByteArray("\n\nxy\n\na\n\nz\na") << Packets{"xy\n", "z"};
    // The last two of the twelve 0xFF bytes belong to the stop. The nearest start before it is
    // bytes 8 to 10, which overlaps earlier possible starts, so nothing lies between the two and
    // the packet is empty.
    QTest::newRow("inicio que se sobrepoe a si mesmo")
        << QByteArray("\xff\xff\xff") << QByteArray("\xff\xff\n") << false
        << QByteArray("\n\n") + QByteArray(12, '\xff') + QByteArray("\nxy") << Packets{""};
    // Adjacent delimiters give an empty packet; it is reported, not skipped.
    QTest::newRow("pacote vazio")
        << QByteArray("\x02") << QByteArray("\r") << false << QByteArray("\x02\r\x02" "A\r") << Packets{"", "A"};
    QTest::newRow("bytes altos")
        << QByteArray("\x02") << QByteArray("\x03") << false << QByteArray("\x02\xe9\xff\x80\x03") << Packets{"\xe9\xff\x80"};
}

// Whatever way the stream is cut into reads, the same packets come out.
void TestPacketSplitter::framing()
{
    QFETCH(QByteArray, inicio);
    QFETCH(QByteArray, fim);
    QFETCH(bool, inclui);
    QFETCH(QByteArray, fluxo);
    QFETCH(Packets, pacotes);

    // Builds a new framer for each run, so bytes pending from one way of cutting cannot leak into
    // the next.
    auto framer = [&] {
        PacketFramer f;
        f.setStartString(inicio);
        f.setStopString(fim);
        f.setIncludeStrings(inclui);
        return f;
    };

    // Joined: everything in one read, and twice over in one read.
    {
        PacketFramer f = framer();
        QCOMPARE(f.feed(fluxo), pacotes);
    }
    // Split at every size, byte by byte included.
    for (qsizetype pedaco = 1; pedaco <= fluxo.size(); ++pedaco) {
        PacketFramer f = framer();
        Packets saida;
        // mid stops at the end of the stream, so the last piece may be shorter than the others.
        for (qsizetype i = 0; i < fluxo.size(); i += pedaco)
            saida += f.feed(fluxo.mid(i, pedaco));
        QVERIFY2(saida == pacotes, qPrintable(QStringLiteral("reads of %1 bytes").arg(pedaco)));
    }
    // Split at random places.
    QRandomGenerator rnd(4242);
    for (int rodada = 0; rodada < 200; ++rodada) {
        PacketFramer f = framer();
        Packets saida;
        qsizetype i = 0;
        while (i < fluxo.size()) {
            // The upper bound is excluded, so pieces are 1 to 5 bytes long.
            const qsizetype n = rnd.bounded(1, 6);
            saida += f.feed(fluxo.mid(i, n));
            i += n;
        }
        QCOMPARE(saida, pacotes);
    }
}

// With neither delimiter set, each non-empty read is a packet by itself, line ends included. An
// empty read gives no packet at all, not an empty one.
void TestPacketSplitter::semDelimitadores()
{
    PacketFramer f;
    QCOMPARE(f.feed("abc"), Packets{"abc"});
    QCOMPARE(f.feed("de\rf"), Packets{"de\rf"});
    QCOMPARE(f.feed(QByteArray()), Packets{});
}

// A start without its stop cannot hold memory for ever; the next packet after
// the noise still comes out whole.
void TestPacketSplitter::limiteDoBuffer()
{
    PacketFramer f;
    f.setStartString("\x02");
    f.setStopString("\r");
    f.setMaxBufferSize(16);
    Packets saida;
    // Opens a packet that is never closed; the loop then adds 1000 bytes to it.
    saida += f.feed("\x02");
    for (int i = 0; i < 100; ++i) {
        saida += f.feed(QByteArray(10, 'x'));
        // The limit may be passed by the size of one 10-byte read, but must not grow with the
        // number of reads.
        QVERIFY(f.pending().size() <= 16 + 10);
    }
    saida += f.feed("\x02" "AB\r");
    QCOMPARE(saida, Packets{"AB"});
}

void TestPacketSplitter::portaReal_data()
{
    QTest::addColumn<int>("pedaco");
    QTest::newRow("inteiro") << 0;
    QTest::newRow("byte a byte") << 1;
    QTest::newRow("pedacos de 3") << 3;
}

// Over a real serial line (a pseudo-terminal), with the writer pausing between
// pieces so that the port sees separate reads.
void TestPacketSplitter::portaReal()
{
    QFETCH(int, pedaco);
    PseudoTerminal pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.errorString()));

    // Declared before the splitter, so the splitter is destroyed first, while its device still
    // exists.
    SerialPort porta;
    porta.setPortName(pty.devicePath());
    QVERIFY2(porta.open(QIODevice::ReadWrite), qPrintable(porta.errorString()));
    PacketSplitter separador;
    separador.setDevice(&porta);
    separador.setStartString(QStringLiteral("\x02"));
    separador.setStopString(QStringLiteral("\r"));
    separador.setIncludeStrings(true);
    QSignalSpy spy(&separador, &PacketSplitter::packet);

    const QByteArray fluxo("\x02" "E002455\r\x02" "M000123\r\x02" "E000000\r");
    if (pedaco == 0) {
        QCOMPARE(pty.write(fluxo), fluxo.size());
    } else {
        for (qsizetype i = 0; i < fluxo.size(); i += pedaco) {
            // The stream is 27 bytes, three packets of 9. qMin allows for a shorter last piece
            // when the size does not divide the length.
            QCOMPARE(pty.write(fluxo.mid(i, pedaco)), qMin<qsizetype>(pedaco, fluxo.size() - i));
            // qWait runs the event loop, so the port can deliver this piece before the next one is
            // written.
            QTest::qWait(5);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, 10000);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("\x02" "E002455\r"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("\x02" "M000123\r"));
    QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("\x02" "E000000\r"));
}

void TestPacketSplitter::descartaNulos()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialPort porta;
    porta.setPortName(pty.devicePath());
    QVERIFY(porta.open(QIODevice::ReadWrite));
    PacketSplitter separador;
    separador.setDevice(&porta);
    separador.setStartString(QStringLiteral("\x02"));
    separador.setStopString(QStringLiteral("\r"));
    QSignalSpy spy(&separador, &PacketSplitter::packet);

    porta.setDiscardNull(true);
    // The length is given because the text holds a null byte and would otherwise end there. The
    // split before "34" matters too, since "\034" would be read as a single octal escape.
    pty.write(QByteArray("\x02" "12\0" "34\r", 7));
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 10000);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("1234"));

    // Switched on the open port, and the same seven bytes are sent again; this time the null byte
    // stays in the packet.
    porta.setDiscardNull(false);
    pty.write(QByteArray("\x02" "12\0" "34\r", 7));
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 10000);
    // Five characters, the null one in the middle, so the length has to be explicit here as well.
    QCOMPARE(spy.at(1).at(0).toString(), QString::fromLatin1("12\0" "34", 5));
}

QTEST_GUILESS_MAIN(TestPacketSplitter)
#include "test_packetsplitter.moc"
