// The label generator on real widgets of a screen (offscreen), with the
// standard message form.
#include "DispositivoFifo.h"
#include "EtiquetasDb.h"

#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/ui/InterfaceEtiquetaTela.h"
#include "shell/forms/TF_MensagemPadrao.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace labels;

// Prints two labels through the generator with a status bar, progress bar and confirmation frame
// attached, then provokes an error message. CriarEtq() only starts the job, so the test keeps the
// event loop running with QTRY macros until jobsEmAndamento() is back to zero, and reads the final
// widget state after that.
class TestTela : public QObject {
    Q_OBJECT
private slots:
    void etiquetasNaTela_data() { testing_support::engineTable(); }
    void etiquetasNaTela();
};

void TestTela::etiquetasNaTela()
{
    VELKO_FETCH_ENGINE();
    testing_support::EtiquetasDb suite(dbEngine);
    // The query hands the badge number back under the name the layout text uses. Only layout 12 is
    // stored, so 99 later fails.
    suite.insereLayout(12, QStringLiteral("SELECT :CRACHA AS CRACHA FROM DUAL"), QStringLiteral("^XA^FD<<CRACHA>>^FS^XZ"));
    QTemporaryDir pasta;
    testing_support::DispositivoFifo lp(pasta.filePath(QStringLiteral("lp0")));

    QWidget tela;
    auto *status = new QStatusBar(&tela);
    auto *painelAntigo = new QLabel(QStringLiteral("Balança"), status);
    status->addWidget(painelAntigo);
    auto *progresso = new QProgressBar(&tela);
    auto *confirma = new QFrame(&tela);
    confirma->hide();
    tela.show();

    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 2;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.cracha = QStringLiteral("0417");
    e.idLayoutImpressao = 12;
    e.portaImpressora = lp.caminho();
    e.BarraStatus = status;
    e.BarraProgressao = progresso;
    e.pnlConfirmaPesagem = confirma;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &InterfaceEtiquetaTela::instancia());
    // Still empty right after the call: progress appears only once events are processed.
    QCOMPARE(status->currentMessage(), QString());
    // Catches the state between the two labels, when one is printed and the frame is showing.
    QTRY_VERIFY_WITH_TIMEOUT(confirma->isVisible(), 10000);  // the first label's confirmation
    QVERIFY(!painelAntigo->isVisible());
    QCOMPARE(status->currentMessage(), QStringLiteral("Etiquetas Impressas: 1 de 2"));
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 20000);
    QCOMPARE(status->currentMessage(), QStringLiteral("Etiquetas Impressas: 2 de 2"));
    QCOMPARE(progresso->maximum(), 2);
    QCOMPARE(progresso->value(), 2);
    QVERIFY(!confirma->isVisible());
    QCOMPARE(lp.etiquetas().size(), 2);

    // A message waits for the operator's OK in the standard message form.
    QString mostrada;
    int fonte = 0;
    QTimer operador;
    // Plays the operator. The text and font are read before the click, because the click may close
    // the form.
    QObject::connect(&operador, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TF_MensagemPadrao *>(w); f && f->isVisible()) {
                mostrada = f->lblMsg->text();
                fonte = f->lblMsg->font().pointSize();
                QTest::mouseClick(f->btnOk, Qt::LeftButton);
            }
    });
    // Must run before the job starts: the form waits for OK, and without a click the job would not
    // end within the 20 seconds allowed.
    operador.start(100);
    e.idLayoutImpressao = 99;
    TGeraEtiquetaTesteira::CriarEtq(e, false, &InterfaceEtiquetaTela::instancia());
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 20000);
    QCOMPARE(mostrada, QStringLiteral("Verifique a existência do Layout Informado(99)!"));
    QCOMPARE(fonte, 20);
}

QTEST_MAIN(TestTela)
#include "test_tela.moc"
