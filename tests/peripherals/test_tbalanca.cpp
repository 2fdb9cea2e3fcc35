/*
 * Exercises the scale reader TBalanca through its public calls, feeding it terminal texts and
 * checking the weight, the stability flag and the processed flag after each one. The table-driven
 * tests build a fresh reader per row, apply the settings first and then send the texts in order,
 * because a reading can depend on the ones before it: previous weight, repetition count, sequence
 * number. The remaining tests cover the system decimal separator, sequence mode step by step,
 * values that cannot be converted, and the assembly of packets from raw pieces.
 */
#include "peripherals/TBalanca.h"

#include <QLocale>
#include <QTest>

using peripherals::TBalanca;

namespace {

// Scale settings written as "name=value" words, so that a table row reads
// like the terminal's parameters.
void configura(TBalanca &b, const QString &config)
{
    // Settings are applied from left to right, so a later word overrides an earlier one with the
    // same name. A space always separates words and therefore cannot be part of a value.
    for (const QString &par : config.split(u' ', Qt::SkipEmptyParts)) {
        const QString nome = par.section(u'=', 0, 0);
        // Takes everything after the first "=", so "estabChar=" yields an empty string, which some
        // rows need as a setting of its own.
        const QString valor = par.section(u'=', 1);
        // For textual settings such as sep the conversion simply gives 0 and n goes unused.
        const auto n = qint16(valor.toInt());
        // An unknown name ends in qFatal, which aborts the run, so a typo in a row cannot pass as
        // a default setting.
        if (nome == u"pesoPos") b.setPosicaoInicioPeso(n);
        else if (nome == u"pesoLen") b.setTamanhoPeso(n);
        else if (nome == u"dec") b.setCasasDecimaisPeso(n);
        else if (nome == u"estabPos") b.setPosicaoCaracterEstabilizacao(n);
        else if (nome == u"estabChar") b.setCaracterPesoEstavel(valor);
        else if (nome == u"modo") b.setUtilizaEstabilizacaoBalanca(n);
        else if (nome == u"qvp") b.setQuantidadeVerificacoesPeso(n);
        else if (nome == u"forma") b.setFormaEnvioPeso(n);
        else if (nome == u"seqPos") b.setPosicaoInicioIndicadorPesagem(n);
        else if (nome == u"buffer") b.setTamanhoBuffer(n);
        else if (nome == u"prt1") b.setUtilizaProtocoloPrt1(n != 0);
        else if (nome == u"proto") b.setProtocoloCapturaPeso(n);
        else if (nome == u"sep") b.setSeparadorDecimal(valor);
        else qFatal("unknown setting %s", qPrintable(nome));
    }
}

// The prepended character with code 2 occupies position 1, so the first character of s sits at
// position 2 in settings such as estabPos.
QString stx(const QString &s) { return QChar(2) + s; }

} // namespace

// Qt Test runs the private slots as tests in declaration order and calls the slot with the suffix
// _data first to fill the table for its partner. Renaming one of a pair without the other leaves
// the test without its rows.
class TestTBalanca : public QObject {
    Q_OBJECT
private slots:
    void leituras_data();
    void leituras();
    void campoPeso_data();
    void campoPeso();
    void separadorDoSistema();
    void exemploSequencia();
    void indicadorSequenciaRecalculado();
    void textoNaoConvertivel();
    void geraStringLeitura_data();
    void geraStringLeitura();
    void geraStringLeituraGuardaResto();
};

// Each row: settings, the texts in order and, per text, weight, stability
// (S/N) and whether it was processed (S/N).
void TestTBalanca::leituras_data()
{
    // The columns are fetched by these names and types in leituras(), so both places must change
    // together. The two S/N strings need exactly one letter per text.
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<QList<double>>("pesos");
    QTest::addColumn<QString>("estaveis");
    QTest::addColumn<QString>("processadas");

    // Positions count from 1. In the text built from "E001232\r", the start character is 1, E is 2
    // and the weight fills 3 to 8; 001232 with one decimal gives 123.2.
    const QString indicador = QStringLiteral("pesoPos=3 pesoLen=6 dec=1 estabPos=2 estabChar=E modo=1");
    QTest::newRow("exemplo indicador")
        << indicador << QStringList{stx("E001232\r"), stx("E001234\r")} << QList<double>{123.2, 123.4} << "SS" << "SS";
    QTest::newRow("exemplo indicador com virgula")
        << indicador << QStringList{stx("E0123,4\r")} << QList<double>{123.4} << "S" << "S";
    // The comma is dropped rather than read as a decimal point: 0123,4 becomes 01234, and dec=1
    // makes it 123.4. The next row has dec=0 and so expects 1234.
    QTest::newRow("exemplo virgula sem decimais")
        << QStringLiteral("pesoPos=3 pesoLen=6 dec=0 estabPos=2 estabChar=E modo=1") << QStringList{stx("E0123,4\r")}
        << QList<double>{1234} << "S" << "S";
    QTest::newRow("indicador em movimento")
        << indicador << QStringList{stx("M001234\r")} << QList<double>{123.4} << "N" << "S";
    QTest::newRow("indicador sensivel a caixa")
        << indicador << QStringList{stx("e001234\r")} << QList<double>{123.4} << "N" << "S";
    // The weight position ignores the leading CR, the indicator position does not. With CR at 1
    // and the start character at 2, E is at 3, so estabPos=2 misses it, while the weight is still
    // found with pesoPos=3. The next row moves estabPos to 3 and becomes stable.
    QTest::newRow("CR antes do peso desloca o indicador")
        << indicador << QStringList{"\r" + stx("E001234")} << QList<double>{123.4} << "N" << "S";
    QTest::newRow("CR antes do peso, indicador uma posicao adiante")
        << QStringLiteral("pesoPos=3 pesoLen=6 dec=1 estabPos=3 estabChar=E modo=1")
        << QStringList{"\r" + stx("E001234")} << QList<double>{123.4} << "S" << "S";
    // An empty stable character matches only where there is no character to read: position 20 lies
    // past the end and gives stable, whereas position 2 in the next row holds E and does not.
    QTest::newRow("caracter estavel vazio so depois do fim")
        << QStringLiteral("pesoPos=3 pesoLen=6 dec=1 estabPos=20 estabChar= modo=1")
        << QStringList{stx("E001234\r")} << QList<double>{123.4} << "S" << "S";
    QTest::newRow("caracter estavel vazio dentro do texto")
        << QStringLiteral("pesoPos=3 pesoLen=6 dec=1 estabPos=2 estabChar= modo=1")
        << QStringList{stx("E001234\r")} << QList<double>{123.4} << "N" << "S";

    // With qvp=2 the first 001234 only starts the count; the second is repetition 1 and the third
    // is repetition 2, which turns the reading stable.
    const QString repeticao = QStringLiteral("pesoPos=1 pesoLen=6 dec=1 modo=0 qvp=2");
    QTest::newRow("repeticao: N repeticoes sao N+1 leituras iguais")
        << repeticao << QStringList{"001232", "001234", "001234", "001234"}
        << QList<double>{123.2, 123.4, 123.4, 123.4} << "NNNS" << "SSSS";
    // The change to 001236 starts over at zero, so two more equal readings are needed and only the
    // fifth text is stable.
    QTest::newRow("repeticao: peso diferente zera a contagem")
        << repeticao << QStringList{"001234", "001234", "001236", "001236", "001236"}
        << QList<double>{123.4, 123.4, 123.6, 123.6, 123.6} << "NNNNS" << "SSSSS";
    // The minus sign makes the field unacceptable, so the weight stays 123.4. That equals the
    // previous reading and satisfies qvp=1, and the text still counts as processed.
    QTest::newRow("repeticao: campo rejeitado conta como repeticao")
        << QStringLiteral("pesoPos=1 pesoLen=6 dec=1 modo=0 qvp=1") << QStringList{"001234", "-00123"}
        << QList<double>{123.4, 123.4} << "NS" << "SS";
    QTest::newRow("repeticao com zero exigidas nunca estavel")
        << QStringLiteral("pesoPos=1 pesoLen=6 dec=1 modo=0 qvp=0") << QStringList{"001234", "001234", "001234"}
        << QList<double>{123.4, 123.4, 123.4} << "NNN" << "SSS";
    // The first text carries a new sequence number and gives a stable zero. The second repeats the
    // number, so the ordinary rule applies again, and with qvp=0 it never reports stable.
    QTest::newRow("repeticao com zero exigidas nem em modo sequencia")
        << QStringLiteral("seqPos=1 pesoLen=6 dec=1 modo=0 qvp=0 forma=1") << QStringList{"0001 001234", "0001 001234"}
        << QList<double>{0, 123.4} << "SN" << "SS";
    QTest::newRow("repeticao com zero exigidas, Prt1 forca estavel")
        << QStringLiteral("pesoPos=1 pesoLen=6 dec=1 modo=0 qvp=0 prt1=1") << QStringList{"001234"}
        << QList<double>{123.4} << "S" << "S";
    // Both other criteria would be met here, E at position 2 and one repetition with qvp=1, yet
    // modo=2 reports unstable. The following rows show sequence mode and prt1 overriding that.
    QTest::newRow("modo 2 nunca estavel")
        << QStringLiteral("pesoPos=3 pesoLen=6 dec=1 estabPos=2 estabChar=E modo=2 qvp=1")
        << QStringList{stx("E001234\r"), stx("E001234\r")} << QList<double>{123.4, 123.4} << "NN" << "SS";
    QTest::newRow("modo 2 estavel em modo sequencia")
        << QStringLiteral("seqPos=1 pesoLen=6 dec=1 modo=2 forma=1") << QStringList{"0003 001234", "0003 001234"}
        << QList<double>{0, 123.4} << "SS" << "SS";
    QTest::newRow("modo 2 estavel com Prt1")
        << QStringLiteral("pesoPos=1 pesoLen=6 dec=1 modo=2 prt1=1") << QStringList{"001234"} << QList<double>{123.4}
        << "S" << "S";
    // M is not the stable character, so the indicator alone would say unstable; prt1 takes
    // precedence.
    QTest::newRow("Prt1 vence o indicador")
        << indicador + QStringLiteral(" prt1=1") << QStringList{stx("M001234\r")} << QList<double>{123.4} << "S" << "S";

    QTest::newRow("campo alem do fim do texto devolve o peso anterior")
        << QStringLiteral("pesoPos=1 pesoLen=6 dec=1 modo=0 qvp=1") << QStringList{"001234", "001236"}
        << QList<double>{123.4, 123.6} << "NN" << "SS";
    // Position 8 of the first text starts 001234. The second text has only four characters, so the
    // field is empty, 123.4 is returned again and it counts as the one repetition required.
    QTest::newRow("campo vazio devolve o peso anterior")
        << QStringLiteral("pesoPos=8 pesoLen=6 dec=1 modo=0 qvp=1") << QStringList{"1234567001234", "1234"}
        << QList<double>{123.4, 123.4} << "NS" << "SS";

    // The buffer size includes the start character and the CR: 1 + 7 + 1 = 9. With buffer=8 in the
    // next row the cut falls right after the last weight digit, so the reading is unaffected.
    QTest::newRow("tamanho: texto exato")
        << indicador + QStringLiteral(" buffer=9") << QStringList{stx("E001234\r")} << QList<double>{123.4} << "S" << "S";
    QTest::newRow("tamanho: texto longo cortado")
        << indicador + QStringLiteral(" buffer=8") << QStringList{stx("E001234\rXYZ")} << QList<double>{123.4} << "S" << "S";
    // The second text has 8 characters where 9 are required. It is refused as a whole, so its M
    // does not clear the stability and its digits do not replace 123.4.
    QTest::newRow("tamanho: texto curto rejeitado mantem a leitura anterior")
        << indicador + QStringLiteral(" buffer=9") << QStringList{stx("E001234\r"), stx("M00999\r")}
        << QList<double>{123.4, 123.4} << "SS" << "SN";

    // No pesoPos is given, because in sequence mode the weight position follows from the sequence
    // number and the space after it.
    const QString sequencia = QStringLiteral("seqPos=1 pesoLen=6 dec=1 forma=1 modo=1");
    // 0002 first gives zero because the number is new; sent again, it yields the real weight,
    // 000100 with one decimal = 10. 0003 goes back to zero.
    QTest::newRow("sequencia: cada numero novo da peso zero estavel")
        << sequencia << QStringList{"0001 000100", "0002 000100", "0002 000100", "0003 000200"}
        << QList<double>{0, 0, 10, 0} << "SSSS" << "SSSS";
    // Without a space there is no sequence number to read, so 0007 stays current and the whole
    // text is the weight field: 001236 gives 123.6 instead of the zero of a new number.
    QTest::newRow("sequencia: sem espaco mantem o numero e le o peso no inicio")
        << sequencia << QStringList{"0007 001234", "001236"} << QList<double>{0, 123.6} << "SS" << "SS";
    // 00-7 is not a valid number, so it does not count as a new one; the weight after the space is
    // still read.
    QTest::newRow("sequencia: numero rejeitado mantem o anterior")
        << sequencia << QStringList{"0007 001234", "00-7 001236"} << QList<double>{0, 123.6} << "SS" << "SS";

    // These rows set neither position nor decimals: the weight is taken from between the brackets
    // and its own point marks the decimals.
    const QString protocolo = QStringLiteral("modo=1 proto=2");
    // The weight appears, and the text counts as processed, only at the third equal packet.
    // Stability is reported from the first one, so the two flags must be checked separately.
    QTest::newRow("protocolo 2: tres leituras iguais")
        << protocolo << QStringList{"[123.4]", "[123.4]", "[123.4]"} << QList<double>{0, 0, 123.4} << "SSS" << "NNS";
    QTest::newRow("protocolo 2: U marca em movimento")
        << protocolo << QStringList{"[U12.5]", "[U12.5]", "[U12.5]"} << QList<double>{0, 0, 12.5} << "NNN" << "NNS";
    // A minus sign is accepted in this protocol, unlike in the positional weight field, where it
    // causes rejection.
    QTest::newRow("protocolo 2: negativo estavel")
        << protocolo << QStringList{"[-1.5]", "[-1.5]", "[-1.5]"} << QList<double>{0, 0, -1.5} << "SSS" << "NNS";
    QTest::newRow("protocolo 2: colchete a mais rejeitado")
        << protocolo << QStringList{"[12[3]"} << QList<double>{0} << "N" << "N";
    QTest::newRow("protocolo 2: dois pontos rejeitado")
        << protocolo << QStringList{"[1.2.3]"} << QList<double>{0} << "N" << "N";
    QTest::newRow("protocolo 2: U fora do inicio rejeitado")
        << protocolo << QStringList{"[12U3]"} << QList<double>{0} << "N" << "N";
    QTest::newRow("protocolo 2: dois U rejeitado")
        << protocolo << QStringList{"[UU12]"} << QList<double>{0} << "N" << "N";
    // After 12.5 has been confirmed, the text without a number is expected to give 0, unstable and
    // not processed, not to keep 12.5.
    QTest::newRow("protocolo 2: texto nao numerico volta ao anterior")
        << protocolo << QStringList{"[12.5]", "[12.5]", "[12.5]", "[abc]"} << QList<double>{0, 0, 12.5, 0}
        << "SSSN" << "NNSN";
    // The three packets that confirm 7.5 do not serve as repetitions for modo=0: even with qvp=1
    // the third is still unstable.
    QTest::newRow("protocolo 2: repeticao exigida")
        << QStringLiteral("modo=0 qvp=1 proto=2") << QStringList{"[7.5]", "[7.5]", "[7.5]"}
        << QList<double>{0, 0, 7.5} << "NNN" << "NNS";
}

void TestTBalanca::leituras()
{
    QFETCH(QString, config);
    QFETCH(QStringList, textos);
    QFETCH(QList<double>, pesos);
    QFETCH(QString, estaveis);
    QFETCH(QString, processadas);
    // Guards the indexing of pesos below; a row with uneven lists fails here instead of reading
    // past the end.
    QCOMPARE(pesos.size(), textos.size());

    // Expected values are the same under both separators, so no row here may use a field whose
    // result depends on it. Those cases belong in campoPeso.
    for (const QString &sep : {QStringLiteral(","), QStringLiteral(".")}) {
        // A new reader for each separator, otherwise the last weight and repetition count of the
        // first pass would leak into the second.
        TBalanca b;
        configura(b, config + QStringLiteral(" sep=") + sep);
        for (int i = 0; i < textos.size(); ++i) {
            b.processarString(textos[i]);
            const QByteArray onde = QStringLiteral("texto %1 (%2), separador %3").arg(i).arg(textos[i], sep).toUtf8();
            // Compares with == because QCOMPARE on doubles tolerates small differences. The 17
            // digits in the message are enough to make any difference visible.
            QVERIFY2(b.Peso() == pesos[i], (onde + " peso " + QByteArray::number(b.Peso(), 'g', 17)).constData());
            QVERIFY2(b.PesoEstavel() == (estaveis[i] == u'S'), onde.constData());
            QVERIFY2(b.StringProcessada() == (processadas[i] == u'S'), onde.constData());
        }
    }
}

// The weight field alone: what the acceptance lets through and what it
// converts to, with each decimal separator. A rejected field gives back the
// previous reading (5.5 here) and counts as a repetition.
void TestTBalanca::campoPeso_data()
{
    QTest::addColumn<QString>("separador");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<double>("peso");

    // virgula and ponto say whether the field is accepted when that character is the decimal
    // separator. For rejected fields peso is only a filler, since the test then expects the
    // previous weight.
    struct Caso { const char *nome; const char *campo; int dec; bool virgula; bool ponto; double peso; };
    // A single point is dropped like the comma, so 00,12.5 becomes 00125 and one decimal gives
    // 12.5. With two points, the first is dropped and the second is left as a decimal point:
    // 1.234.5 becomes 1234.5, then 123.45, which converts only when the separator is a point.
    // Negative decimals multiply: 000012 with -1 gives 120.
    const Caso casos[] = {
        {"digitos", "001234", 1, true, true, 123.4},
        {"virgula decimal descartada", "0123,4", 1, true, true, 123.4},
        {"virgula sem decimais", "0123,4", 0, true, true, 1234},
        {"ponto descartado, decimais da configuracao", "001.234", 3, true, true, 1.234},
        {"virgula e ponto descartados", "00,12.5", 1, true, true, 12.5},
        {"segundo ponto so converte com separador ponto", "1.234.5", 1, false, true, 123.45},
        {"brancos nas pontas", " 1234 ", 1, true, true, 123.4},
        {"brancos entre digitos", "12 34", 1, false, false, 0},
        {"sinal de menos", "-00123", 1, false, false, 0},
        {"letra", "12a4", 1, false, false, 0},
        {"segunda virgula", "12,3,4", 1, false, false, 0},
        {"tres pontos", "1.2.3.4", 1, false, false, 0},
        {"so brancos", "      ", 1, false, false, 0},
        {"zero", "000000", 1, true, true, 0},
        {"decimais negativos", "000012", -1, true, true, 120},
    };
    // Produces two rows per case, one for each separator, with the matching acceptance flag.
    for (const Caso &c : casos) {
        QTest::addRow("%s, virgula", c.nome) << QStringLiteral(",") << QString::fromLatin1(c.campo) << c.dec << c.virgula << c.peso;
        QTest::addRow("%s, ponto", c.nome) << QStringLiteral(".") << QString::fromLatin1(c.campo) << c.dec << c.ponto << c.peso;
    }
}

void TestTBalanca::campoPeso()
{
    QFETCH(QString, separador);
    QFETCH(QString, campo);
    QFETCH(int, decimais);
    QFETCH(bool, aceito);
    QFETCH(double, peso);

    TBalanca b;
    b.setSeparadorDecimal(separador);
    b.setPosicaoInicioPeso(1);
    b.setCasasDecimaisPeso(qint16(decimais));
    b.setUtilizaEstabilizacaoBalanca(0);
    // One repetition is enough for stability, so PesoEstavel() reveals whether a reading equalled
    // the one before it.
    b.setQuantidadeVerificacoesPeso(1);

    // Seeds a known previous weight. It goes through the row's decimals too, so 0055 is 5.5 with
    // one decimal but 55 with none; that is why the value is read back rather than written as a
    // constant.
    b.setTamanhoPeso(4);
    b.processarString(QStringLiteral("0055").leftJustified(4, u'0'));
    const double anterior = b.Peso();
    QVERIFY(!b.PesoEstavel());

    // The field covers the whole text, so blanks at either end are part of what is tested.
    b.setTamanhoPeso(qint16(campo.size()));
    b.processarString(campo);
    QVERIFY(b.StringProcessada());
    if (aceito) {
        QCOMPARE(b.Peso(), peso);
        // An accepted weight is stable only if it happens to equal the seeded one.
        QCOMPARE(b.PesoEstavel(), peso == anterior);
    } else {
        QCOMPARE(b.Peso(), anterior);
        QVERIFY(b.PesoEstavel());  // the previous weight again: a repetition
    }

    // The same text converts to the same value again: a repetition.
    b.processarString(campo);
    QVERIFY(b.PesoEstavel());
    QCOMPARE(b.Peso(), aceito ? peso : anterior);
}

// Without a separator set, the workstation's number format decides
// (ctest runs this test under a comma locale and a point locale).
void TestTBalanca::separadorDoSistema()
{
    const QString sistema = QLocale::system().decimalPoint();
    const QByteArray lc = qgetenv("LC_ALL");
    // Confirms that the locale requested through LC_ALL really took effect; otherwise the run
    // could pass without testing the intended separator. Other locales skip both checks.
    if (lc.startsWith("pt_BR") || lc.startsWith("de_DE"))
        QCOMPARE(sistema, QStringLiteral(","));
    if (lc == "C" || lc.startsWith("en_US"))
        QCOMPARE(sistema, QStringLiteral("."));

    TBalanca b;
    // No setter has been called, so the getter must already report the system's separator.
    QCOMPARE(b.separadorDecimal(), sistema);
    b.setPosicaoInicioPeso(1);
    // Seven characters is the length of all three texts below, so each is read as one complete
    // field.
    b.setTamanhoPeso(7);
    b.setCasasDecimaisPeso(1);
    b.setUtilizaEstabilizacaoBalanca(0);
    b.setQuantidadeVerificacoesPeso(1);
    b.processarString(QStringLiteral("0001234"));
    QCOMPARE(b.Peso(), 123.4);
    b.processarString(QStringLiteral("1.234.5"));
    // With a comma separator the second point makes the field unacceptable and the earlier 123.4
    // remains.
    QCOMPARE(b.Peso(), sistema == u"." ? 123.45 : 123.4);
    b.processarString(QStringLiteral("00,12.5"));
    QCOMPARE(b.Peso(), 12.5);
}

void TestTBalanca::exemploSequencia()
{
    TBalanca b;
    b.setFormaEnvioPeso(1);
    b.setPosicaoInicioIndicadorPesagem(1);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(1);
    b.setUtilizaEstabilizacaoBalanca(1);

    // Establishes 0006 as the current number, so that 0007 below is a change of number.
    b.processarString(QStringLiteral("0006 000000"));
    QVERIFY(b.StringProcessada());

    b.processarString(QStringLiteral("0007 001234"));
    // Four digits plus the space make 5, and the weight starts right behind them: 1 + 5 = 6.
    QCOMPARE(b.TamanhoIndicadorPesagem(), qint16(5));
    QCOMPARE(b.PosicaoInicioPeso(), qint16(6));
    QCOMPARE(b.Peso(), 0.0);
    QVERIFY(b.PesoEstavel());
    QVERIFY(b.StringProcessada());

    b.processarString(QStringLiteral("0007 001236"));
    QCOMPARE(b.Peso(), 123.6);
    QVERIFY(b.PesoEstavel());
    QVERIFY(b.StringProcessada());
}

void TestTBalanca::indicadorSequenciaRecalculado()
{
    TBalanca b;
    b.setFormaEnvioPeso(1);
    // Position 1 is taken by the start character, so the sequence number begins at 2.
    b.setPosicaoInicioIndicadorPesagem(2);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(1);
    b.processarString(stx(QStringLiteral("12 002455\r")));
    // "12" and its space give 3, so the weight starts at 2 + 3 = 5.
    QCOMPARE(b.TamanhoIndicadorPesagem(), qint16(3));
    QCOMPARE(b.PosicaoInicioPeso(), qint16(5));
    // Repeating the number is necessary to see the weight, as its first appearance gives zero.
    b.processarString(stx(QStringLiteral("12 002455\r")));
    QCOMPARE(b.Peso(), 245.5);
    // A longer number must move the weight position without new settings: 5 characters from
    // position 2 put the weight at 7. Being new, it also gives zero.
    b.processarString(stx(QStringLiteral("1234 002455\r")));
    QCOMPARE(b.TamanhoIndicadorPesagem(), qint16(5));
    QCOMPARE(b.PosicaoInicioPeso(), qint16(7));
    QCOMPARE(b.Peso(), 0.0);
}

// A value that is no text is rejected like a bad text: the previous reading.
void TestTBalanca::textoNaoConvertivel()
{
    TBalanca b;
    b.setPosicaoInicioPeso(1);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(1);
    b.setUtilizaEstabilizacaoBalanca(1);
    b.setPosicaoCaracterEstabilizacao(7);
    b.setCaracterPesoEstavel(QStringLiteral("E"));
    b.processarString(QStringLiteral("001234E"));
    QVERIFY(b.PesoEstavel());

    // An invalid QVariant carries no text. Both the weight and the stable flag from the previous
    // reading must survive.
    b.processarString(QVariant());
    QVERIFY(!b.StringProcessada());
    QCOMPARE(b.Peso(), 123.4);
    QVERIFY(b.PesoEstavel());

    // A map has no conversion to a string, so it takes the same route as the invalid value.
    b.processarString(QVariant::fromValue(QVariantMap{{QStringLiteral("a"), 1}}));
    QVERIFY(!b.StringProcessada());
    QCOMPARE(b.Peso(), 123.4);

    // Decimals so large the factor overflows: a failed reading, the previous one again.
    b.setCasasDecimaisPeso(400);
    b.processarString(QStringLiteral("001236E"));
    QVERIFY(!b.StringProcessada());
    QCOMPARE(b.Peso(), 123.4);
    QVERIFY(b.PesoEstavel());
    // The opposite sign overflows as well: 10 to the power 400 is far above the largest double,
    // about 1.8e308. Sending 001236 instead of 001234 proves that the 123.4 is the retained
    // weight.
    b.setCasasDecimaisPeso(-400);
    b.processarString(QStringLiteral("001236E"));
    QVERIFY(!b.StringProcessada());
    QCOMPARE(b.Peso(), 123.4);
}

void TestTBalanca::geraStringLeitura_data()
{
    QTest::addColumn<int>("tamanho");
    // An int rather than a 16-bit type, so that a row can hold a start code beyond the character
    // range.
    QTest::addColumn<int>("inicio");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QStringList>("saidas");

    QString alfabeto;
    for (char c = 'A'; c <= 'Z'; ++c)
        alfabeto += QLatin1Char(c);
    // A size of 0 means 25 characters, not counting the start character, so the final Z is left
    // out.
    QTest::newRow("25 por omissao") << 0 << 2 << QStringList{stx(alfabeto)}
                                    << QStringList{QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")};
    // An incomplete packet returns an empty string and is held until the next call completes it.
    QTest::newRow("pacote em pedacos") << 5 << 2 << QStringList{stx("AB"), "CDE"} << QStringList{"", "ABCDE"};
    QTest::newRow("lixo antes do inicio") << 5 << 2 << QStringList{"xx" + stx("ABCDE")} << QStringList{"ABCDE"};
    // ABCDEFG is long enough for a packet, but nothing is delivered without a start character.
    QTest::newRow("sem caracter de inicio") << 5 << 2 << QStringList{"ABCDEFG", stx("HIJKL")} << QStringList{"", "HIJKL"};
    // One call delivers one packet. The second stays buffered and comes out on the next call, even
    // though that adds no input.
    QTest::newRow("dois pacotes juntos")
        << 5 << 2 << QStringList{stx("ABCDE") + stx("FGHIJ"), ""} << QStringList{"ABCDE", "FGHIJ"};
    QTest::newRow("inicio sem pacote completo fica")
        << 5 << 2 << QStringList{"xyz" + stx("AB"), "CDEF"} << QStringList{"", "ABCDE"};
    // The literal is split because a hex escape takes as many hex digits as follow, and A and B
    // would be absorbed into it.
    QTest::newRow("curto demais") << 5 << 2 << QStringList{"\x02" "AB"} << QStringList{""};
    // 70000 exceeds 65535, the highest code a QChar can hold, so no character in the text can
    // equal it.
    QTest::newRow("codigo fora da faixa nunca casa") << 5 << 70000 << QStringList{stx("ABCDEF")} << QStringList{""};
}

void TestTBalanca::geraStringLeitura()
{
    QFETCH(int, tamanho);
    QFETCH(int, inicio);
    QFETCH(QStringList, entradas);
    QFETCH(QStringList, saidas);
    // One reader serves the whole row, since the leftovers between calls are what the rows test.
    // entradas and saidas must be equally long.
    TBalanca b;
    b.setTamanhoBuffer(qint16(tamanho));
    b.setCaracterInicioString(inicio);
    for (int i = 0; i < entradas.size(); ++i)
        QCOMPARE(b.geraStringLeitura(entradas[i]), saidas[i]);
}

// After the first 25 letters «Z» stays in the buffer: it opens the next packet
// once Z is the start character.
void TestTBalanca::geraStringLeituraGuardaResto()
{
    TBalanca b;
    b.setCaracterInicioString(2);
    QString alfabeto;
    for (char c = 'A'; c <= 'Z'; ++c)
        alfabeto += QLatin1Char(c);
    QCOMPARE(b.geraStringLeitura(stx(alfabeto)), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    // Changing the start character must not clear the buffer: the leftover Z now opens a packet
    // and the next 25 digits are its content.
    b.setCaracterInicioString('Z');
    QCOMPARE(b.geraStringLeitura(QStringLiteral("0123456789012345678901234")),
             QStringLiteral("0123456789012345678901234"));

    // Without a start character the buffer never grows past 200 characters;
    // a packet after a long run of noise still comes out whole.
    b.setCaracterInicioString(2);
    // Sends 5000 characters of noise in total. QCOMPARE treats a null and an empty QString as
    // equal, so either passes.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(b.geraStringLeitura(QString(50, u'x')), QString());
    QCOMPARE(b.geraStringLeitura(stx(alfabeto)), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
}

// Builds a main() with QCoreApplication, so the test needs no display. The .moc include below it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTBalanca)
#include "test_tbalanca.moc"
