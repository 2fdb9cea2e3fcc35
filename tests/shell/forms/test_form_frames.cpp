/*
 * Presses keys, clicks and calls the record operations of the frames TF_DetailGrid5 and
 * TF_Single_Form5, and checks what becomes of focus, questions, transactions and stored rows.
 * Tests on stored data create a TestSuiteDb first, then a Tabela in it, then the form, because the
 * table needs the connection and the form points to its query. Questions and errors go to handlers
 * shared by the whole process; the tests put in their own and cleanup takes them out. Calls that
 * show a form modally need their ModalWatch beforehand. Results are read both in the cached query
 * and with a new SELECT, since an edit in the cache says nothing about what was stored.
 */
#include "ModalHelper.h"
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/OrdenaBotoesToolBar.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/DatasetModel.h"
#include "shell/forms/Permissoes.h"
#include "shell/forms/TF_DetailGrid5.h"
#include "shell/forms/TF_Single_Form5.h"

#include <QAction>
#include <QHeaderView>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using testing_support::TestSuiteDb;
using testing_support::execSql;

namespace {

QString nomeNoBanco(int id)
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT nome FROM velko.t_forms WHERE id = :id"));
    q.paramByName(QStringLiteral("id")).setInteger(id);
    q.open();
    return q.isEmpty() ? QStringLiteral("<none>") : q.fieldByName(QStringLiteral("nome")).asString();
}

// Counts the stored rows, which may differ from the cached query's recordCount while changes are
// pending.
int linhasNoBanco()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM velko.t_forms"));
    q.open();
    return int(q.fieldByName(QStringLiteral("n")).asInteger());
}

// A scratch table of the frame tests with three rows, read through a cached query.
struct Tabela {
    // The three statements that write cached changes. :OLD_id is the key as it was read, so the
    // row is still found if its id was changed. Declared before q, which keeps a pointer to it, so
    // that it is destroyed after q.
    db::UpdateSql upd{{QStringLiteral("INSERT INTO velko.t_forms (id, nome) VALUES (:id, :nome)")},
                      {QStringLiteral("UPDATE velko.t_forms SET nome = :nome WHERE id = :OLD_id")},
                      {QStringLiteral("DELETE FROM velko.t_forms WHERE id = :OLD_id")}};
    db::Query q;

    // Creates the table in the current connection, so a TestSuiteDb has to exist already, and a
    // second Tabela in the same database would fail on the CREATE.
    Tabela()
    {
        execSql(QStringLiteral("CREATE TABLE velko.t_forms (id INTEGER PRIMARY KEY, nome VARCHAR(30))"));
        execSql(QStringLiteral("INSERT INTO velko.t_forms (id, nome) VALUES (1, 'um')"));
        execSql(QStringLiteral("INSERT INTO velko.t_forms (id, nome) VALUES (2, 'dois')"));
        execSql(QStringLiteral("INSERT INTO velko.t_forms (id, nome) VALUES (3, 'três')"));
        // Has no ORDER BY: the tests look rows up by id with locate, and
        // cliqueTituloReplacesOrdering can add an ordering of its own.
        q.setSql(QStringLiteral("SELECT id, nome FROM velko.t_forms"));
        // Edits stay in memory until they are applied through upd, which is what lets a form ask
        // about unsaved changes and keep them after a failed save.
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
    }
};

// Records what reaches the module's error handler.
struct Erros {
    QStringList textos;
    Erros()
    {
        // The handler keeps this object's address, hence the removal in the destructor. Tests
        // compare textos with an empty list to show that no error was reported on the way.
        shell::setExceptionHandler([this](const std::exception &e) { textos << QString::fromUtf8(e.what()); });
    }
    ~Erros() { shell::setExceptionHandler({}); }
};

// Counts the frame's record operations (they still do their work).
class FormContado : public TF_DetailGrid5 {
public:
    using TF_DetailGrid5::TF_DetailGrid5;
    // Both counters go up before the frame's own work starts, so a call counts even if that work
    // throws. They see the shortcuts because the operations are virtual.
    int novos = 0;
    int gravacoes = 0;
    void Novo() override
    {
        ++novos;
        TF_DetailGrid5::Novo();
    }
    void Grava() override
    {
        ++gravacoes;
        TF_DetailGrid5::Grava();
    }
};

// Focus and key tests need an active window; without one QApplication::focusWidget() may be null.
// On failure QVERIFY marks the test as failed but returns from this helper, not from the test.
void showActive(QWidget *form)
{
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
}

// Gives one column in the order of the rows, reading by row number, so that an ordering can be
// compared as a single list.
QStringList valoresColuna(db::Query &q, const QString &campo)
{
    QStringList v;
    for (int r = 0; r < q.recordCount(); ++r)
        v << q.value(r, q.fieldIndex(campo)).toString();
    return v;
}

} // namespace

namespace telas {

// A screen declared in a namespace, as the module's screens are.
class TF_TelaNomeada : public TF_DetailGrid5 {
    Q_OBJECT
public:
    using TF_DetailGrid5::TF_DetailGrid5;
};

} // namespace telas

// The slots that just call engines() give their tests one row for each engine to run on; the other
// _data slots bring columns of their own, some of them crossed with the engines.
class TestFormFrames : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void ordenaBotoes();

    void enterKey_data();
    void enterKey();
    void shortcutsAnywhereInForm_data();
    void shortcutsAnywhereInForm();
    void executaOnExitRunsOnce_data();
    void executaOnExitRunsOnce();
    void consultaRegistroCannotSave();
    void singleFormEscCloses();

    void closePrompt_data();
    void closePrompt();
    void gravaFailureRollsBack_data() { engines(); }
    void gravaFailureRollsBack();
    void excluiRegistro_data();
    void excluiRegistro();
    void cliqueTituloReplacesOrdering_data() { engines(); }
    void cliqueTituloReplacesOrdering();
    void permissions_data() { engines(); }
    void permissions();
    void readOnlyMode_data() { engines(); }
    void readOnlyMode();
    void datasetModel_data() { engines(); }
    void datasetModel();

private:
    // Fills the table that VELKO_FETCH_ENGINE reads in the tests.
    void engines()
    {
        testing_support::engineTable();
    }
};

// Runs after each row, also after a failed check. The handlers refer to local variables of the
// test that has just ended, so they must not stay in place.
void TestFormFrames::cleanup()
{
    shell::setMessageHandler({});
    shell::setExceptionHandler({});
}

void TestFormFrames::ordenaBotoes()
{
    QWidget barra;
    // Each button starts at x 500 and y 3, so one that was not moved can be told from one that was
    // placed.
    auto botao = [&](int tag, int largura, bool visivel) {
        auto *b = new QPushButton(&barra);
        b->setProperty("tag", tag);
        b->setFixedWidth(largura);
        b->move(500, 3);
        b->setVisible(visivel);
        return b;
    };
    // The bar is shown before the buttons are made, since the children of a hidden parent do not
    // count as visible.
    barra.show();
    // Made in the tag order 3, 0, 1, 2, so that placing them in order of creation would fail the
    // checks.
    QPushButton *c = botao(3, 40, true);
    QPushButton *a = botao(0, 70, true);
    QPushButton *oculto = botao(1, 70, false);
    QPushButton *b = botao(2, 30, true);
    OrdenaBotoesToolBar(&barra);
    // By tag: a is 70 wide and starts at 0, b is 30 wide and starts at 70, c starts at 70 + 30 =
    // 100.
    QCOMPARE(a->x(), 0);
    QCOMPARE(b->x(), 70);  // the hidden tag 1 leaves no gap
    QCOMPARE(c->x(), 100);
    QCOMPARE(oculto->x(), 500);
    // The buttons are arranged sideways; the height at which they stood is kept.
    QCOMPARE(c->y(), 3);
}

// One row for each kind of control. columnAfter shows whether Enter moved inside the grid,
// focusAfter whether it left the control.
void TestFormFrames::enterKey_data()
{
    QTest::addColumn<QString>("form");     // "detail" or "single"
    QTest::addColumn<QString>("control");  // where Enter is pressed
    QTest::addColumn<int>("column");       // grid column before
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<int>("columnAfter");
    QTest::addColumn<bool>("memoGotKey");

    QTest::newRow("edit moves to the next control") << "detail" << "edit1" << 0 << "edit2" << 0 << false;
    QTest::newRow("last edit moves on to the grid") << "detail" << "edit2" << 0 << "grid" << 0 << false;
    QTest::newRow("grid moves one column right") << "detail" << "grid" << 0 << "grid" << 1 << false;
    // The query has three columns, so from column 2 the next one is 0 again, and the focus stays
    // in the grid.
    QTest::newRow("grid wraps from the last column") << "detail" << "grid" << 2 << "grid" << 0 << false;
    QTest::newRow("memo keeps the key") << "detail" << "memo" << 0 << "memo" << 0 << true;
    // In the detail form Enter leaves the pack grid, and its column stays 1. In the simple form,
    // three rows below, the same key changes neither focus nor column.
    QTest::newRow("pack grid is an ordinary control here") << "detail" << "packgrid" << 1 << "edit1" << 1 << false;
    QTest::newRow("simple form: edit moves") << "single" << "edit1" << 0 << "edit2" << 0 << false;
    QTest::newRow("simple form: grid moves column") << "single" << "grid" << 2 << "grid" << 0 << false;
    QTest::newRow("simple form: pack grid left alone") << "single" << "packgrid" << 1 << "packgrid" << 1 << false;
}

void TestFormFrames::enterKey()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(int, column);
    QFETCH(QString, focusAfter);
    QFETCH(int, columnAfter);
    QFETCH(bool, memoGotKey);

    TestSuiteDb suiteDb(db::Engine::SQLite);
    db::Query q;
    // One row with three columns and no table behind it: enough for columns 0 to 2, and the row
    // cannot change when Enter wraps.
    q.setSql(QStringLiteral("SELECT 1 AS a, 2 AS b, 3 AS c"));
    q.open();

    // Held as a QDialog because the two frames are separate types here; the client area is taken
    // from the concrete type before the pointer is handed over.
    std::unique_ptr<QDialog> f;
    QWidget *client = nullptr;
    if (form == QLatin1String("detail")) {
        auto *d = new TF_DetailGrid5;
        client = d->clientArea();
        f.reset(d);
    } else {
        auto *s = new TF_Single_Form5;
        client = s->clientArea();
        f.reset(s);
    }
    auto *layout = new QVBoxLayout(client);
    // Qt's default tab order is the order of creation, so these five lines decide where Enter
    // leads: edit1, edit2, grid, memo, packgrid.
    auto *edit1 = new QLineEdit(client);
    auto *edit2 = new QLineEdit(client);
    auto *grid = new QTableView(client);
    auto *memo = new QPlainTextEdit(client);
    auto *packgrid = new shell::DatasetGrid(client);
    for (QWidget *w : {static_cast<QWidget *>(edit1), static_cast<QWidget *>(edit2), static_cast<QWidget *>(grid),
                       static_cast<QWidget *>(memo), static_cast<QWidget *>(packgrid)})
        layout->addWidget(w);
    // The names are used twice: findChild looks up the control of the row by them, and the focus
    // is compared through them afterwards.
    edit1->setObjectName("edit1");
    edit2->setObjectName("edit2");
    grid->setObjectName("grid");
    memo->setObjectName("memo");
    packgrid->setObjectName("packgrid");
    shell::DatasetModel model(&q);
    model.bindView(grid);
    shell::DatasetModel packModel(&q);
    packgrid->setDatasetModel(&packModel);
    // packgrid comes last in tab order; from it the focus wraps to edit1.
    grid->setCurrentIndex(model.index(0, column));
    packgrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    packgrid->setCurrentIndex(packModel.index(0, column));

    showActive(f.get());
    auto *start = f->findChild<QWidget *>(control);
    QVERIFY(start);
    start->setFocus();
    // Makes sure that the focus really is on the starting control; otherwise a result that moves
    // nothing could pass by chance.
    QCOMPARE(QApplication::focusWidget(), start);

    QTest::keyClick(start, Qt::Key_Return);

    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    // Rows that press Enter outside a grid check the plain one too, whose column must still be 0.
    auto *view = control == QLatin1String("packgrid") ? static_cast<QTableView *>(packgrid) : grid;
    QCOMPARE(view->currentIndex().column(), columnAfter);
    // A line break appears in the memo just in the row where the key was pressed there; the other
    // rows must not leak it.
    QCOMPARE(memo->toPlainText().contains(u'\n'), memoGotKey);
    QVERIFY(edit1->text().isEmpty());
    // In a QDialog, Enter may press a default button, so the form must still be open after the
    // key.
    QVERIFY(f->isVisible());
}

// The numbers are calls expected after one key press. comTabela says whether the form has a main
// dataset.
void TestFormFrames::shortcutsAnywhereInForm_data()
{
    QTest::addColumn<bool>("comTabela");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("novos");
    QTest::addColumn<int>("gravacoes");
    QTest::addColumn<int>("saidas");  // runs of the focused control's exit handler
    QTest::addColumn<int>("mostras");  // runs of the show handler after the first show
    QTest::addColumn<bool>("fechou");
    // Insert goes through both Grava and Novo, yet the exit handler runs once. The form then shows
    // the new record, which runs the show handler once more.
    QTest::newRow("Insert saves and inserts") << true << int(Qt::Key_Insert) << 0 << 1 << 1 << 1 << 1 << false;
    // Saving by this key closes the form, so the show handler does not run again.
    QTest::newRow("Ctrl+S saves and closes") << true << int(Qt::Key_S) << int(Qt::ControlModifier) << 0 << 1 << 1 << 0
                                             << true;
    // Closing an edited row runs its pending validation first.
    QTest::newRow("Esc closes") << true << int(Qt::Key_Escape) << 0 << 0 << 0 << 1 << 0 << true;
    // No main dataset (as in the weighing screen): the commands must do no harm,
    // neither validating the field, nor showing again, nor closing.
    QTest::newRow("no table: Insert does nothing") << false << int(Qt::Key_Insert) << 0 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("no table: Ctrl+S does nothing") << false << int(Qt::Key_S) << int(Qt::ControlModifier) << 0 << 0
                                                   << 0 << 0 << false;
    QTest::newRow("no table: Esc closes") << false << int(Qt::Key_Escape) << 0 << 0 << 0 << 0 << 0 << true;
}

void TestFormFrames::shortcutsAnywhereInForm()
{
    QFETCH(bool, comTabela);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, novos);
    QFETCH(int, gravacoes);
    QFETCH(int, saidas);
    QFETCH(int, mostras);
    QFETCH(bool, fechou);

    TestSuiteDb suiteDb(db::Engine::SQLite);
    // Declared before the form, which points to its query, so that the form goes first at the end.
    std::unique_ptr<Tabela> t;
    Erros erros;
    FormContado form;
    if (comTabela) {
        t = std::make_unique<Tabela>();
        form.MainTable = &t->q;
        // The row is put into editing, the state in which saving and closing have work to do.
        t->q.edit();
    }
    auto *layout = new QVBoxLayout(form.clientArea());
    auto *edit = new QLineEdit(form.clientArea());
    layout->addWidget(edit);
    int exits = 0;
    form.setOnExit(edit, [&] { ++exits; });
    // The buttons may be hidden: the shortcuts still reach them.
    form.B_Novo->hide();
    form.B_Grava->hide();
    showActive(&form);
    edit->setFocus();
    // Set after the form was shown, so that the first show is not counted.
    int shows = 0;
    form.OnShow = [&] { ++shows; };

    // The key is sent to the line edit, not to the form: the command has to work from inside a
    // control.
    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(form.novos, novos);
    QCOMPARE(form.gravacoes, gravacoes);
    QCOMPARE(exits, saidas);
    QCOMPARE(shows, mostras);
    QCOMPARE(!form.isVisible(), fechou);
    QCOMPARE(erros.textos, QStringList());
    // The shortcut must not also reach the line edit as typed text.
    QVERIFY(edit->text().isEmpty());
}

// The compound controls matter because the focus may be on a widget inside them and not on the one
// that has the handler.
void TestFormFrames::executaOnExitRunsOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line edit") << "edit";
    QTest::newRow("spin box (focus inside)") << "spin";
    QTest::newRow("editable combo box") << "combo";
}

void TestFormFrames::executaOnExitRunsOnce()
{
    QFETCH(QString, kind);
    Erros erros;
    TF_DetailGrid5 form;
    auto *layout = new QVBoxLayout(form.clientArea());
    QWidget *control = nullptr;
    if (kind == QLatin1String("spin")) {
        control = new QSpinBox(form.clientArea());
    } else if (kind == QLatin1String("combo")) {
        auto *combo = new QComboBox(form.clientArea());
        combo->setEditable(true);
        control = combo;
    } else {
        control = new QLineEdit(form.clientArea());
    }
    auto *edit2 = new QLineEdit(form.clientArea());
    layout->addWidget(control);
    layout->addWidget(edit2);
    int saidas = 0;
    // Starts as true so that a handler that did not run fails the check below, which expects
    // false.
    bool focadoDurante = true;
    form.setOnExit(control, [&] {
        ++saidas;
        QWidget *f = QApplication::focusWidget();
        // The focus counts as inside when it is on the control or on a descendant, such as the
        // editor of a combo box.
        focadoDurante = f && (f == control || control->isAncestorOf(f));
    });
    showActive(&form);
    control->setFocus();
    // Remembers the exact widget, since ExecutaOnExit must give the focus back to that one and not
    // merely to the control around it.
    QWidget *dentro = QApplication::focusWidget();
    QVERIFY(dentro == control || control->isAncestorOf(dentro));

    // The pending validation runs once, then the focus is back (Novo and
    // Grava run it this way before saving).
    form.ExecutaOnExit();
    // Exactly one: the focus really leaves the control during the call, and that must not fire the
    // handler a second time.
    QCOMPARE(saidas, 1);
    QVERIFY(!focadoDurante);
    QCOMPARE(QApplication::focusWidget(), dentro);

    // The handler is attached again: leaving the control runs it as usual.
    edit2->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), edit2);
    // One run from ExecutaOnExit and one from leaving the control make 2.
    QCOMPARE(saidas, 2);

    // ExecutaOnExit on a control without a handler does nothing.
    form.ExecutaOnExit();
    QCOMPARE(saidas, 2);
    QCOMPARE(QApplication::focusWidget(), edit2);
    QCOMPARE(erros.textos, QStringList());
}

void TestFormFrames::consultaRegistroCannotSave()
{
    Erros erros;
    FormContado form;
    auto *layout = new QVBoxLayout(form.clientArea());
    auto *edit = new QLineEdit(form.clientArea());
    layout->addWidget(edit);
    form.FirstTabField = edit;
    // Each flag starts as the opposite of what is expected, so the checks fail if the watcher did
    // not run.
    bool gravaLigado = true, novoLigado = true, grava1Ligado = true, novo1Ligado = true, sairLigado = false;
    bool focoNoCampo = false;
    // Must exist before ConsultaRegistro, which does not return until the form is closed. The
    // button states are read in here because they are restored afterwards.
    ModalWatch watch([&](QWidget *) {
        gravaLigado = form.B_Grava->isEnabled();
        novoLigado = form.B_Novo->isEnabled();
        grava1Ligado = form.Grava1->isEnabled();
        novo1Ligado = form.Novo1->isEnabled();
        sairLigado = form.Sair1->isEnabled();
        focoNoCampo = QApplication::focusWidget() == edit;
        form.activateWindow();
        if (QTest::qWaitForWindowActive(&form)) {
            QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);  // disabled: nothing
            QTest::keyClick(edit, Qt::Key_Insert);
        }
        // Esc must still work while saving is disabled. The close below is a fallback that lets
        // the call return if it does not.
        QTest::keyClick(edit, Qt::Key_Escape);
        if (form.isVisible())
            form.close();
    });

    // Called without a dataset: the test is about the commands and the focus, which need none.
    form.ConsultaRegistro(nullptr);

    QVERIFY(!gravaLigado);
    QVERIFY(!novoLigado);
    QVERIFY(!grava1Ligado);
    QVERIFY(!novo1Ligado);
    QVERIFY(sairLigado);
    QVERIFY(focoNoCampo);  // FormShow focuses FirstTabField
    // Ctrl+S and Insert were pressed inside the form, so zero shows that the disabled actions also
    // block their shortcuts.
    QCOMPARE(form.gravacoes, 0);
    QCOMPARE(form.novos, 0);
    QVERIFY(!form.isVisible());
    // Restored afterwards.
    QVERIFY(form.B_Grava->isEnabled());
    QVERIFY(form.B_Novo->isEnabled());
    QVERIFY(form.Grava1->isEnabled());
    QVERIFY(form.Novo1->isEnabled());
    QCOMPARE(erros.textos, QStringList());
}

// The simple form needs neither database nor dataset to close. The texts checked first are the
// frame's defaults, before a screen sets its own.
void TestFormFrames::singleFormEscCloses()
{
    TF_Single_Form5 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    QCOMPARE(form.B_Sair->text(), QStringLiteral("&Sair"));
    QCOMPARE(form.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    auto *layout = new QVBoxLayout(form.clientArea());
    auto *edit = new QLineEdit(form.clientArea());
    layout->addWidget(edit);
    showActive(&form);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

void TestFormFrames::closePrompt_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("altera");
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("pergunta");
    QTest::addColumn<bool>("fecha");
    QTest::addColumn<QString>("nomeFinal");
    // Holds the part of a row that does not depend on the engine.
    struct Caso {
        const char *nome;
        bool altera;
        QMessageBox::StandardButton resposta;
        bool pergunta, fecha;
        const char *nomeFinal;
    };
    // In the unchanged case the prepared answer is Cancel: if a question came up against
    // expectation, the form would stay open and the test would fail twice.
    const Caso casos[] = {
        {"Cancel keeps the form", true, QMessageBox::Cancel, true, false, "um"},
        {"Yes saves", true, QMessageBox::Yes, true, true, "mudado"},
        {"No discards", true, QMessageBox::No, true, true, "um"},
        {"unchanged closes without asking", false, QMessageBox::Cancel, false, true, "um"},
    };
    // Crosses engines and cases: with two engines the four cases give eight rows, named after
    // both.
    for (db::Engine e : testing_support::engines())
        for (const Caso &c : casos)
            QTest::newRow(qPrintable(testing_support::engineName(e) + u' ' + QLatin1String(c.nome)))
                << int(e) << c.altera << int(c.resposta) << c.pergunta << c.fecha << QString::fromUtf8(c.nomeFinal);
}

void TestFormFrames::closePrompt()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, altera);
    QFETCH(int, resposta);
    QFETCH(bool, pergunta);
    QFETCH(bool, fecha);
    QFETCH(QString, nomeFinal);

    TestSuiteDb suiteDb(dbEngine);
    Tabela t;
    Erros erros;
    QStringList perguntas;
    // Records the question and gives the answer of the row, so no real message box waits for a
    // click.
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        perguntas << r.text;
        return QMessageBox::StandardButton(resposta);
    });

    TF_DetailGrid5 form;
    form.MainTable = &t.q;
    QVERIFY(t.q.locate({QStringLiteral("id")}, {1}));
    // The row is in editing in each case; without altera no field is touched, and that alone must
    // not lead to a question.
    t.q.edit();
    if (altera)
        t.q.fieldByName(QStringLiteral("nome")).setValue(QStringLiteral("mudado"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // QWidget::close returns whether the window accepted the closing, which is false when the
    // operator cancels.
    const bool fechou = form.close();

    // Comparing whole lists checks the number of questions as well as the text: asked once, or not
    // at all.
    QCOMPARE(perguntas, pergunta ? QStringList{TF_DetailGrid5::IDS_1()} : QStringList());
    QCOMPARE(fechou, fecha);
    QCOMPARE(form.isVisible(), !fecha);
    QCOMPARE(erros.textos, QStringList());
    // Read from the table: Yes has stored "mudado", while No and Cancel have left "um".
    QCOMPARE(nomeNoBanco(1), nomeFinal);
    QVERIFY(!suiteDb.database().inTransaction());
    if (!fecha) {
        // Still editing, nothing lost.
        QCOMPARE(t.q.state(), db::Query::State::Edit);
        QCOMPARE(t.q.fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("mudado"));
    } else {
        // Once closed, nothing may be left in the cache, and the query must show the same name as
        // the table.
        QVERIFY(!t.q.updatesPending());
        QCOMPARE(t.q.fieldByName(QStringLiteral("nome")).asString(), nomeFinal);
    }
}

// The commit hook runs after the change was applied and before it is final, so an exception there
// has to undo the database work and still keep what the operator typed.
void TestFormFrames::gravaFailureRollsBack()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    Tabela t;
    TF_DetailGrid5 form;
    form.MainTable = &t.q;
    QVERIFY(t.q.locate({QStringLiteral("id")}, {2}));
    t.q.edit();
    t.q.fieldByName(QStringLiteral("nome")).setValue(QStringLiteral("dois!"));
    // Stands for a hook that has not run; the frame passes 0 when saving and, as excluiRegistro
    // checks, 1 when deleting.
    int commits = -1;
    form.OnCommit = [&](int kind) {
        commits = kind;
        throw std::runtime_error("falha no OnCommit");
    };

    // Grava must pass the exception on to its caller, not swallow it after rolling back.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.Grava());

    QCOMPARE(commits, 0);
    QVERIFY(!suiteDb.database().inTransaction());
    QCOMPARE(nomeNoBanco(2), QStringLiteral("dois"));  // the applied update was rolled back
    QCOMPARE(t.q.state(), db::Query::State::Edit);      // back to editing
    // The cached row keeps the typed text, although the table is back to the old one. That is why
    // the second attempt can save without entering it again.
    QCOMPARE(t.q.fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("dois!"));

    // Fixed, the same row saves.
    form.OnCommit = [&](int kind) { commits = kind + 10; };
    form.Grava();
    // 0 + 10: the offset tells this run of the hook from the first, which left 0.
    QCOMPARE(commits, 10);
    QCOMPARE(nomeNoBanco(2), QStringLiteral("dois!"));
    QVERIFY(!t.q.updatesPending());
    QVERIFY(!suiteDb.database().inTransaction());
}

// With ask false the given answer decides, with ask true the operator's. In each row but the
// second the two are Yes against No, so a frame that used the wrong one would fail.
void TestFormFrames::excluiRegistro_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("operador");
    QTest::addColumn<bool>("exclui");
    struct Caso {
        const char *nome;
        bool ask;
        QMessageBox::StandardButton answer, operador;
        bool exclui;
    };
    const Caso casos[] = {
        {"no question, answer No: nothing", false, QMessageBox::No, QMessageBox::Yes, false},
        {"no question, answer Cancel: nothing", false, QMessageBox::Cancel, QMessageBox::Yes, false},
        {"no question, answer Yes: deletes", false, QMessageBox::Yes, QMessageBox::No, true},
        {"operator says No", true, QMessageBox::Yes, QMessageBox::No, false},
        {"operator says Yes", true, QMessageBox::No, QMessageBox::Yes, true},
    };
    for (db::Engine e : testing_support::engines())
        for (const Caso &c : casos)
            QTest::newRow(qPrintable(testing_support::engineName(e) + u' ' + QLatin1String(c.nome)))
                << int(e) << c.ask << int(c.answer) << int(c.operador) << c.exclui;
}

void TestFormFrames::excluiRegistro()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, ask);
    QFETCH(int, answer);
    QFETCH(int, operador);
    QFETCH(bool, exclui);

    TestSuiteDb suiteDb(dbEngine);
    Tabela t;
    QStringList perguntas;
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        perguntas << r.text;
        return QMessageBox::StandardButton(operador);
    });
    TF_DetailGrid5 form;
    std::vector<int> commits;
    form.OnCommit = [&](int kind) { commits.push_back(kind); };
    // Deletion works on the current row, so the cursor is put on id 3 first; its name is checked
    // by key afterwards.
    QVERIFY(t.q.locate({QStringLiteral("id")}, {3}));

    // The form has no MainTable yet: the query comes in as the argument.
    form.ExcluiRegistro(&t.q, ask, QMessageBox::StandardButton(answer));

    QCOMPARE(perguntas, ask ? QStringList{TF_DetailGrid5::IDS_0()} : QStringList());
    QCOMPARE(linhasNoBanco(), exclui ? 2 : 3);
    QCOMPARE(nomeNoBanco(3), exclui ? QStringLiteral("<none>") : QStringLiteral("três"));
    QCOMPARE(t.q.recordCount(), exclui ? 2 : 3);
    // A deletion runs the commit hook once with kind 1; a refused one must not reach it.
    QCOMPARE(commits, exclui ? std::vector<int>{1} : std::vector<int>{});
    QVERIFY(!t.q.updatesPending());
    QVERIFY(!suiteDb.database().inTransaction());
    // Deleting has made the given query the form's main dataset, although the test did not set it.
    if (exclui)
        QCOMPARE(form.MainTable, &t.q);
}

void TestFormFrames::cliqueTituloReplacesOrdering()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    Tabela t;
    TF_DetailGrid5 form;
    auto *grid = new QTableView(form.clientArea());
    shell::DatasetModel model(&t.q);
    model.bindView(grid);
    // Taken before the first click, as the base to which the ordering lines are expected to be
    // added.
    const QStringList original = t.q.sql();

    form.CliqueTitulo(grid, 1);  // nome
    // The name is taken as the engine reported it, because it is quoted in the ORDER BY and quoted
    // names can be sensitive to case.
    const QString nome = t.q.fieldDefs()[1].name;
    QCOMPARE(t.q.sql(), (original + QStringList{QStringLiteral("/* Clausula WHERE */"),
                                                QStringLiteral("/* Clausula ORDER BY */"),
                                                QStringLiteral("ORDER BY \"%1\"").arg(nome)}));
    QVERIFY(t.q.isActive());
    // The query was opened again in the new order: dois, três, um. The model is checked too, since
    // the view shows the rows through it.
    QCOMPARE(valoresColuna(t.q, QStringLiteral("nome")), (QStringList{"dois", "três", "um"}));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("dois"));

    // From here the click comes through the header's signal, so the connection is tested along
    // with the ordering.
    form.connectTitleClicks(grid);
    emit grid->horizontalHeader()->sectionClicked(0);  // id: the previous ordering is replaced, not added to
    const QString id = t.q.fieldDefs()[0].name;
    QCOMPARE(t.q.sql(), (original + QStringList{QStringLiteral("/* Clausula WHERE */"),
                                                QStringLiteral("/* Clausula ORDER BY */"),
                                                QStringLiteral("ORDER BY \"%1\"").arg(id)}));
    QCOMPARE(valoresColuna(t.q, QStringLiteral("id")), (QStringList{"1", "2", "3"}));
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("três"));
    // An override cursor set during the reopening must have been taken back.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// Permissions come from rows keyed by user and screen, where '*' stands for the general case. The
// flags forbid: 1 takes the right away.
void TestFormFrames::permissions()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    const db::Dialect &d = suiteDb.database().dialect();
    QCOMPARE(shell::permissoesSql(d),
             QStringLiteral("SELECT COALESCE(%1,0) NO_INSERT, COALESCE(%2,0) NO_UPDATE, COALESCE(%3,0) NO_DELETE from DUAL")
                 .arg(d.routine("velko.pkg_velko.get_NO_INSERT"), d.routine("velko.pkg_velko.get_NO_UPDATE"),
                      d.routine("velko.pkg_velko.get_NO_DELETE")));
    // The general check above builds its expectation with the same dialect, so here the text is
    // spelled out in full for one engine.
    if (dbEngine == db::Engine::SQLite)
        QCOMPARE(shell::permissoesSql(d),
                 QStringLiteral("SELECT COALESCE(velko_pkg_velko_get_no_insert(),0) NO_INSERT, "
                                "COALESCE(velko_pkg_velko_get_no_update(),0) NO_UPDATE, "
                                "COALESCE(velko_pkg_velko_get_no_delete(),0) NO_DELETE from DUAL"));

    TF_DetailGrid5 form;
    // There is no row yet, so the flags come out as 0 and nothing is forbidden.
    form.LePermissoes();
    QVERIFY(!form.NO_Insert);
    QVERIFY(!form.NO_Update);
    QVERIFY(!form.NO_Delete);

    execSql(QStringLiteral("INSERT INTO velko_rh.permissao_tela (usuario, tela, no_insert, no_update, no_delete) "
                        "VALUES ('*', '*', 0, 1, 1)"));
    form.LePermissoes();
    QVERIFY(!form.NO_Insert);
    QVERIFY(form.NO_Update);
    QVERIFY(form.NO_Delete);

    // The form is the session's current screen: its own row wins over the general one.
    execSql(QStringLiteral("INSERT INTO velko_rh.permissao_tela (usuario, tela, no_insert, no_update, no_delete) "
                        "VALUES ('*', 'TF_DetailGrid5', 1, 0, 0)"));
    // A row for another screen that forbids everything; if it were picked by mistake, the two
    // checks for false below would fail.
    execSql(QStringLiteral("INSERT INTO velko_rh.permissao_tela (usuario, tela, no_insert, no_update, no_delete) "
                        "VALUES ('*', 'TF_OutraTela', 1, 1, 1)"));
    form.LePermissoes();
    // The flags now are exactly those of the screen's own row: update and delete go back to
    // allowed, so the general row is replaced and not combined.
    QVERIFY(form.NO_Insert);
    QVERIFY(!form.NO_Update);
    QVERIFY(!form.NO_Delete);

    // A screen in a namespace reads the row of its class's own name.
    execSql(QStringLiteral("INSERT INTO velko_rh.permissao_tela (usuario, tela, no_insert, no_update, no_delete) "
                        "VALUES ('*', 'TF_TelaNomeada', 0, 1, 0)"));
    telas::TF_TelaNomeada nomeada;
    // Qt's class name carries the namespace while the row does not, so LePermissoes has to look
    // for the last part alone.
    QCOMPARE(QString::fromLatin1(nomeada.metaObject()->className()), QStringLiteral("telas::TF_TelaNomeada"));
    nomeada.LePermissoes();
    QVERIFY(!nomeada.NO_Insert);
    QVERIFY(nomeada.NO_Update);
    QVERIFY(!nomeada.NO_Delete);
}

// Alters a record without the right to update, then inserts one on the same form, to see that the
// read-only state is put on and fully taken off.
void TestFormFrames::readOnlyMode()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    Tabela t;
    execSql(QStringLiteral("INSERT INTO velko_rh.permissao_tela (usuario, tela, no_insert, no_update, no_delete) "
                        "VALUES ('*', '*', 0, 1, 0)"));
    TF_DetailGrid5 form;
    auto *grid = new QTableView(form.clientArea());
    shell::DatasetModel model(&t.q);
    model.bindView(grid);
    // Differs from the grid's default and from NoEditTriggers, so the check after the second
    // dialog shows that this very value was restored.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked);
    QStringList perguntas;
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        perguntas << r.text;
        return QMessageBox::No;
    });

    // Updating is forbidden: the dialog comes up read-only.
    struct Estado {
        bool novo, grava, sair, novo1, grava1, sair1;
        QAbstractItemView::EditTriggers triggers;
    };
    // Takes the state of buttons, actions and grid in one go. It has to be called while the dialog
    // is up, because that is the state the operator meets.
    auto estado = [&] {
        return Estado{form.B_Novo->isEnabled(), form.B_Grava->isEnabled(), form.B_Sair->isEnabled(),
                      form.Novo1->isEnabled(),  form.Grava1->isEnabled(),  form.Sair1->isEnabled(),
                      grid->editTriggers()};
    };
    Estado durante{};
    // Reads the state and leaves through B_Sair, which must stay enabled in read-only mode or the
    // dialog could not be left.
    ModalWatch watch1([&](QWidget *) {
        durante = estado();
        form.B_Sair->click();
    });
    QVERIFY(t.q.locate({QStringLiteral("id")}, {1}));
    form.AlteraRegistro(&t.q);
    QVERIFY(form.NO_Update);
    QVERIFY(!durante.novo);
    QVERIFY(!durante.grava);
    QVERIFY(durante.sair);
    QVERIFY(!durante.novo1);
    QVERIFY(!durante.grava1);
    QVERIFY(durante.sair1);
    QCOMPARE(durante.triggers, QAbstractItemView::NoEditTriggers);
    // The saved states outlive the dialog: they are kept until a later operation undoes the
    // read-only mode, and SaveObjectsNow is already off again.
    QVERIFY(form.SavedObjectsCount() > 0);
    QVERIFY(!form.SaveObjectsNow);
    QCOMPARE(perguntas, QStringList());  // no saving question in read-only mode
    // The edit begun for the dialog has been given up, so the query is free for the next
    // operation.
    QCOMPARE(t.q.state(), db::Query::State::Browse);

    // The next new record undoes it.
    Estado depois{};
    ModalWatch watch2([&](QWidget *) {
        depois = estado();
        form.B_Sair->click();
    });
    // Inserting is allowed, so the same form must come up writable although updating is still
    // forbidden.
    form.NovoRegistro(&t.q);
    QVERIFY(depois.novo);
    QVERIFY(depois.grava);
    QVERIFY(depois.novo1);
    QVERIFY(depois.grava1);
    QCOMPARE(depois.triggers, QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
    // Nothing is left to restore, so a later read-only dialog starts from the true state of the
    // controls.
    QCOMPARE(form.SavedObjectsCount(), 0);
    // Updating is still forbidden, so closing asks nothing; the unsaved new
    // row is cancelled once the dialog is gone.
    QCOMPARE(perguntas, QStringList());
    QCOMPARE(t.q.state(), db::Query::State::Browse);
    QCOMPARE(t.q.recordCount(), 3);
    // The cancelled row must not have reached the table either.
    QCOMPARE(linhasNoBanco(), 3);
}

void TestFormFrames::datasetModel()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    execSql(QStringLiteral("CREATE TABLE velko.t_model (id INTEGER, peso DOUBLE PRECISION, dia DATE, obs VARCHAR(20))"));
    execSql(QStringLiteral("INSERT INTO velko.t_model VALUES (1, 1234567.89, '2026-03-07', 'a')"));
    execSql(QStringLiteral("INSERT INTO velko.t_model VALUES (2, 0.25, '2026-03-08', NULL)"));
    db::Query q;
    // The quoted alias keeps its accent and capital, so it can serve directly as the column's
    // title.
    q.setSql(QStringLiteral("SELECT id AS \"Código\", peso, dia, obs FROM velko.t_model ORDER BY id"));
    shell::DatasetModel model(&q);
    // Set here so that separators and dates do not depend on the language of the machine that runs
    // the test.
    model.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The field is named in capitals although the query spells it peso: the lookup ignores case.
    model.setDisplayFormat(QStringLiteral("PESO"), QStringLiteral("##,###,##0.0"));
    QCOMPARE(model.rowCount(), 0);  // closed: no rows

    q.open();  // the model follows the query
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    // The format has one decimal: 1234567.89 is rounded to 1.234.567,9 and, in the next line, 0.25
    // to 0,3.
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("1.234.567,9"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("0,3"));
    // The edit role gives the stored value, so the rounding of the display does not get into an
    // edit.
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).toDouble(), 1234567.89);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("07/03/2026"));
    // A NULL is shown as an empty text.
    QCOMPARE(model.index(1, 3).data().toString(), QString());
    // Numbers stand to the right, texts to the left.
    QVERIFY(Qt::Alignment(model.index(0, 1).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    QVERIFY(Qt::Alignment(model.index(0, 3).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignLeft);

    // Listed columns, titles of their own.
    model.setColumns({{QStringLiteral("OBS"), QStringLiteral("Observação"), {}},
                      {QStringLiteral("peso"), QString(), QStringLiteral("0.00")}});
    // The list replaces the four columns of the query, and from here the column numbers count
    // within the list.
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Observação"));
    // Column 1 is now peso, and the format given with it wins over the one set earlier: 0.25 shows
    // as 0,25 and no longer as 0,3.
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("0,25"));
    QCOMPARE(model.fieldName(1).toUpper(), QStringLiteral("PESO"));
    // Also finds the column whatever the capitals, and gives its place in the list, not in the
    // query.
    QCOMPARE(model.columnOfField(QStringLiteral("Peso")), 1);

    // The view's current row is the query's.
    QTableView view;
    model.bindView(&view);
    view.setCurrentIndex(model.index(1, 0));
    // recNo counts from 0 here, so the second row is 1. Moving in the view must move the query,
    // because the record operations work on its current row.
    QCOMPARE(q.recNo(), 1);
    view.setCurrentIndex(model.index(0, 1));
    QCOMPARE(q.recNo(), 0);

    q.close();
    // Closing the query empties the model as well, so a view is not left with rows that are gone.
    QCOMPARE(model.rowCount(), 0);
}

// Provides a QApplication, without which the forms, their focus and the key events would not work.
QTEST_MAIN(TestFormFrames)
#include "test_form_frames.moc"
