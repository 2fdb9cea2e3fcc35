// The weighing screen's real widgets, offscreen, on the demo database.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "LogIntegracao.h"
#include "PrivateCluster.h"
#include "TestSuiteDb.h"
#include "db/ConnectionWatch.h"
#include "shell/DataModule_Library.h"
#include "shell/U_Global_Library.h"
#include "shell/Mensagens.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/Idioma.h"
#include "station/FluxoPesagemDIF.h"
#include "station/FormatoPeso.h"
#include "station/LacoPesagem.h"
#include "station/PainelPeso.h"
#include "station/TF_PesagemDIF.h"
#include "suite/SuiteDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QToolButton>

using station::FluxoPesagemDIF;
using station::FormataPeso;
using station::LacoPesagem;
using station::PainelPeso;
using station::ParametrosPesagem;
using station::RelatorioEmEspera;
using station::TF_PesagemDIF;

using testing_support::TestSuiteDb;
using testing_support::valor;

namespace {

// The module's data module on the test's database, company 1.
struct ModuloDeDados {
    TDataModule_Library dm{QStringLiteral("/nonexistent")};
    explicit ModuloDeDados(const TestSuiteDb &t)
    {
        dm.Database1.setSettings(suite::connectionSettings(t.target()));
        dm.Database1.params() = QStringList{QStringLiteral("DEFAULT COMPANY=1")};
        dm.Database1.open();
        dm.vigiaConexao();   // as the module does once it has its session
    }
};

// The screen open on the demo day, with recorded services; its message boxes
// are answered by the handler (questions with resposta) and recorded.
struct TelaAberta {
    ModuloDeDados dm;
    QList<shell::MessageRequest> pedidos;
    QStringList mensagens;
    QMessageBox::StandardButton resposta = QMessageBox::Yes;
    ServicosGravados servicos;
    TF_PesagemDIF *tela = nullptr;

    explicit TelaAberta(const TestSuiteDb &t) : dm(t)
    {
        shell::setMessageHandler([this](const shell::MessageRequest &m) {
            pedidos << m;
            mensagens << m.text;
            return m.buttons.testFlag(QMessageBox::Yes) ? resposta : QMessageBox::Ok;
        });
        tela = new TF_PesagemDIF(nullptr, &servicos);
        tela->show();
    }
    ~TelaAberta()
    {
        tela->close();
        delete tela;
        shell::setMessageHandler({});
    }
};

} // namespace

class TestTelaPesagem : public QObject {
    Q_OBJECT
private slots:
    void tela_data() { testing_support::engineTable(); }
    void tela();
    void estorno_data() { testing_support::engineTable(); }
    void estorno();
    void statusDoRelatorio_data() { testing_support::engineTable(); }
    void statusDoRelatorio();
    void contraste_data();
    void contraste();
    void painelDoPeso_data() { testing_support::engineTable(); }
    void painelDoPeso();
    void telaNoMonitor_data() { testing_support::engineTable(); }
    void telaNoMonitor();
    void totaisDoDia_data() { testing_support::engineTable(); }
    void totaisDoDia();
    void botoesDaPergunta_data();
    void botoesDaPergunta();
    void semServidor();
    void reimpressao_data() { testing_support::engineTable(); }
    void reimpressao();
    void relatoriosEmEspera_data() { testing_support::engineTable(); }
    void relatoriosEmEspera();
    void textosDasAcoes_data();
    void textosDasAcoes();
    void acoesSemServidor();
};

void TestTelaPesagem::tela()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    QStringList &mensagens = f.mensagens;
    ServicosGravados &servicos = f.servicos;
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    tela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tela));
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));

    // Start-up: captions, toolbar order, quality chosen by hand, weight shown.
    QCOMPARE(tela->windowTitle(), QStringLiteral("Pesagem DIF"));
    QVERIFY(tela->B_Novo->isHidden() && tela->B_Grava->isHidden() && tela->SpeedButton3->isHidden());
    QVERIFY(tela->btnEstornar->x() < tela->B_Sair->x());
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Estabilizando Peso.."));
    QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::yellow));
    QVERIFY(tela->dbcQualidade->isEnabled());
    QVERIFY(tela->dbcQualidade->currentIndex() >= 0);
    QVERIFY(tela->dbcEndereco->currentIndex() >= 0);
    QVERIFY(tela->Label22->font().pointSize() >= 48);
    QVERIFY(tela->pnlPesagem->isVisible());
    QVERIFY(!tela->pnlConfirmaSemPeso->isVisible());
    QVERIFY(tela->grdPrincipal->model()->rowCount() > 0);
    QVERIFY(tela->VerificaTerminalDIF());

    // F5 while the confirmation panel is hidden does nothing.
    tela->edtEtiqueta->setFocus();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_F5);
    QVERIFY(valor("SELECT CLASSIFICADO_DIF FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").isNull());

    // Enter leaves the tag edit: the carcass is identified and shown.
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
    QCOMPARE(tela->lblBanda->text(), QStringLiteral("A"));
    QVERIFY(!tela->cmbBanda->isEnabled());
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Aguardando Pesagem .. "));
    QVERIFY(tela->lblTara->text() == QStringLiteral("1.5") || tela->lblTara->text() == QStringLiteral("1.2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), tela->edtEtiqueta);

    // Weighing runs; a destination that is not weighed stops it and shows the confirmation.
    tela->btnIniciarPesagem->click();
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Parar Pesagem"));
    const int naoPesado = tela->dbcDestino->findData(4);
    QVERIFY(naoPesado >= 0);
    tela->dbcDestino->setCurrentIndex(naoPesado);
    emit tela->dbcDestino->activated(naoPesado);
    QVERIFY(tela->pnlConfirmaSemPeso->isVisible());
    QVERIFY(!tela->pnlPesagem->isVisible());
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));

    // F5 confirms the half without weight.
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_F5);
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
    QCOMPARE(valor("SELECT CLASSIFICADO_DIF FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toInt(), 1);
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Aguardando Leitura Crachá.. "));
    QVERIFY(tela->edtEtiqueta->text().isEmpty());
    QVERIFY(tela->cmbBanda->isEnabled());
    QVERIFY(servicos.chamadas.contains(QStringLiteral("classificacao A")));

    // Confirming with no tag: the refusal in red.
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_F5);
    QCOMPARE(mensagens, QStringList{QStringLiteral("Informe a Etiqueta.")});
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Erro ao Registrar Pesagem"));
    QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::red));

    // A refused tag empties the edit and frees the half combo again.
    mensagens.clear();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1016"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    QCOMPARE(mensagens, QStringList{QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.")});
    QVERIFY(tela->edtEtiqueta->text().isEmpty());
    QVERIFY(tela->cmbBanda->isEnabled());

    // A weighed destination again shows the weight, without starting the weighing.
    const int pesado = tela->dbcDestino->findData(1);
    tela->dbcDestino->setCurrentIndex(pesado);
    emit tela->dbcDestino->activated(pesado);
    QVERIFY(tela->pnlPesagem->isVisible());
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));

    // The captions follow the module's language (Spanish, English, then Portuguese again).
    shell::setLanguage(2);
    QCOMPARE(tela->windowTitle(), QStringLiteral("Pesagem DIF"));   // the product's name stays
    QCOMPARE(tela->btnConfirma->text(), QStringLiteral("CONFIRMAR"));
    shell::setLanguage(3);
    QCOMPARE(tela->btnEstornar->text(), QStringLiteral("&Reverse"));
    QCOMPARE(tela->btnConfirma->text(), QStringLiteral("CONFIRM"));
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Start Weighing"));
    shell::setLanguage(1);
    QCOMPARE(tela->windowTitle(), QStringLiteral("Pesagem DIF"));

}

// The toolbar's reversal: the question, then the terminal's last weighing undone.
void TestTelaPesagem::estorno()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    f.resposta = QMessageBox::No;
    QList<shell::MessageRequest> &mensagens = f.pedidos;
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    QCOMPARE(tela->btnEstornar->toolTip(), QStringLiteral("Estornar Pesagem"));
    const int linhas = tela->grdPrincipal->model()->rowCount();
    // The demo terminal's last weighing is carcass 21, half A.
    const auto pesada = [] {
        return !valor("SELECT DATA_PESAGEM_BANDA_A FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 21").isNull();
    };
    QVERIFY(pesada());

    tela->btnIniciarPesagem->click();
    QTest::mouseClick(tela->btnEstornar, Qt::LeftButton);
    QCOMPARE(mensagens.size(), 1);
    QCOMPARE(mensagens[0].text, QStringLiteral("Deseja estornar a ultima pesagem?"));
    QCOMPARE(mensagens[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(pesada());
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Parar Pesagem"));   // "No" leaves it running

    f.resposta = QMessageBox::Yes;
    QTest::mouseClick(tela->btnEstornar, Qt::LeftButton);
    QCOMPARE(mensagens.size(), 2);
    QVERIFY(!pesada());
    QCOMPARE(tela->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));   // stopped first
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::yellow));
    QCOMPARE(tela->grdPrincipal->model()->rowCount(), linhas - 1);

}

// While the station waits for the traceability service, its status line says so.
void TestTelaPesagem::statusDoRelatorio()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QString durante;
    f.servicos.aoRelatar = [&] { durante = tela->lblMensagem->text(); };
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    tela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tela));
    tela->edtEtiqueta->setFocus();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    tela->fluxo().setPausaConfirmacaoMs(0);
    tela->fluxo().RegistraPesagemDIF(120);   // as the scale loop hands over a stable weight
    QVERIFY2(f.mensagens.isEmpty(), qPrintable(f.mensagens.join('\n')));
    QCOMPARE(durante, QStringLiteral("Enviando Rastreabilidade.."));
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Aguardando Leitura Crachá.. "));
}

// The server ends the station's session: the status line says so in red
// without a message box, says when the session is back, and the next half
// registers as usual.
void TestTelaPesagem::semServidor()
{
    VELKO_NEEDS_POSTGRES();
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    QSignalSpy restabelecida(f.dm.dm.vigia(), &db::ConnectionWatch::restored);
    // What the status line showed, and in which colour, at each change.
    QStringList vistas;
    connect(&tela->fluxo(), &FluxoPesagemDIF::mensagem, tela, [&] {
        const bool vermelha = tela->lblMensagem->palette().color(QPalette::Window) == QColor(Qt::red);
        vistas << (vermelha ? QStringLiteral("red: ") : QStringLiteral("yellow: ")) + tela->lblMensagem->text();
    });   // after the screen's own slot, connected when it was made
    const qlonglong pid = valor("SELECT pg_backend_pid()").toLongLong();
    db::Query fim(QStringLiteral("Fixture"));
    fim.setSql(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    fim.open();
    QTRY_COMPARE_WITH_TIMEOUT(restabelecida.count(), 1, 10000);
    QTRY_VERIFY(vistas.contains(QStringLiteral("red: Sem comunicação com o banco de dados: aguardando o servidor voltar..")));
    const auto vermelha = [tela] { return tela->lblMensagem->palette().color(QPalette::Window) == QColor(Qt::red); };
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Comunicação com o banco de dados restabelecida."));
    QVERIFY(!vermelha());
    QVERIFY2(f.mensagens.isEmpty(), qPrintable(f.mensagens.join('\n')));

    tela->edtEtiqueta->setFocus();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    tela->fluxo().setPausaConfirmacaoMs(0);
    tela->fluxo().RegistraPesagemDIF(120);
    QVERIFY2(f.mensagens.isEmpty(), qPrintable(f.mensagens.join('\n')));
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Aguardando Leitura Crachá.. "));
}

// The contrast ratio as the accessibility guidelines define it.
void TestTelaPesagem::contraste_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<double>("razao");
    QTest::newRow("black on white") << 0x000000u << 0xFFFFFFu << 21.0;
    QTest::newRow("white on black") << 0xFFFFFFu << 0x000000u << 21.0;
    QTest::newRow("the lightest grey for small text on white") << 0x767676u << 0xFFFFFFu << 4.54;
    QTest::newRow("yellow on the form's light grey") << 0xFFFF00u << 0xEFEFEFu << 1.07;
    QTest::newRow("a colour on itself") << 0x336699u << 0x336699u << 1.0;
}

void TestTelaPesagem::contraste()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(double, razao);
    QVERIFY2(qAbs(PainelPeso::contraste(a, b) - razao) < 0.006, qPrintable(QString::number(PainelPeso::contraste(a, b))));
}

// The weight display while weighing: the figures in their format on the dark
// panel, the net weight in its state's colour and word, with its unit; every
// colour the figures take stands out from the panel.
void TestTelaPesagem::painelDoPeso()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    const QColor fundo = tela->pnlPesagem->palette().color(QPalette::Window);
    QCOMPARE(fundo.rgb() & 0xFFFFFF, PainelPeso::fundo);
    QVERIFY(tela->pnlPesagem->autoFillBackground());
    const auto razao = [&](const QLabel *l) {
        return PainelPeso::contraste(l->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, fundo.rgb() & 0xFFFFFF);
    };
    for (const QLabel *l : tela->pnlPesagem->findChildren<QLabel *>()) {
        QVERIFY2(l->text() != QStringLiteral("="), "no stray glyph between the figures");
        QVERIFY2(razao(l) >= 4.5, qPrintable(l->objectName() + u' ' + l->text()));
    }
    QCOMPARE(tela->lblUnidade->text(), QStringLiteral("kg"));
    QVERIFY(tela->lblUnidade->isVisible());
    QVERIFY(tela->lblEstadoPeso->text().isEmpty());   // nothing read yet

    tela->edtEtiqueta->setFocus();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    QCOMPARE(tela->lblBanda->text(), QStringLiteral("A"));
    // The loop as the scale drives it (no scale is started here: none answers).
    LacoPesagem &laco = tela->laco();
    ParametrosPesagem pesagem = laco.pesagem();
    pesagem.pesoMinimo = 50;
    laco.setPesagem(pesagem);
    const double tara = pesagem.tara;
    QVERIFY(tara > 0);
    QSignalSpy registrados(&tela->laco(), &LacoPesagem::registrado);

    struct Caso {
        double peso;
        bool estavel;
        QString estado;
        unsigned cor;
    };
    const Caso casos[] = {{245.5, false, QStringLiteral("EM MOVIMENTO"), PainelPeso::amarelo},
                          {20.0, true, QStringLiteral("ABAIXO DO MÍNIMO"), PainelPeso::vermelho},
                          {245.5, true, QStringLiteral("ESTÁVEL"), PainelPeso::verde}};
    for (const Caso &c : casos) {
        laco.setArmada(false);   // shown, not registered
        tela->laco().LeituraGenerica({c.peso, c.estavel, true});
        QTRY_COMPARE(tela->lblEstadoPeso->text(), c.estado);
        QCOMPARE(tela->lblPesoBruto->text(), FormataPeso(c.peso));
        QCOMPARE(tela->Label22->text(), FormataPeso(c.peso - tara));
        QCOMPARE(tela->lblTara->text(), QStringLiteral("-") + FormataPeso(tara, 1));
        QCOMPARE(tela->Label22->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, c.cor);
        QCOMPARE(tela->lblEstadoPeso->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, c.cor);
        QVERIFY2(razao(tela->Label22) >= 4.5, qPrintable(c.estado));
    }
    QCOMPARE(registrados.size(), 0);

    // The word follows the module's language.
    shell::setLanguage(3);
    QCOMPARE(tela->lblEstadoPeso->text(), QStringLiteral("STABLE"));
    shell::setLanguage(2);
    QCOMPARE(tela->lblEstadoPeso->text(), QStringLiteral("ESTABLE"));
    shell::setLanguage(1);
    QCOMPARE(tela->lblEstadoPeso->text(), QStringLiteral("ESTÁVEL"));
}

namespace {

QRect naJanela(const QWidget *w, const QWidget *janela)
{
    return QRect(w->mapTo(janela, QPoint(0, 0)), w->size());
}

// The contrast between the figure drawn in a rectangle of the picture and its
// background: the background is the commonest colour, the figure the colour
// farthest from it (the inside of the glyphs, not their smoothed edges).
double contrasteDosPixels(const QImage &imagem, const QRect &r, unsigned *figura)
{
    QHash<QRgb, int> contagem;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++contagem[imagem.pixel(x, y) & 0xFFFFFF];
    QRgb fundo = 0;
    int maior = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > maior)
            maior = it.value(), fundo = it.key();
    double melhor = 1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        const double c = PainelPeso::contraste(it.key(), fundo);
        if (c > melhor)
            melhor = c, *figura = it.key();
    }
    return melhor;
}

} // namespace

// The screen at the common monitor sizes, weighing: it opens maximised; the
// weight panel, the status line, the tag edit and the toolbar lie wholly in
// the window without overlapping, the figures are not cut, the figures grow
// with the monitor, a long status text leaves the weight where it is, and the
// figures read from the rendered pixels stand out from the panel. The
// pictures stay in the build tree.
void TestTelaPesagem::telaNoMonitor()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    QVERIFY(tela->windowState().testFlag(Qt::WindowMaximized));
    const QString pasta = QStringLiteral(VELKO_ARTEFATOS "/") + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(pasta));

    tela->edtEtiqueta->setFocus();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    QCOMPARE(tela->lblBanda->text(), QStringLiteral("A"));
    LacoPesagem &laco = tela->laco();
    ParametrosPesagem pesagem = laco.pesagem();
    pesagem.pesoMinimo = 50;
    laco.setPesagem(pesagem);

    struct Tamanho {
        QSize tamanho;
        double peso;
        bool estavel;
        unsigned cor;
    };
    const Tamanho tamanhos[] = {{{1024, 768}, 245.5, false, PainelPeso::amarelo},
                                {{1366, 768}, 20.0, true, PainelPeso::vermelho},
                                {{1920, 1080}, 245.5, true, PainelPeso::verde}};
    int pontosAntes = 0;
    for (const Tamanho &m : tamanhos) {
        const QString nome = QStringLiteral("%1x%2").arg(m.tamanho.width()).arg(m.tamanho.height());
        tela->setWindowState(Qt::WindowNoState);
        tela->resize(m.tamanho);
        laco.setArmada(false);   // shown, not registered
        tela->laco().LeituraGenerica({m.peso, m.estavel, true});
        tela->laco().mostraPendente();
        tela->mostrarMensagem(false, QStringLiteral("Aguardando Pesagem .. "));
        QApplication::processEvents();
        QCOMPARE(tela->size(), m.tamanho);
        const QImage imagem = tela->grab().toImage();
        QVERIFY(imagem.save(pasta + QStringLiteral("/tela-") + nome + QStringLiteral(".png")));
        QVERIFY2(tela->Label22->font().pointSize() > pontosAntes, qPrintable(nome));
        pontosAntes = tela->Label22->font().pointSize();

        const QWidget *partes[] = {tela->pnlPesagem, tela->lblMensagem, tela->edtEtiqueta, tela->Panel_ToolBar};
        for (const QWidget *a : partes) {
            QVERIFY2(a->isVisible(), qPrintable(nome + u' ' + a->objectName()));
            QVERIFY2(tela->rect().contains(naJanela(a, tela)), qPrintable(nome + u' ' + a->objectName()));
            for (const QWidget *b : partes)
                QVERIFY2(a == b || !naJanela(a, tela).intersects(naJanela(b, tela)),
                         qPrintable(nome + u' ' + a->objectName() + u' ' + b->objectName()));
        }
        // Every figure whole in its place, at its widest.
        for (const QLabel *l : {tela->lblPesoBruto, tela->lblTara, tela->Label22, tela->lblEstadoPeso, tela->lblUnidade}) {
            const QStringList maisLargos = l == tela->lblEstadoPeso ? PainelPeso::estados()
                                           : l == tela->lblUnidade  ? QStringList{QStringLiteral("kg")}
                                           : l == tela->Label22     ? QStringList{QStringLiteral("-0000.0")}
                                           : l == tela->lblTara     ? QStringList{QStringLiteral("-00.0")}
                                                                    : QStringList{QStringLiteral("0000.0")};
            for (const QString &texto : maisLargos)
                QVERIFY2(l->fontMetrics().horizontalAdvance(texto) <= l->contentsRect().width(),
                         qPrintable(nome + u' ' + l->objectName() + u' ' + texto));
            QVERIFY2(l->fontMetrics().height() <= l->contentsRect().height(), qPrintable(nome + u' ' + l->objectName()));
            QVERIFY2(tela->pnlPesagem->rect().contains(naJanela(l, tela->pnlPesagem)), qPrintable(nome + u' ' + l->objectName()));
        }

        // The day's totals whole.
        QVERIFY2(tela->lblTotaisDia->fontMetrics().horizontalAdvance(tela->lblTotaisDia->text())
                     <= tela->lblTotaisDia->contentsRect().width(),
                 qPrintable(nome + u' ' + tela->lblTotaisDia->text()));

        // A long status text, without spaces too: the weight does not move.
        const QRect peso = naJanela(tela->pnlPesagem, tela);
        const QRect status = naJanela(tela->lblMensagem, tela);
        tela->mostrarMensagem(true, QStringLiteral("Sem comunicação com a balança: ") + QString(400, u'x'));
        QApplication::processEvents();
        QCOMPARE(naJanela(tela->pnlPesagem, tela), peso);
        QCOMPARE(naJanela(tela->lblMensagem, tela), status);
        QCOMPARE(tela->size(), m.tamanho);
        tela->mostrarMensagem(false, QStringLiteral("Aguardando Pesagem .. "));

        QCOMPARE(imagem.size(), m.tamanho);   // one device pixel per pixel offscreen
        unsigned figura = 0;
        const double contraste = contrasteDosPixels(imagem, naJanela(tela->Label22, tela), &figura);
        QVERIFY2(contraste >= 4.5, qPrintable(nome + u' ' + QString::number(contraste)));
        QCOMPARE(figura, m.cor);
        const double bruto = contrasteDosPixels(imagem, naJanela(tela->lblPesoBruto, tela), &figura);
        QVERIFY2(bruto >= 4.5, qPrintable(nome + u' ' + QString::number(bruto)));
    }
}

// The day's totals at this terminal: the halves of the station list and their
// kilograms, refreshed with the list after a registration, in each language.
void TestTelaPesagem::totaisDoDia()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    const auto totais = [tela] {
        QAbstractItemModel *m = tela->grdPrincipal->model();
        int peso = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Peso"))
                peso = c;
        double kg = 0;
        for (int r = 0; r < m->rowCount(); ++r)
            kg += QLocale::c().toDouble(m->index(r, peso).data().toString().remove(u','));
        return std::make_pair(m->rowCount(), kg);
    };
    const auto [metades, kg] = totais();
    QVERIFY(metades > 0 && kg > 0);
    QCOMPARE(tela->lblTotaisDia->text(), QStringLiteral("Neste terminal no dia de abate: %1 metades, %2 kg")
                                             .arg(metades)
                                             .arg(FormataPeso(kg, 1)));
    QVERIFY(tela->lblTotaisDia->isVisible());

    tela->edtEtiqueta->setFocus();
    QTest::keyClicks(tela->edtEtiqueta, QStringLiteral("1024"));
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_Return);
    tela->fluxo().setPausaConfirmacaoMs(0);
    tela->fluxo().RegistraPesagemDIF(120.4);
    QVERIFY2(f.mensagens.isEmpty(), qPrintable(f.mensagens.join('\n')));
    QCOMPARE(totais().first, metades + 1);
    QCOMPARE(tela->lblTotaisDia->text(), QStringLiteral("Neste terminal no dia de abate: %1 metades, %2 kg")
                                             .arg(metades + 1)
                                             .arg(FormataPeso(kg + 120.4, 1)));
    shell::setLanguage(3);
    QCOMPARE(tela->lblTotaisDia->text(), QStringLiteral("This terminal on the slaughter day: %1 halves, %2 kg")
                                             .arg(metades + 1)
                                             .arg(FormataPeso(kg + 120.4, 1)));
    shell::setLanguage(1);
}

// The screen's Yes/No question as the operator sees it: Qt's standard buttons
// speak the module's language, Portuguese included.
void TestTelaPesagem::botoesDaPergunta_data()
{
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("nao");
    QTest::newRow("português") << 1 << QStringLiteral("Sim") << QStringLiteral("Não");
    QTest::newRow("español") << 2 << QStringLiteral("Sí") << QStringLiteral("No");
    QTest::newRow("english") << 3 << QStringLiteral("Yes") << QStringLiteral("No");
}

void TestTelaPesagem::botoesDaPergunta()
{
    QFETCH(int, idioma);
    QFETCH(QString, sim);
    QFETCH(QString, nao);
    struct Volta {
        ~Volta() { shell::setLanguage(1); }
    } volta;
    shell::setLanguage(idioma);
    QStringList botoes;
    QTimer::singleShot(0, [&botoes] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        for (QAbstractButton *b : caixa->buttons())
            botoes << b->text().remove(u'&');
        caixa->button(QMessageBox::No)->click();
    });
    // The module's question box, as the screen asks (no handler: the real box).
    const auto resposta = shell::showMessage({QMessageBox::Question, QStringLiteral("Confirmação"),
                                              QStringLiteral("Deseja estornar a ultima pesagem?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    QCOMPARE(resposta, QMessageBox::No);
    QCOMPARE(botoes.size(), 2);
    QVERIFY2(botoes.contains(sim) && botoes.contains(nao), qPrintable(botoes.join(u'|')));
}

// The toolbar's reprint button and its key hand the terminal's last label to
// the services again.
void TestTelaPesagem::reimpressao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    tela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tela));
    QVERIFY(tela->btnReimprimir->isVisible());
    QVERIFY(tela->btnReimprimir->x() < tela->btnEstornar->x());
    QCOMPARE(tela->btnReimprimir->text(), QStringLiteral("Reimprimir (F3)"));

    // The demo terminal's last weighing is carcass 21, half A; the demo
    // company prints every half's label.
    const QString esperado = QStringLiteral("reimprime A %1 %2")
                                 .arg(valor("SELECT CRACHA FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 21").toString())
                                 .arg(valor("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE "
                                            "WHERE ID_REGISTRO_ABATE = 21").toLongLong());
    f.servicos.chamadas.clear();
    QTest::mouseClick(tela->btnReimprimir, Qt::LeftButton);
    QCOMPARE(f.servicos.chamadas, QStringList{esperado});
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_F3);
    QCOMPARE(f.servicos.chamadas, (QStringList{esperado, esperado}));
    QVERIFY2(tela->lblMensagem->text().contains(QStringLiteral("Reimprimindo")), qPrintable(tela->lblMensagem->text()));

    // Under rules that print no carcass label there is nothing to reprint.
    testing_support::executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0");
    tela->fluxo().modelo().abreParametroCompraGado(1);
    QTest::keyClick(tela->edtEtiqueta, Qt::Key_F3);
    QCOMPARE(f.servicos.chamadas.size(), 2);
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Nenhuma etiqueta deste terminal para reimprimir."));
    QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::red));
    QVERIFY2(f.mensagens.isEmpty(), qPrintable(f.mensagens.join('\n')));
}

// The count of the terminal's reports waiting for the service shows while it
// is not zero; its button sends them again.
void TestTelaPesagem::relatoriosEmEspera()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    QVERIFY(QTest::qWaitForWindowExposed(tela));
    QVERIFY(tela->btnRelatoriosEmEspera->isHidden());
    // Carcasses this terminal weighed today, classified.
    QList<qlonglong> deste;
    {
        db::Query q;
        q.setSql(QStringLiteral("SELECT R.ID_REGISTRO_ABATE FROM VELKO_PEC.REGISTRO_ABATE R "
                                "JOIN VELKO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                "WHERE CP.NOME_TERMINAL = :T AND R.DATA_ABATE = :D AND R.CLASSIFICADO = 1 "
                                "ORDER BY R.ID_REGISTRO_ABATE"));
        q.paramByName(QStringLiteral("T")).setString(RetornaNomeTerminal());
        q.paramByName(QStringLiteral("D")).setDate(QDate::currentDate());
        q.open();
        for (; !q.eof(); q.next())
            deste << q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asInteger();
    }
    QVERIFY2(deste.size() >= 2, qPrintable(QString::number(deste.size())));
    const qlonglong outra = valor("SELECT MAX(ID_REGISTRO_ABATE) FROM VELKO_PEC.REGISTRO_ABATE "
                                  "WHERE ID_CARCACA_PESAGEM IS NULL").toLongLong();
    QVERIFY(outra > 0);

    // Waiting: the first carcass's half 2 (three failed attempts). Not
    // waiting: the second's half 1, accepted after its failure, its half 2
    // that failed yesterday, and a carcass another terminal weighs.
    for (int i = 0; i < 3; ++i)
        testing_support::gravaLogClassificacao(deste[0], 2, false);
    testing_support::gravaLogClassificacao(deste[1], 1, false);
    testing_support::gravaLogClassificacao(deste[1], 1, true);
    testing_support::gravaLogClassificacao(deste[1], 2, false, QDateTime::currentDateTime().addDays(-1));
    testing_support::gravaLogClassificacao(outra, 1, false);
    tela->atualizaRelatoriosEmEspera();
    QVERIFY(tela->btnRelatoriosEmEspera->isVisible());
    QCOMPARE(tela->btnRelatoriosEmEspera->text(), QStringLiteral("Relatórios em espera: 1"));
    // It takes a place of its own in the toolbar: no button covers another.
    QCoreApplication::processEvents();
    const QList<QAbstractButton *> barra = tela->ToolBar1->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton *a : barra)
        for (QAbstractButton *b : barra)
            QVERIFY2(a == b || !a->isVisible() || !b->isVisible() || !a->geometry().intersects(b->geometry()),
                     qPrintable(a->objectName() + QStringLiteral(" covers ") + b->objectName()));

    // Refused again: the count stays.
    f.servicos.chamadas.clear();
    QTest::mouseClick(tela->btnRelatoriosEmEspera, Qt::LeftButton);
    const QString reenvio = QStringLiteral("reenvia %1 2").arg(deste[0]);
    QCOMPARE(f.servicos.chamadas, QStringList{reenvio});
    QVERIFY(tela->btnRelatoriosEmEspera->isVisible());
    QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::red));

    // Accepted (the log says so): the count goes away.
    f.servicos.aoReenviar = [](const RelatorioEmEspera &r) {
        testing_support::gravaLogClassificacao(r.idRegistroAbate, r.banda, true);
        return true;
    };
    QTest::mouseClick(tela->btnRelatoriosEmEspera, Qt::LeftButton);
    QCOMPARE(f.servicos.chamadas, (QStringList{reenvio, reenvio}));
    QVERIFY(tela->btnRelatoriosEmEspera->isHidden());
    QCOMPARE(tela->lblMensagem->text(), QStringLiteral("Relatórios em espera enviados: 1."));
    QVERIFY2(f.mensagens.isEmpty(), qPrintable(f.mensagens.join('\n')));
}

// The actions' texts and the scale connection's words in each language.
void TestTelaPesagem::textosDasAcoes_data()
{
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QString>("reimprimir");
    QTest::addColumn<QString>("emEspera");
    QTest::addColumn<QString>("nenhuma");
    QTest::addColumn<QString>("balanca");
    QTest::newRow("pt") << 1 << "Reimprimir (F3)" << "Relatórios em espera: 0"
                        << "Nenhuma etiqueta deste terminal para reimprimir." << "A balança não respondeu a tempo.";
    QTest::newRow("es") << 2 << "Reimprimir (F3)" << "Informes en espera: 0"
                        << "Ninguna etiqueta de este terminal para reimprimir." << "La balanza no respondió a tiempo.";
    QTest::newRow("en") << 3 << "Reprint (F3)" << "Reports waiting: 0" << "No label of this terminal to reprint."
                        << "The scale did not answer in time.";
}

void TestTelaPesagem::textosDasAcoes()
{
    QFETCH(int, idioma);
    QFETCH(QString, reimprimir);
    QFETCH(QString, emEspera);
    QFETCH(QString, nenhuma);
    QFETCH(QString, balanca);
    TestSuiteDb t(db::Engine::SQLite, true, QStringLiteral("Fixture"), QDate::currentDate());
    TelaAberta f(t);
    TF_PesagemDIF *tela = f.tela;
    testing_support::executa("UPDATE VELKO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0");
    tela->fluxo().modelo().abreParametroCompraGado(1);
    shell::setLanguage(idioma);
    const auto volta = qScopeGuard([] { shell::setLanguage(1); });
    QCOMPARE(tela->btnReimprimir->text(), reimprimir);
    QCOMPARE(tela->btnRelatoriosEmEspera->text(), emEspera);
    tela->btnReimprimir->click();
    QCOMPARE(tela->lblMensagem->text(), nenhuma);
    QCOMPARE(QCoreApplication::translate("PortasDispositivo", "A balança não respondeu a tempo."), balanca);
}

// The suite's server restarts under the actions: the station says so in its
// status line, shows no message box, and the actions work again once the
// session is back.
void TestTelaPesagem::acoesSemServidor()
{
    VELKO_NEEDS_POSTGRES();
    QTemporaryDir pasta;
    testing_support::PrivateCluster cluster(pasta.filePath(QStringLiteral("pg")));
    QVERIFY(!cluster.conninfo().isEmpty());
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Fixture"), QDate::currentDate(), cluster.conninfo());
    ModuloDeDados dm(t);
    db::ConnectionWatch &vigia = *dm.dm.vigia();
    QStringList mensagens;
    shell::setMessageHandler([&mensagens](const shell::MessageRequest &m) {
        mensagens << m.text;
        return QMessageBox::Ok;
    });
    const auto semHandler = qScopeGuard([] { shell::setMessageHandler({}); });
    ServicosGravados servicos;
    servicos.aoReenviar = [](const RelatorioEmEspera &r) {
        testing_support::gravaLogClassificacao(r.idRegistroAbate, r.banda, true);
        return true;
    };
    std::unique_ptr<TF_PesagemDIF> tela(new TF_PesagemDIF(nullptr, &servicos));
    tela->show();
    QVERIFY(QTest::qWaitForWindowExposed(tela.get()));
    const qlonglong carcaca = valor("SELECT MIN(R.ID_REGISTRO_ABATE) FROM VELKO_PEC.REGISTRO_ABATE R "
                                    "JOIN VELKO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                    "WHERE CP.NOME_TERMINAL = :T AND R.DATA_ABATE = :D AND R.CLASSIFICADO = 1",
                                    {RetornaNomeTerminal(), QDate::currentDate()})
                                  .toLongLong();
    QVERIFY(carcaca > 0);
    testing_support::gravaLogClassificacao(carcaca, 1, false);
    tela->atualizaRelatoriosEmEspera();
    QVERIFY(tela->btnRelatoriosEmEspera->isVisible());

    QSignalSpy restabelecida(&vigia, &db::ConnectionWatch::restored);
    const QString semBanco = QStringLiteral("Sem comunicação com o banco de dados: aguardando o servidor voltar..");
    for (QAbstractButton *acao : {static_cast<QAbstractButton *>(tela->btnRelatoriosEmEspera),
                                  static_cast<QAbstractButton *>(tela->btnReimprimir)}) {
        QVERIFY(cluster.run(QStringLiteral("restart")));
        servicos.chamadas.clear();
        acao->click();
        QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
        QCOMPARE(tela->lblMensagem->text(), semBanco);
        QCOMPARE(tela->lblMensagem->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(servicos.chamadas.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(vigia.connected(), 15000);
    }
    QVERIFY(restabelecida.count() >= 2);

    // Back: the report goes, the count goes away; the reprint is asked for.
    tela->btnRelatoriosEmEspera->click();
    QCOMPARE(servicos.chamadas, QStringList{QStringLiteral("reenvia %1 1").arg(carcaca)});
    QVERIFY(tela->btnRelatoriosEmEspera->isHidden());
    tela->btnReimprimir->click();
    QCOMPARE(servicos.chamadas.size(), 2);
    QVERIFY(servicos.chamadas[1].startsWith(QStringLiteral("reimprime ")));
    QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
    tela->close();
}

QTEST_MAIN(TestTelaPesagem)
#include "test_tela_pesagem.moc"
