/*
 * Checks the texts and message boxes of the shell forms by driving the real functions and reading
 * back what they show. Table-driven tests take their rows from the matching _data slot, and the
 * QCOMPARE and QVERIFY macros leave the test function at the first mismatch. Language, handlers
 * and the sound path are process-wide state, so every row sets what it needs and cleanup() puts
 * the defaults back. Questions and warnings are caught by a message handler, while the standard
 * message form is really shown and answered by a simulated click.
 */
#include "ModalHelper.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/forms/Idioma.h"
#include "shell/forms/SomErro.h"
#include "shell/forms/TF_DetailGrid5.h"
#include "shell/forms/TF_MensagemPadrao.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolButton>

class TestFormTexts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and after every data row, including failed ones.
    void cleanup();
    void languageSwitch_data();
    void languageSwitch();
    void mensagemPadraoTrims_data();
    void mensagemPadraoTrims();
    void mensagemPadraoAnsweredWhileShowing();
    void somErroWithoutFileBeeps_data();
    void somErroWithoutFileBeeps();
    void messageBoxes_data();
    void messageBoxes();
};

void TestFormTexts::cleanup()
{
    // The handlers installed by the tests capture local variables by reference, so they must be
    // gone before anything else can call them.
    shell::setMessageHandler({});
    shell::setExceptionHandler({});
    shell::setFallbackPresenter({});
    shell::setLanguage(1);
    qunsetenv("VELKO_SOM_ERRO");
}

void TestFormTexts::languageSwitch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("idx");
    QTest::addColumn<QString>("ids0");
    QTest::addColumn<QString>("ids1");
    QTest::addColumn<QString>("novo");
    QTest::addColumn<QString>("gravaHint");

    const QString pt0 = QStringLiteral("Deseja excluir registro?");
    const QString pt1 = QStringLiteral("Dados alterados. Deseja gravar o registro?");
    QTest::newRow("Spanish") << 1 << 2 << "Desea borrar el registro?" << "Desea gravar el registro?" << "&Nuevo"
                             << "Grabar y cerrar la pantalla";
    QTest::newRow("English") << 2 << 3 << "Do you delete record?" << "Do you save record?" << "&New"
                             << "Save and close the screen";
    QTest::newRow("back to Portuguese") << 2 << 1 << pt0 << pt1 << "&Novo" << "Gravar e fechar a tela";
    // Starts from 3 so that falling back to Portuguese is a visible change; from 1 the row would
    // pass even if the call did nothing.
    QTest::newRow("0 means Portuguese") << 3 << 0 << pt0 << pt1 << "&Novo" << "Gravar e fechar a tela";
    QTest::newRow("4 means Portuguese") << 2 << 4 << pt0 << pt1 << "&Novo" << "Gravar e fechar a tela";
}

void TestFormTexts::languageSwitch()
{
    QFETCH(int, from);
    QFETCH(int, idx);
    QFETCH(QString, ids0);
    QFETCH(QString, ids1);
    QFETCH(QString, novo);
    QFETCH(QString, gravaHint);

    TF_DetailGrid5 open;  // a form that is already open when the language changes
    open.show();
    TF_DetailGrid5 hidden;  // and one never shown
    // Both forms exist before either switch, so their captions can only match if setLanguage()
    // reaches live forms, shown or not.
    shell::setLanguage(from);
    shell::setLanguage(idx);

    // An index outside 1 to 3 is stored as 1, not kept as given: 4 reads back as 1, and so does 0.
    QCOMPARE(shell::language(), idx >= 1 && idx <= 3 ? idx : 1);
    QCOMPARE(TF_DetailGrid5::IDS_0(), ids0);
    QCOMPARE(TF_DetailGrid5::IDS_1(), ids1);
    for (TF_DetailGrid5 *f : {&open, &hidden}) {
        QCOMPARE(f->B_Novo->text(), novo);
        QCOMPARE(f->Novo1->text(), novo);
        QCOMPARE(f->B_Grava->toolTip(), gravaHint);
    }

    // The delete question is asked in the active language.
    QStringList asked;
    QMessageBox::StandardButtons buttons;
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        asked << r.text;
        buttons = r.buttons;
        return QMessageBox::No;
    });
    open.ExcluiRegistro(nullptr, true, QMessageBox::Yes);
    // Comparing the whole list also proves that the question was asked exactly once.
    QCOMPARE(asked, QStringList{ids0});
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

void TestFormTexts::mensagemPadraoTrims_data()
{
    // "text" is passed in and "shown" is what the label must hold: outer blanks, tabs and line
    // breaks go, while inner blanks stay.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sound");
    QTest::newRow("blanks around") << "   Etiqueta não impressa   " << "Etiqueta não impressa" << 20 << false;
    QTest::newRow("line breaks and tabs around") << "\n\tBalança sem peso\t\n" << "Balança sem peso" << 14 << false;
    QTest::newRow("with the error sound") << " Erro " << "Erro" << 18 << true;
    QTest::newRow("inner blanks kept") << "a  b" << "a  b" << 12 << false;
}

void TestFormTexts::mensagemPadraoTrims()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, size);
    QFETCH(bool, sound);
    // The sound (if asked) must not find a file: the beep is enough here.
    qputenv("VELKO_SOM_ERRO", QByteArray("/nonexistent/Erro.wav"));

    QString label;
    int pointSize = 0;
    // Each flag starts at the opposite of its expected value, so the checks fail if the watcher
    // never meets the form.
    bool ok = false, sim = true, nao = true, onTop = false;
    // Must be in place before ExibeMensagemPadrao(), which returns only once the box has been
    // answered.
    ModalWatch watch([&](QWidget *w) {
        auto *form = qobject_cast<TF_MensagemPadrao *>(w);
        if (form) {
            // Everything is read before the click, because the click ends the box and visibility
            // would then read false.
            label = form->lblMsg->text();
            pointSize = form->lblMsg->font().pointSize();
            ok = form->btnOk->isVisible();
            sim = form->btnSim->isVisible();
            nao = form->btnNao->isVisible();
            onTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QTest::mouseClick(form->btnOk, Qt::LeftButton);
        } else {
            // Another modal window is closed so the test does not block; the label stays empty and
            // the comparison below reports it.
            w->close();
        }
    });
    ExibeMensagemPadrao(text, size, sound);

    QCOMPARE(label, shown);
    QCOMPARE(pointSize, size);
    QVERIFY(ok);
    QVERIFY(!sim);
    QVERIFY(!nao);
    QVERIFY(onTop);
    QVERIFY(!QApplication::activeModalWidget());
}

// The box lets pending work run while it paints itself; an answer given then
// (a timer of the caller, a posted event) must end it, not leave it hidden
// with its caller waiting for ever (the test then hangs until the watchdog).
void TestFormTexts::mensagemPadraoAnsweredWhileShowing()
{
    bool answered = false;
    // Queued before the box opens, so it fires at the first chance events are processed, which may
    // be before the box waits for its answer.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TF_MensagemPadrao *>(w); f && f->isVisible()) {
                QTest::mouseClick(f->btnOk, Qt::LeftButton);
                answered = true;
            }
    });
    ExibeMensagemPadrao(QStringLiteral("Etiqueta impressa"), 20, false);
    // True only if the timer found the form already visible; otherwise the click did not happen
    // during showing.
    QVERIFY(answered);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFormTexts::somErroWithoutFileBeeps_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << "/nonexistent/Erro.wav";
    // A marker, since the temporary folder does not exist until the test function runs.
    QTest::newRow("a folder, not a file") << "<dir>";
}

void TestFormTexts::somErroWithoutFileBeeps()
{
    QFETCH(QString, path);
    // Deletes its folder when it goes out of scope, so it has to outlive the TocaSomErro() call.
    QTemporaryDir dir;
    if (path == QLatin1String("<dir>"))
        path = dir.path();
    qputenv("VELKO_SOM_ERRO", path.toUtf8());
    // The path from the environment comes back unchanged even when no playable file is there; only
    // playing falls back to the beep.
    QCOMPARE(shell::arquivoSomErro(), path);
    QCOMPARE(TocaSomErro(), shell::SomTocado::Bip);
}

void TestFormTexts::messageBoxes_data()
{
    // Selects the route that raises the box; the other columns are what the request must carry.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("device warning") << "advertencia" << int(QMessageBox::Warning) << QStringLiteral(".:: Advertência ::.")
                                    << QStringLiteral("Porta ocupada");
    QTest::newRow("error without a handler") << "semTratador" << int(QMessageBox::Critical) << QStringLiteral("Mensagem")
                                             << QStringLiteral("falhou");
    // Both messages are joined by an empty line, the original error first, so the handler's own
    // failure does not hide it.
    QTest::newRow("handler that fails") << "tratadorFalha" << int(QMessageBox::Critical) << QStringLiteral("Mensagem")
                                        << QStringLiteral("falhou\n\ntratador também");
}

// The boxes the user-interface library puts up for the seams of the core:
// device warnings and errors that no handler takes.
void TestFormTexts::messageBoxes()
{
    QFETCH(QString, what);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QList<shell::MessageRequest> vistas;
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        vistas << r;
        return QMessageBox::Ok;
    });
    // Repeated for each row because cleanup() clears the fallback presenter.
    shell::installMessageBoxFallback();
    if (what == u"advertencia") {
        shell::advertencia(text);
    } else {
        if (what == u"tratadorFalha")
            shell::setExceptionHandler([](const std::exception &) { throw std::runtime_error("tratador também"); });
        // The exception must not leave guarded(), or the test would end here instead of reaching
        // the checks.
        shell::guarded([] { throw std::runtime_error("falhou"); });
    }
    // One box even when the handler fails too; this also guards the vistas[0] accesses below.
    QCOMPARE(vistas.size(), 1);
    QCOMPARE(int(vistas[0].icon), icon);
    QCOMPARE(vistas[0].title, title);
    QCOMPARE(vistas[0].text, text);
    QCOMPARE(vistas[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Supplies main() with a QApplication, which widgets require. The moc include that follows is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFormTexts)
#include "test_form_texts.moc"
