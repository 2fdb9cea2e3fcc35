// The printer back-ends against a real print spooler (a private CUPS
// scheduler with raw queues on loopback socket printers) and real files.
#include "ServidorImpressao.h"

#include "labels/EnviaTextoImpressora.h"
#include "labels/ErroEtiqueta.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cups/cups.h>

using namespace labels;
using testing_support::EscalonadorCups;
using testing_support::ImpressoraSocket;

// Sends label text through the print functions and reads back what arrived, as jobs on two socket
// printers or as file content. initTestCase() starts the private scheduler and puts a raw queue in
// front of each printer; the tests then print by port or queue name. The printers keep their jobs
// from one test to the next, so a test counts the jobs before it sends and waits for one more.
class TestImpressoras : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void generico_data();
    void generico();
    void nomeEscolheAFila();
    void semFilaComONomeVaiParaAPadrao();
    void tsprnImprimeNaPadrao();
    void textoEmBrancoNaoEnvia();
    void portaArquivo_data();
    void portaArquivo();
    void portaQueNaoAbre();
    void spoolerForaDoArRegistraNoLog();

private:
    // Members are destroyed in reverse order, so without the reset in cleanupTestCase() the
    // scheduler would outlive the printers its queues point to.
    std::unique_ptr<EscalonadorCups> m_cups;
    ImpressoraSocket m_zebra;   // queue "Zebra_Generic_Expedicao"
    ImpressoraSocket m_outra;   // queue "Argox_Pallet", the default
    // Shared by the file tests, which each use a different name in it.
    QTemporaryDir m_pasta;
};

void TestImpressoras::initTestCase()
{
    m_cups = std::make_unique<EscalonadorCups>();
    QVERIFY2(m_cups->ativo(), qPrintable(m_cups->erro()));
    QVERIFY(m_cups->adicionaFila(QStringLiteral("Argox_Pallet"), m_outra.uri()));
    QVERIFY(m_cups->adicionaFila(QStringLiteral("Zebra_Generic_Expedicao"), m_zebra.uri()));
    // The fall-back and TSPRN tests expect their jobs on this queue.
    QVERIFY(m_cups->filaPadrao(QStringLiteral("Argox_Pallet")));
}

void TestImpressoras::cleanupTestCase()
{
    m_cups.reset();
}

void TestImpressoras::generico_data()
{
    QTest::addColumn<QString>("porta");
    // Both spellings must reach the Zebra queue, which is not the default one.
    QTest::newRow("GENERIC") << QStringLiteral("GENERIC");
    QTest::newRow("generic") << QStringLiteral("generic");
}

void TestImpressoras::generico()
{
    QFETCH(QString, porta);
    const int antes = int(m_zebra.trabalhos().size());
    // Every byte value a ZPL label may carry, accents included, no line end added.
    const QString zpl = QStringLiteral("^XA^CI28^FO50,50^A0N,40,40^FDAção 0417 \u00e9\u00e7\t~^FS\r\n^XZ");
    EnviaTextoImpressora(zpl, porta);
    // The job arrives asynchronously, so last() may be read only after this wait.
    QVERIFY(m_zebra.esperaTrabalhos(antes + 1));
    QCOMPARE(m_zebra.trabalhos().last(), zpl.toUtf8());
}

void TestImpressoras::nomeEscolheAFila()
{
    const int zebra = int(m_zebra.trabalhos().size()), outra = int(m_outra.trabalhos().size());
    // Each name is only a part of a queue name and differs from it in case. Argox_Pallet is also
    // the default, so it is the ZEBRA job that tells a name match from the fall-back.
    EnviaSpoolRaw(QStringLiteral("pallet"), QStringLiteral("^XA^FDpallet^FS^XZ"));
    EnviaSpoolRaw(QStringLiteral("ZEBRA"), QStringLiteral("^XA^FDzebra^FS^XZ"));
    QVERIFY(m_outra.esperaTrabalhos(outra + 1));
    QVERIFY(m_zebra.esperaTrabalhos(zebra + 1));
    QCOMPARE(m_outra.trabalhos().last(), QByteArray("^XA^FDpallet^FS^XZ"));
    QCOMPARE(m_zebra.trabalhos().last(), QByteArray("^XA^FDzebra^FS^XZ"));
}

void TestImpressoras::semFilaComONomeVaiParaAPadrao()
{
    const int outra = int(m_outra.trabalhos().size());
    EnviaSpoolRaw(QStringLiteral("Datamax"), QStringLiteral("padrao"));
    QVERIFY(m_outra.esperaTrabalhos(outra + 1));
    QCOMPARE(m_outra.trabalhos().last(), QByteArray("padrao"));
}

void TestImpressoras::tsprnImprimeNaPadrao()
{
    const int outra = int(m_outra.trabalhos().size());
    // Unlike GENERIC, this route adds a CR LF to the text.
    EnviaTextoImpressora(QStringLiteral("Etiqueta em texto"), QStringLiteral("TSPRN"));
    QVERIFY(m_outra.esperaTrabalhos(outra + 1));
    // A raw queue passes the text through as it was spooled.
    QCOMPARE(m_outra.trabalhos().last(), QByteArray("Etiqueta em texto\r\n"));
}

void TestImpressoras::textoEmBrancoNaoEnvia()
{
    const QString arquivo = m_pasta.filePath(QStringLiteral("branco.prn"));
    EnviaTextoImpressora(QStringLiteral("  \r\n "), arquivo);
    // Opening the port for writing would have created the file, so its absence shows that blank
    // text stops before that.
    QVERIFY(!QFile::exists(arquivo));
}

void TestImpressoras::portaArquivo_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("LPT1") << QStringLiteral("LPT1");
    // The port passed is the full path, so it does not equal the special name TSPRN.
    QTest::newRow("tsprn is a file") << QStringLiteral("tsprn");
}

void TestImpressoras::portaArquivo()
{
    QFETCH(QString, nome);
    const QString arquivo = m_pasta.filePath(nome);
    QFile velho(arquivo);
    QVERIFY(velho.open(QIODevice::WriteOnly));
    // These 47 bytes exceed the 25 of the label and its line end; without truncation the old tail
    // would remain and the comparison would fail.
    velho.write("conteudo anterior bem mais longo que a etiqueta");
    velho.close();
    EnviaTextoImpressora(QStringLiteral("^XA^FDCaixa nº 1^FS^XZ"), arquivo);
    QFile lido(arquivo);
    QVERIFY(lido.open(QIODevice::ReadOnly));
    QCOMPARE(lido.readAll(), QStringLiteral("^XA^FDCaixa nº 1^FS^XZ\r\n").toUtf8());
}

void TestImpressoras::portaQueNaoAbre()
{
    // The folder does not exist, so the file cannot be created.
    const QString porta = m_pasta.filePath(QStringLiteral("sem-pasta/LPT9"));
    try {
        EnviaTextoImpressora(QStringLiteral("^XA^XZ"), porta);
        QFAIL("no error");
    } catch (const ErroEtiqueta &e) {
        QCOMPARE(e.message(), QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
    }
}

void TestImpressoras::spoolerForaDoArRegistraNoLog()
{
    // A scheduler that is not there: the label is lost, with a trace.
    QTcpServer livre;
    // Port 0 lets the system pick a free port; its number must be read before close(), after which
    // nothing listens there.
    QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
    const QByteArray semServidor = "127.0.0.1:" + QByteArray::number(livre.serverPort());
    livre.close();
    cupsSetServer(semServidor.constData());
    // Must be set before the call that logs; the test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^raw label job for printer Generic lost: ")));
    // GENERIC only logs the loss, while TSPRN below throws on the same dead server.
    EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("GENERIC"));
    try {
        EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("TSPRN"));
        QFAIL("no error");
    } catch (const ErroEtiqueta &e) {
        QCOMPARE(e.message(), QStringLiteral("Problemas ao abrir conexão com a porta TSPRN da impressora !"));
    }
    // Returns the CUPS client to its default server.
    cupsSetServer(nullptr);
}

QTEST_GUILESS_MAIN(TestImpressoras)
#include "test_impressoras.moc"
