/*
 * Drives the search dialogs, and the query builder beneath them, against real tables and compares
 * the rows found, the value returned and the SQL text. Open blocks until the dialog closes, so a
 * test first sets up a callback through conduz, which acts on the dialog while Open is running.
 * The callback copies what it sees into local variables, and the checks come after Open has
 * returned. Database tests take the engine from their data row and create their own tables. The
 * language and the message and exception handlers are global, so they have to be put back after
 * use.
 */
#include "ModalHelper.h"
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "dialogs/ConsultaPesquisa.h"
#include "dialogs/ModeloPesquisaReport.h"
#include "dialogs/TF_PesquisaGlobal.h"
#include "dialogs/TF_PesquisaGlobal2.h"
#include "dialogs/TF_PesquisaGlobal5.h"
#include "dialogs/TF_PesquisaGlobal5Report.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/Idioma.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using testing_support::TestSuiteDb;
using testing_support::execSql;
using namespace dialogs;

namespace {

// The rows every search looks at: a quote, an accent, an inactive row.
void criaTabela()
{
    // Needs the suite database to be open already. The expected ids in the tests rest on these six
    // rows: they go in by ascending id, and row 4, Delta, is the one with ativo 0.
    execSql(QStringLiteral("CREATE TABLE velko.t_pesquisa (id INTEGER PRIMARY KEY, nome VARCHAR(60), ativo INTEGER)"));
    // The doubled quote is SQL escaping, so row 3 is stored as Gama d'Água with a single quote.
    const char *linhas[] = {"(1, 'Alfa', 1)", "(2, 'Beta', 1)", "(3, 'Gama d''Água', 1)", "(4, 'Delta', 0)",
                            "(5, 'Alfabeto', 1)", "(6, 'três', 1)"};
    // The literals hold accented letters as UTF-8 bytes, so they are decoded explicitly before
    // they join the statement.
    for (const char *l : linhas)
        execSql(QStringLiteral("INSERT INTO velko.t_pesquisa (id, nome, ativo) VALUES ") + QString::fromUtf8(l));
}

// Counts the rows through a fresh query, so a test can tell that a search or a tick left the table
// as it was.
int linhasNaTabela()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM velko.t_pesquisa"));
    q.open();
    return int(q.fieldByName(QStringLiteral("n")).asInteger());
}

// The column order matters to the callers: they pass positions counted from 1, so 1 returns the ID
// and 2 returns the NOME.
const QString kSql = QStringLiteral("SELECT ID, NOME, ATIVO FROM velko.t_pesquisa");

// Runs fn once the dialog is up and has done what it does when it appears;
// a dialog fn leaves open is cancelled, so a failing check cannot hang the test.
std::unique_ptr<ModalWatch> conduz(QDialog &dlg, std::function<void()> fn)
{
    // The dialog is captured by reference and fn by value. Callers keep the returned watch in a
    // local variable until Open is back, since dropping the pointer would destroy the watch at
    // once. It is declared after the dialog and so destroyed before it.
    return std::make_unique<ModalWatch>([&dlg, fn](QWidget *) {
        // Waiting runs the event loop, so the work the dialog does on appearing is finished first.
        // That work may already close the dialog, and then fn is skipped.
        QTest::qWait(20);
        if (dlg.isVisible())
            fn();
        // fn may have closed the dialog through OK or a search that confirms by itself, so it is
        // rejected just when it is still up.
        if (dlg.isVisible())
            dlg.reject();
    });
}

// Matches the item data, not the label on screen, and ignores case. When no entry matches, the
// current choice stays.
void escolheColuna(QComboBox *c, const QString &nome)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemData(i).toString().compare(nome, Qt::CaseInsensitive) == 0)
            c->setCurrentIndex(i);
}

// Operators are looked up by their data key, such as Contendo, which stays the same in every
// language tested here. An unknown key gives -1, which clears the selection.
void escolheOperador(QComboBox *c, const QString &op)
{
    c->setCurrentIndex(c->findData(op));
}

// Reads the column by row number instead of stepping with first and next. Call it while the query
// is open, which means from inside the callback.
QStringList coluna(db::Query &q, const QString &campo)
{
    QStringList v;
    const int f = q.fieldIndex(campo);
    for (int r = 0; r < q.recordCount(); ++r)
        v << q.value(r, f).toString();
    return v;
}

// Counts lines that begin with the given word, case-sensitively and ignoring leading blanks. A
// clause in the middle of a line is not counted.
int contaLinhasCom(const QStringList &linhas, const QString &inicio)
{
    int n = 0;
    for (const QString &l : linhas)
        n += l.trimmed().startsWith(inicio) ? 1 : 0;
    return n;
}

// Types the text and searches with Enter, as the operator does.
void busca(TF_PesquisaBase &d, const QString &texto)
{
    // setText replaces the earlier search text, so repeated calls do not add up.
    d.Word_Search->setFocus();
    d.Word_Search->setText(texto);
    QTest::keyClick(d.Word_Search, Qt::Key_Return);
}

// Finds a column by its heading, ignoring case, and returns -1 when no heading matches.
int colunaDoCampo(TF_PesquisaBase &d, const QString &campo)
{
    for (int c = 0; c < d.cxGrid1->model()->columnCount(); ++c)
        if (d.cxGrid1->model()->headerData(c, Qt::Horizontal).toString().compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void clicaTitulo(TF_PesquisaBase &d, const QString &campo)
{
    // Emits the header's own signal with the column number, so the result does not depend on where
    // the title is drawn or whether it is scrolled into view.
    emit d.cxGrid1->horizontalHeader()->sectionClicked(colunaDoCampo(d, campo));
}

} // namespace

// Tests that need a database read the engine from their data table, so the same steps and the same
// expected rows apply to whichever engine the row names.
class TestSearchDialogs : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void predicado_data();
    void predicado();
    void idioma();
    void ordenacaoDoTexto_data();
    void ordenacaoDoTexto();

    void operadorPreselecionado_data() { testing_support::engineTable(); }
    void operadorPreselecionado();
    void pesquisaTrocaCondicaoEOrdemFica_data() { testing_support::engineTable(); }
    void pesquisaTrocaCondicaoEOrdemFica();
    void textoDoOperadorNaoMudaComando_data();
    void textoDoOperadorNaoMudaComando();
    void textoComoDigitado_data();
    void textoComoDigitado();
    void umaLinhaConfirma_data() { testing_support::engineTable(); }
    void umaLinhaConfirma();
    void relatorioMultiplaSelecao_data() { testing_support::engineTable(); }
    void relatorioMultiplaSelecao();
    void relatorioUmaLinhaERecusa_data() { testing_support::engineTable(); }
    void relatorioUmaLinhaERecusa();
    void teclas_data();
    void teclas();
    void primeiroDialogo_data() { testing_support::engineTable(); }
    void primeiroDialogo();
    void primeiroDialogoMaiusculasDoServidor_data() { testing_support::engineTable(); }
    void primeiroDialogoMaiusculasDoServidor();
};

void TestSearchDialogs::cleanup()
{
    // Qt Test calls this after each test and each data row, also after a failure. The handlers
    // capture local variables of the test by reference, so they must be gone before another test
    // can trigger them.
    shell::setMessageHandler({});
    shell::setExceptionHandler({});
}

void TestSearchDialogs::predicado_data()
{
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("ligado");

    // The blanks around the value are trimmed before the wildcards are added: " ab " is bound as
    // %ab%.
    QTest::newRow("contendo") << "Contendo" << " ab " << "LIKE :VALOR_PESQUISA ESCAPE '\\'" << "%ab%";
    QTest::newRow("iniciado") << "Iniciado" << "ab" << "LIKE :VALOR_PESQUISA ESCAPE '\\'" << "ab%";
    QTest::newRow("finalizado") << "Finalizado" << "ab" << "LIKE :VALOR_PESQUISA ESCAPE '\\'" << "%ab";
    // The operator's % and _ stay wildcards; a backslash is escaped by the one escape character declared.
    QTest::newRow("own wildcards stay") << "Iniciado" << "a_b%" << "LIKE :VALOR_PESQUISA ESCAPE '\\'" << "a_b%%";
    // The single backslash typed is doubled and then gets % in front. Left single, it would be an
    // escape character with nothing after it to escape.
    QTest::newRow("backslash at the end") << "Finalizado" << "c:\\" << "LIKE :VALOR_PESQUISA ESCAPE '\\'" << "%c:\\\\";
    // The value is bound, not written into the statement, so the quote must not be doubled.
    QTest::newRow("quote stays in the value") << "=" << "d'x" << "= :VALOR_PESQUISA" << "d'x";
    QTest::newRow("compared whole, nothing escaped") << "=" << "a_b%\\" << "= :VALOR_PESQUISA" << "a_b%\\";
    QTest::newRow("greater or equal") << ">=" << "5" << ">= :VALOR_PESQUISA" << "5";
    QTest::newRow("different") << "<>" << "5" << "<> :VALOR_PESQUISA" << "5";
}

void TestSearchDialogs::predicado()
{
    QFETCH(QString, operador);
    QFETCH(QString, valor);
    QFETCH(QString, texto);
    QFETCH(QString, ligado);
    const pesquisa::Condicao c = TF_PesquisaColunas::Predicado(operador, valor);
    QCOMPARE(c.texto, texto);
    QCOMPARE(c.valor, ligado);
    // The operator becomes part of the SQL text, so one outside the known set has to be refused
    // with an exception.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pesquisa::Predicado(QStringLiteral("OR 1=1 --"), valor));
}

void TestSearchDialogs::idioma()
{
    TF_PesquisaGlobal5Report d;
    // The dialog exists before the language changes, so this also checks that widgets already
    // built are retitled. Everything is read first and the language set back to 1 before the first
    // comparison, because a failing QCOMPARE returns at once and would leave the other language on
    // for later tests.
    shell::setLanguage(3);
    const QString cancela = d.B_Cancela->text();
    const QString primeiro = d.ComboBox2->itemText(0);
    const QString chave = d.ComboBox2->itemData(0).toString();
    const QString todos = d.btnSelecionarTodos->text();
    const QString mensagem = TF_PesquisaGlobal5Report::mensagemSituacao();
    shell::setLanguage(1);
    QCOMPARE(cancela, QStringLiteral("&Cancel"));
    QCOMPARE(primeiro, QStringLiteral("Starting"));
    QCOMPARE(chave, QStringLiteral("Iniciado"));  // the comparison itself does not change
    QCOMPARE(todos, QStringLiteral("Select All"));
    QCOMPARE(mensagem, QStringLiteral("Choose one of the states, \"Active\" or \"Inactive\" !"));
    // Going back to language 1 must retitle the same open dialog a second time.
    QCOMPARE(d.B_Cancela->text(), QStringLiteral("&Cancela"));
    QCOMPARE(d.ComboBox2->itemText(0), QStringLiteral("Iniciado"));
}

void TestSearchDialogs::ordenacaoDoTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");

    // The comment at the end of the result records the direction. The next click on the same title
    // reads its state from the text, as the following rows show.
    QTest::newRow("no condition") << "select a from t\n" << "select a from t order by \"A\" ASC /* ORDER ASC */";
    QTest::newRow("condition kept") << "select a from t WHERE a like :w\n"
                                    << "select a from t where a like :w order by \"A\" ASC /* ORDER ASC */";
    QTest::newRow("second click descends")
        << "select a from t where a like :w order by \"A\" ASC /* ORDER ASC */"
        << "select a from t where a like :w order by \"A\" DESC /* ORDER DESC */";
    QTest::newRow("third click ascends again")
        << "select a from t where a like :w order by \"A\" DESC /* ORDER DESC */"
        << "select a from t where a like :w order by \"A\" ASC /* ORDER ASC */";
    // A different column replaces the old clause and starts ascending. The DESC that belonged to B
    // is not carried over to A.
    QTest::newRow("another column ascends")
        << "select a from t order by \"B\" DESC /* ORDER DESC */" << "select a from t order by \"A\" ASC /* ORDER ASC */";
    // Here the clause names the column without a direction or a marker, and the click takes the
    // whole clause away.
    QTest::newRow("already ordered by the bare column") << "select a from t ORDER BY \"A\"" << "select a from t";
}

void TestSearchDialogs::ordenacaoDoTexto()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    // The same quoted column is passed for every row, so the rows differ only in the text they
    // start from.
    QCOMPARE(pesquisa::textoOrdenadoPorColuna(texto, QStringLiteral("\"A\"")), esperado);
}

void TestSearchDialogs::operadorPreselecionado()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    QString op2, op5, opReport, coluna5;
    int linhas2 = -1;
    // The starting values are the opposite of what is expected, so a callback that did not run
    // makes the checks below fail.
    bool botaoVazio = true, botaoComTexto = false, rowidOculto = false;
    {
        TF_PesquisaGlobal2 d;
        auto w = conduz(d, [&] {
            op2 = d.ComboBox2->currentData().toString();
            linhas2 = d.Query.recordCount();
        });
        // The callback does not confirm, so conduz cancels the dialog and Open returns a null
        // value.
        QVERIFY(d.Open(kSql, 1, 2, 1, pgWordSearch).isNull());
    }
    {
        // The third dialog drops ROWID from the search columns (the preselection counts it) and hides it.
        TF_PesquisaGlobal5 d;
        auto w = conduz(d, [&] {
            op5 = d.ComboBox2->currentData().toString();
            coluna5 = d.ComboBox1->currentData().toString();
            botaoVazio = d.B_Pesquisa->isEnabled();
            // Setting the text is enough to enable the button. No search is run here.
            d.Word_Search->setText(QStringLiteral("x"));
            botaoComTexto = d.B_Pesquisa->isEnabled();
            rowidOculto = d.cxGrid1->isColumnHidden(0) && d.ComboBox1->findText(QStringLiteral("ROWID")) < 0;
        });
        // The position 3 counts ROWID: of ROWID, NOME and ATIVO it picks ATIVO. Counted in the
        // shortened list of search columns, 3 would be past the end.
        QVERIFY(d.Open(QStringLiteral("SELECT ID AS ROWID, NOME, ATIVO FROM velko.t_pesquisa"), 1, 3, 1, pgWordSearch,
                       QString())
                    .isNull());
    }
    {
        // This dialog takes its input from parametrosPesquisa instead of arguments, and a cancel
        // gives an empty optional instead of a null QVariant.
        TF_PesquisaGlobal5Report d;
        d.parametrosPesquisa.Sql = kSql;
        auto w = conduz(d, [&] { opReport = d.ComboBox2->currentData().toString(); });
        QVERIFY(!d.Open().has_value());
    }
    // Both calls pass 1 just before pgWordSearch, yet TF_PesquisaGlobal2 preselects Contendo and
    // TF_PesquisaGlobal5 preselects Iniciado.
    QCOMPARE(op2, QStringLiteral("Contendo"));
    QCOMPARE(linhas2, 6);  // every row before any search
    QCOMPARE(op5, QStringLiteral("Iniciado"));
    // Compared in upper case, so the test does not depend on how the engine spells the column
    // name.
    QCOMPARE(coluna5.toUpper(), QStringLiteral("ATIVO"));
    QVERIFY(!botaoVazio);
    QVERIFY(botaoComTexto);
    QVERIFY(rowidOculto);
    QCOMPARE(opReport, QStringLiteral("Contendo"));  // the default after a reset
}

// Runs several searches and title clicks on one open dialog, to show that a new search replaces
// the old condition while the chosen order stays.
void TestSearchDialogs::pesquisaTrocaCondicaoEOrdemFica()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    TF_PesquisaGlobal2 d;
    QStringList primeira, segunda, ordenada, depoisDaOrdem, acentos, identico;
    QStringList textoFinal;
    auto w = conduz(d, [&] {
        escolheColuna(d.ComboBox1, QStringLiteral("NOME"));
        escolheOperador(d.ComboBox2, QStringLiteral("Contendo"));
        // By default case is ignored: "alf" finds Alfa and Alfabeto, ids 1 and 5.
        busca(d, QStringLiteral("alf"));
        primeira = coluna(d.Query, QStringLiteral("ID"));
        // With "alf" replaced, "a" finds ids 1 to 5. Row 6, três, has no a.
        busca(d, QStringLiteral("a"));  // replaces "alf"
        segunda = coluna(d.Query, QStringLiteral("ID"));
        clicaTitulo(d, QStringLiteral("NOME"));
        clicaTitulo(d, QStringLiteral("ID"));  // a second title replaces the first; the order stays ascending
        // NOME was clicked before, but ID came between, so this click must start ascending again
        // instead of turning to descending.
        clicaTitulo(d, QStringLiteral("NOME"));
        ordenada = coluna(d.Query, QStringLiteral("NOME"));
        busca(d, QStringLiteral("ALFA"));  // the order stays
        depoisDaOrdem = coluna(d.Query, QStringLiteral("NOME"));
        busca(d, QStringLiteral("TRÊS"));  // upper case beyond ASCII
        acentos = coluna(d.Query, QStringLiteral("ID"));
        // From here on case matters, for the "alfa" search as well as for "Beta" below.
        d.rbIdentico->setChecked(true);
        busca(d, QStringLiteral("alfa"));
        identico = coluna(d.Query, QStringLiteral("ID"));
        // Taken after four searches and three title clicks, so any condition or order clause that
        // piled up would show in this text.
        textoFinal = d.Query.sql();
        // One row is left, but this dialog stays open, so the row is selected and confirmed with
        // OK.
        busca(d, QStringLiteral("Beta"));
        d.cxGrid1->selectRow(0);
        d.B_OK->click();
    });
    // The 2 after the statement makes NOME the value returned, hence Beta and not its id.
    const QVariant escolhido = d.Open(kSql, 2, 2, 1, pgWordSearch);

    QCOMPARE(primeira, (QStringList{"1", "5"}));
    QCOMPARE(segunda, (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(ordenada, (QStringList{"Alfa", "Alfabeto", "Beta", "Delta", "Gama d'Água"}));
    QCOMPARE(depoisDaOrdem, (QStringList{"Alfa", "Alfabeto"}));
    QCOMPARE(acentos, QStringList{"6"});
    QCOMPARE(identico, QStringList{});  // case tells apart: "Alfa" is not "alfa"
    // Exactly one line may begin with WHERE and one with ORDER BY, which shows that clauses are
    // replaced and not stacked.
    QCOMPARE(contaLinhasCom(textoFinal, QStringLiteral("WHERE")), 1);
    QCOMPARE(contaLinhasCom(textoFinal, QStringLiteral("ORDER BY")), 1);
    QCOMPARE(escolhido.toString(), QStringLiteral("Beta"));
    // The query is closed once Open returns, which is why the rows are copied inside the callback.
    QVERIFY(!d.Query.isActive());
}

void TestSearchDialogs::textoDoOperadorNaoMudaComando_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("ids");

    // Repeats the whole set for each engine and puts the engine name first, so that row names stay
    // distinct and a failure shows where it happened.
    for (db::Engine e : testing_support::engines()) {
        const int en = int(e);
        const QByteArray n = testing_support::engineName(e).toUtf8();
        // Matches Gama d'Água, so the quote is taken as data and á is folded together with Á.
        QTest::newRow(n + ": a quote finds its row") << en << "Contendo" << "d'á" << QStringList{"3"};
        QTest::newRow(n + ": a quote compared whole") << en << "=" << "gama d'água" << QStringList{"3"};
        // Written into a quoted literal, this text would add a condition that is true for every
        // row. Bound as a value it finds none.
        QTest::newRow(n + ": breaking out of the literal") << en << "Contendo" << "x' OR '1'='1" << QStringList{};
        QTest::newRow(n + ": a second statement") << en << "="
                                                  << "'; DELETE FROM velko.t_pesquisa; --" << QStringList{};
        QTest::newRow(n + ": a closing comment") << en << "Iniciado" << "*/ OR 1=1 --" << QStringList{};
        // The underscore stands for any one character, so _E matches names whose second letter is
        // e: Beta and Delta.
        QTest::newRow(n + ": own wildcard") << en << "Iniciado" << "_E" << QStringList{"2", "4"};
    }
}

void TestSearchDialogs::textoDoOperadorNaoMudaComando()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, operador);
    QFETCH(QString, texto);
    QFETCH(QStringList, ids);
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    TF_PesquisaGlobal5 d;
    QStringList achados;
    QStringList comando;
    QStringList erros;
    // Errors raised during the search reach this handler instead of the test, so they are
    // collected here and must turn out empty.
    shell::setExceptionHandler([&](const std::exception &e) { erros << QString::fromUtf8(e.what()); });
    auto w = conduz(d, [&] {
        escolheColuna(d.ComboBox1, QStringLiteral("NOME"));
        escolheOperador(d.ComboBox2, operador);
        busca(d, texto);
        // A search with one hit confirms and closes the dialog by itself, so rows and text are
        // read just while it is still open.
        if (d.isVisible()) {
            achados = coluna(d.Query, QStringLiteral("ID"));
            comando = d.Query.sql();
        }
    });
    const QVariant r = d.Open(kSql, 1, 2, 1, pgWordSearch, QStringLiteral("ID"));

    QCOMPARE(erros, QStringList{});
    // Rows with one expected id check the value returned, which is the ID. The others end in a
    // cancel, so the result is null and the rows copied by the callback are compared.
    if (ids.size() == 1) {
        QCOMPARE(r.toString(), ids.first());  // one row confirms
    } else {
        QVERIFY(r.isNull());
        QCOMPARE(achados, ids);
        // The typed text must not appear in the statement, which shows that it went in as a bound
        // value.
        QVERIFY(!comando.join(u'\n').contains(texto));
    }
    // All six rows are still there, which matters most for the input that holds a DELETE.
    QCOMPARE(linhasNaTabela(), 6);
}

void TestSearchDialogs::textoComoDigitado_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("ids");

    // The case rules are stored as int to fit the table column and are cast back when the test
    // calls pesquisa.
    const int mai = int(pesquisa::Caixa::Maiusculas);
    const int min = int(pesquisa::Caixa::Minusculas);
    const int ide = int(pesquisa::Caixa::Identico);
    const QString nome = QStringLiteral("NOME");
    for (db::Engine e : testing_support::engines()) {
        const int en = int(e);
        const QByteArray n = testing_support::engineName(e).toUtf8();
        // The backslash is escaped before % is added, so C:\temp matches and C:temp, id 2, does
        // not.
        QTest::newRow(n + ": backslash at the end") << en << nome << ide << "Iniciado" << "C:\\" << QStringList{"1"};
        QTest::newRow(n + ": backslash ending the pattern") << en << nome << ide << "Finalizado" << "a\\" << QStringList{"12"};
        QTest::newRow(n + ": backslash in upper case") << en << nome << mai << "Contendo" << "c:\\t" << QStringList{"1"};
        // The backslash is literal and the % is a wildcard, so this finds every name that holds a
        // backslash anywhere: ids 1, 11 and 12.
        QTest::newRow(n + ": backslash then the operator's wildcard") << en << nome << ide << "Contendo" << "\\%"
                                                                      << QStringList{"1", "11", "12"};
        // Since the typed % matches any text, 100 puro is found as well as 100% puro.
        QTest::newRow(n + ": percent is the operator's wildcard") << en << nome << ide << "Iniciado" << "100%"
                                                                  << QStringList{"3", "4"};
        QTest::newRow(n + ": underscore is the operator's wildcard") << en << nome << mai << "Contendo" << "a_b"
                                                                     << QStringList{"5", "6"};
        // Column and text must be folded by the same rule. If one side turned ß into SS and the
        // other did not, Straße would be missed.
        QTest::newRow(n + ": sharp s in upper case") << en << nome << mai << "Contendo" << "ß" << QStringList{"7"};
        QTest::newRow(n + ": word with sharp s in upper case") << en << nome << mai << "Iniciado" << "straße" << QStringList{"7"};
        QTest::newRow(n + ": sharp s compared whole in upper case") << en << nome << mai << "=" << "straße" << QStringList{"7"};
        QTest::newRow(n + ": sharp s in lower case") << en << nome << min << "Finalizado" << "TRAßE" << QStringList{"7"};
        QTest::newRow(n + ": double quotes in the text") << en << nome << ide << "Contendo" << "\"oi\"" << QStringList{"9"};
        QTest::newRow(n + ": single quote in upper case") << en << nome << mai << "Contendo" << "d'á" << QStringList{"10"};
        // This column repeats nome under an alias that contains double quotes, so it finds Rua, id
        // 8, when the name is quoted properly.
        QTest::newRow(n + ": column named with a double quote")
            << en << QStringLiteral("Nome \"apelido\"") << mai << "Contendo" << "rua" << QStringList{"8"};
    }
}

// What the operator types is searched as typed, on both engines: a backslash
// matches itself (a pattern may end in one), % and _ are the operator's own
// wildcards, the case rule folds column and text alike (ß included), and a
// column whose name holds a double quote is still that column.
void TestSearchDialogs::textoComoDigitado()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, coluna);
    QFETCH(int, caixa);
    QFETCH(QString, operador);
    QFETCH(QString, texto);
    QFETCH(QStringList, ids);
    TestSuiteDb suiteDb(dbEngine);
    execSql(QStringLiteral("CREATE TABLE velko.t_literal (id INTEGER PRIMARY KEY, nome VARCHAR(60))"));
    // The position in this list gives the id, starting at 1. The ids in the data table depend on
    // it, so add new names at the end.
    const QStringList nomes{QStringLiteral("C:\\temp"), QStringLiteral("C:temp"),   QStringLiteral("100% puro"),
                            QStringLiteral("100 puro"), QStringLiteral("a_b"),      QStringLiteral("axb"),
                            QStringLiteral("Straße"),   QStringLiteral("Rua"),      QStringLiteral("Diz \"oi\""),
                            QStringLiteral("d'Ávila"),  QStringLiteral("x\\%y"),     QStringLiteral("pasta\\")};
    for (int i = 0; i < nomes.size(); ++i) {
        db::Query ins;
        // The names are bound, so their quotes and backslashes reach the table unchanged on either
        // engine.
        ins.setSql(QStringLiteral("INSERT INTO velko.t_literal (id, nome) VALUES (:id, :nome)"));
        ins.paramByName(QStringLiteral("id")).setInteger(i + 1);
        ins.paramByName(QStringLiteral("nome")).setString(nomes.at(i));
        ins.execSql();
    }

    db::Query q;
    // No dialog is involved here: the builder works on q, and the rows are read from q after the
    // search.
    pesquisa::ConsultaPesquisa consulta(q);
    consulta.MontaSQLPesquisa(QStringLiteral("SELECT id AS ID, nome AS NOME, nome AS \"Nome \"\"apelido\"\"\" FROM velko.t_literal"),
                              pesquisa::ConsultaPesquisa::Moldura::Comum);
    // Turns an exception from the search into a failure of this data row that shows the error
    // text.
    try {
        consulta.pesquisa(coluna, pesquisa::Caixa(caixa), operador, texto);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QStringList achados;
    for (q.first(); !q.eof(); q.next())
        achados << q.fieldByName(QStringLiteral("ID")).asString();
    // The ids are sorted as text, so 11 comes before 2. Lists of expected ids must be written in
    // that order.
    achados.sort();
    QCOMPARE(achados, ids);
}

void TestSearchDialogs::umaLinhaConfirma()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    TF_PesquisaGlobal5 d;
    bool focoNaPesquisa = false;
    QStringList ordemAntes, ordemDepois;
    auto w = conduz(d, [&] {
        // Read before anything else touches the dialog, because busca sets the focus itself.
        focoNaPesquisa = d.Word_Search->hasFocus();
        escolheColuna(d.ComboBox1, QStringLiteral("NOME"));
        escolheOperador(d.ComboBox2, QStringLiteral("Contendo"));
        // Three hits keep the dialog open, so the order can be compared before and after the click
        // on the title.
        busca(d, QStringLiteral("e"));  // Beta, Delta, Alfabeto ("TRÊS" holds no E)
        ordemAntes = coluna(d.Query, QStringLiteral("NOME"));
        clicaTitulo(d, QStringLiteral("NOME"));
        ordemDepois = coluna(d.Query, QStringLiteral("NOME"));
        busca(d, QStringLiteral("beta"));  // Beta and Alfabeto: still two
        busca(d, QStringLiteral("bet"));
        escolheOperador(d.ComboBox2, QStringLiteral("Iniciado"));
        busca(d, QStringLiteral("bet"));  // only Beta: the dialog closes by itself
    });
    // The 2 after the statement selects NOME as the value handed back.
    const QVariant r = d.Open(kSql, 2, 2, 1, pgWordSearch, QStringLiteral("ID"));

    QVERIFY(focoNaPesquisa);
    QCOMPARE(ordemAntes, (QStringList{"Beta", "Delta", "Alfabeto"}));
    QCOMPARE(ordemDepois, (QStringList{"Alfabeto", "Beta", "Delta"}));
    QCOMPARE(r.toString(), QStringLiteral("Beta"));
}

void TestSearchDialogs::relatorioMultiplaSelecao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    TF_PesquisaGlobal5Report d;
    QStringList ativos, todos;
    QStringList colunasPesquisa;
    QString corInativo, corAtivo;
    bool painelAtivo = false, painelSelecao = false;
    auto w = conduz(d, [&] {
        // These run while Open is blocking, so they see the parameters that are set further down,
        // before that call.
        painelAtivo = d.pnlAtivo->isVisible();
        painelSelecao = d.pnlMultiplasSelecao->isVisible();
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            colunasPesquisa << d.ComboBox1->itemData(i).toString().toUpper();
        // Nothing has been clicked yet, so this is the starting filter: active rows, without
        // Delta, id 4.
        ativos = coluna(d.Query, QStringLiteral("ID"));
        d.ckbInativos->click();  // both: every row
        todos = coluna(d.Query, QStringLiteral("ID"));
        QAbstractItemModel *m = d.cxGrid1->model();
        // With both situations shown, model row 3 is id 4, the inactive one, and row 2 is id 3, an
        // active one. The colours depend on this row order.
        corInativo = m->data(m->index(3, 1), Qt::ForegroundRole).value<QBrush>().color().name();
        corAtivo = m->data(m->index(2, 1), Qt::ForegroundRole).value<QBrush>().color().name();
        // Ticking all rows and then inverting leaves none ticked, so the result below comes from
        // the three ticks alone and both buttons are exercised.
        d.btnSelecionarTodos->click();
        d.btnInverterSelecao->click();  // none ticked
        // Ticked out of order: the result keeps the row order.
        for (int linha : {4, 0, 2})
            m->setData(m->index(linha, ModeloPesquisaReport::ColunaSel), Qt::Checked, Qt::CheckStateRole);
        // Model rows 0, 2 and 4 are ids 1, 3 and 5, which gives Alfa, Gama d'Água and Alfabeto.
        d.B_OK->click();
    });
    // SEL is a constant column in the statement that gives the ticks a place in the grid, although
    // the table has no such column.
    d.parametrosPesquisa.Sql = QStringLiteral("SELECT 0 AS SEL, ID, NOME, ATIVO FROM velko.t_pesquisa");
    d.parametrosPesquisa.utilizaMultiplasSelecao = true;
    // With SEL at the front, 2 yields the names, as the expected result shows.
    d.parametrosPesquisa.ResultField = 2;
    d.parametrosPesquisa.DefaultField = 2;
    const std::optional<QStringList> r = d.Open();

    QVERIFY(painelAtivo);
    QVERIFY(painelSelecao);
    QCOMPARE(colunasPesquisa, (QStringList{"ID", "NOME"}));  // neither SEL nor the active flag
    QCOMPARE(ativos, (QStringList{"1", "2", "3", "5", "6"}));
    QCOMPARE(todos, (QStringList{"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(corInativo, QColor(Qt::red).name());
    QCOMPARE(corAtivo, QColor(Qt::black).name());
    QVERIFY(r.has_value());
    QCOMPARE(*r, (QStringList{"Alfa", "Gama d'Água", "Alfabeto"}));
    // Ticks were never written, and the parameters are back to their defaults.
    QCOMPARE(linhasNaTabela(), 6);
    // Open resets the parameters, so a caller has to fill them in again before opening the dialog
    // another time.
    QVERIFY(d.parametrosPesquisa.Sql.isEmpty());
    QVERIFY(!d.parametrosPesquisa.utilizaMultiplasSelecao);
    QCOMPARE(d.parametrosPesquisa.ResultField.toInt(), 1);
}

void TestSearchDialogs::relatorioUmaLinhaERecusa()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    {
        // The first search, when the dialog appears, finds one active row: it confirms with every column.
        TF_PesquisaGlobal5Report d;
        // The callback is empty because nobody needs to act: a result in this block can come from
        // the dialog's own confirmation, since conduz could merely cancel.
        auto w = conduz(d, [] {});
        // Ids 2 and 4 are selected, but 4 is inactive and filtered out, which leaves one row. It
        // comes back complete, including the 0 of SEL.
        d.parametrosPesquisa.Sql = QStringLiteral("SELECT 0 AS SEL, ID, NOME, ATIVO FROM velko.t_pesquisa WHERE ID IN (2, 4)");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        const std::optional<QStringList> r = d.Open();
        QVERIFY(r.has_value());
        QCOMPARE(*r, (QStringList{"0", "2", "Beta", "1"}));
    }
    {
        // Neither situation ticked refuses the search; without multiple selection the current row comes whole.
        TF_PesquisaGlobal5Report d;
        QStringList mensagens;
        // The handler answers Ok for the user and records the text, so a message can be checked
        // without anyone pressing a button.
        shell::setMessageHandler([&](const shell::MessageRequest &m) {
            mensagens << m.text;
            return QMessageBox::Ok;
        });
        QStringList antes, depois;
        bool selecaoVisivel = true;
        auto w = conduz(d, [&] {
            // True if either the panel or the first grid column shows, so the check below needs
            // both to be hidden.
            selecaoVisivel = d.pnlMultiplasSelecao->isVisible() || !d.cxGrid1->isColumnHidden(0);
            antes = coluna(d.Query, QStringLiteral("ID"));
            // Active is the one situation ticked at the start, so this click clears the last one.
            // The search is refused and the earlier rows stay in place.
            d.ckbAtivos->click();
            depois = coluna(d.Query, QStringLiteral("ID"));
            // Grid row 1 is the second active row, Beta, so OK returns 2, Beta and 1.
            d.cxGrid1->selectRow(1);
            d.B_OK->click();
        });
        d.parametrosPesquisa.Sql = kSql;
        // The flag column is given in lower case while the statement has ATIVO, so the lookup must
        // ignore case.
        d.parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ativo");
        const std::optional<QStringList> r = d.Open();
        QVERIFY(!selecaoVisivel);
        QCOMPARE(mensagens, QStringList{TF_PesquisaGlobal5Report::mensagemSituacao()});
        QCOMPARE(depois, antes);
        QVERIFY(r.has_value());
        QCOMPARE(*r, (QStringList{"2", "Beta", "1"}));
    }
    {
        // An active-flag column the query does not have is refused before anything runs.
        TF_PesquisaGlobal5Report d;
        d.parametrosPesquisa.Sql = kSql;
        d.parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO\" = 1 OR \"ID");
        // No callback is set up, so Open has to throw before it shows a dialog that nobody would
        // close.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, d.Open());
        // The parameters are reset even when Open ends in an exception.
        QVERIFY(d.parametrosPesquisa.Sql.isEmpty());
    }
}

void TestSearchDialogs::teclas_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("naGrade");
    QTest::addColumn<QString>("resultado");  // empty: cancelled

    // F3 searches for "Beta" first, then the key goes where the row says.
    const db::Engine e = db::Engine::SQLite;
    QTest::newRow("Enter in the grid confirms") << int(e) << int(Qt::Key_Return) << true << "2";
    QTest::newRow("keypad Enter confirms") << int(e) << int(Qt::Key_Enter) << true << "2";
    QTest::newRow("Esc cancels") << int(e) << int(Qt::Key_Escape) << true << "";
    QTest::newRow("Esc in the search text cancels") << int(e) << int(Qt::Key_Escape) << false << "";
}

void TestSearchDialogs::teclas()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, tecla);
    QFETCH(bool, naGrade);
    QFETCH(QString, resultado);
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    TF_PesquisaGlobal2 d;
    // Starts at a count no search can return, so a callback that did not run is noticed.
    int achados = -1;
    bool abertoDepois = true;
    auto w = conduz(d, [&] {
        escolheColuna(d.ComboBox1, QStringLiteral("NOME"));
        d.Word_Search->setFocus();
        // The search text is "bet", which finds both Beta and Alfabeto with the preselected
        // Contendo. Two rows leave the dialog open for the key that follows.
        d.Word_Search->setText(QStringLiteral("bet"));
        QTest::keyClick(d.Word_Search, Qt::Key_F3);
        achados = d.Query.recordCount();
        // The grid and the edit are different pointer types, so one branch needs the cast for the
        // conditional expression to compile.
        QWidget *alvo = naGrade ? static_cast<QWidget *>(d.cxGrid1) : d.Word_Search;
        alvo->setFocus();
        // Row 0 is Beta, so a confirming key must return its id, 2.
        d.cxGrid1->selectRow(0);
        QTest::keyClick(alvo, Qt::Key(tecla));
        abertoDepois = d.isVisible();
    });
    const QVariant r = d.Open(kSql, 1, 2, 1, pgWordSearch);
    QCOMPARE(achados, 2);  // Beta, Alfabeto
    QVERIFY(!abertoDepois);
    // A cancel gives a null value, shown in the table as an empty string.
    QCOMPARE(r.isNull() ? QString() : r.toString(), resultado);
}

void TestSearchDialogs::primeiroDialogo()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    criaTabela();

    TF_PesquisaGlobal d;
    QStringList inicio, duasVezes, filtrados;
    QStringList mensagens;
    shell::setMessageHandler([&](const shell::MessageRequest &m) {
        mensagens << m.text;
        return QMessageBox::Ok;
    });
    auto w = conduz(d, [&] {
        // Six rows before any text is typed: the empty search must let every name through.
        inicio = coluna(d.Query, QStringLiteral("ID"));
        clicaTitulo(d, QStringLiteral("NOME"));
        // The second click on the same title turns the order to descending, which puts três first
        // and Alfa last.
        clicaTitulo(d, QStringLiteral("NOME"));
        duasVezes = coluna(d.Query, QStringLiteral("NOME"));
        d.rbIniciado->setChecked(true);
        // The blanks around alf have to be dropped, otherwise no name would start with the text.
        busca(d, QStringLiteral(" alf "));
        filtrados = coluna(d.Query, QStringLiteral("NOME"));
        // The order is still descending, so row 1 is Alfa, id 1.
        d.cxGrid1->selectRow(1);
        d.OK1->trigger();
    });
    // The caller writes the whole statement, including the :WordSearch parameter that the dialog
    // fills, and sets it on Query before Open.
    d.Query.setSql(QStringLiteral("SELECT ID, NOME FROM velko.t_pesquisa WHERE Upper(NOME) LIKE :WordSearch"));
    d.ResultField = 1;
    d.WordSearch = true;
    const QVariant r = d.Open();

    QCOMPARE(inicio.size(), 6);
    QCOMPARE(duasVezes, (QStringList{"três", "Gama d'Água", "Delta", "Beta", "Alfabeto", "Alfa"}));
    QCOMPARE(filtrados, (QStringList{"Alfabeto", "Alfa"}));  // the search keeps the order
    QCOMPARE(r.toString(), QStringLiteral("1"));
    // GetResults reads other columns of the chosen row after the dialog has closed, counted from 1
    // like ResultField.
    QCOMPARE(d.GetResults(2).toString(), QStringLiteral("Alfa"));
    QCOMPARE(mensagens, QStringList{});

    // A statement the title sort cannot extend: the message, and the old text back.
    const QString comLimite =
        QStringLiteral("SELECT ID, NOME FROM velko.t_pesquisa WHERE Upper(NOME) LIKE :WordSearch LIMIT 10");
    QStringList depoisDoErro;
    QString textoDepois;
    auto w2 = conduz(d, [&] {
        // The sort fails here. The text and rows read next show that the dialog has gone back to
        // the statement it had and opened it again.
        clicaTitulo(d, QStringLiteral("NOME"));
        textoDepois = d.Query.text();
        depoisDoErro = coluna(d.Query, QStringLiteral("ID"));
    });
    d.Query.setSql(comLimite);
    QVERIFY(d.Open().isNull());
    // The list was empty after the first run, so this one message belongs to the failed sort.
    QCOMPARE(mensagens, QStringList{QStringLiteral("Erro no filtro!")});
    QCOMPARE(textoDepois, comLimite);
    QCOMPARE(depoisDoErro.size(), 6);
}

// The first dialog's text is upper-cased as the caller's statement
// upper-cases its column, by the server: ß finds its row on both engines.
void TestSearchDialogs::primeiroDialogoMaiusculasDoServidor()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb suiteDb(dbEngine);
    execSql(QStringLiteral("CREATE TABLE velko.t_rua (id INTEGER PRIMARY KEY, nome VARCHAR(60))"));
    execSql(QStringLiteral("INSERT INTO velko.t_rua (id, nome) VALUES (1, 'Hauptstraße')"));
    // A row without the word, so that a search returning everything would not pass.
    execSql(QStringLiteral("INSERT INTO velko.t_rua (id, nome) VALUES (2, 'Rua Direita')"));

    TF_PesquisaGlobal d;
    QStringList achados;
    auto w = conduz(d, [&] {
        // The word stands at the end of Hauptstraße, so the search the dialog starts with must
        // look inside the name, not just at its beginning.
        busca(d, QStringLiteral("straße"));
        achados = coluna(d.Query, QStringLiteral("NOME"));
        // Without a hit nothing is confirmed. The dialog is then cancelled by conduz and the
        // comparisons fail.
        if (!achados.isEmpty())
            d.OK1->trigger();
    });
    // QString::toUpper turns ß into SS, which a server's Upper need not do. The text must go
    // through the same Upper as the column, or the two would not match.
    d.Query.setSql(QStringLiteral("SELECT ID, NOME FROM velko.t_rua WHERE Upper(NOME) LIKE :WordSearch"));
    d.ResultField = 1;
    d.WordSearch = true;
    const QVariant r = d.Open();
    QCOMPARE(achados, QStringList{QStringLiteral("Hauptstraße")});
    QCOMPARE(r.toString(), QStringLiteral("1"));
}

// Widgets need a QApplication, which QTEST_MAIN creates and the guiless variant does not.
QTEST_MAIN(TestSearchDialogs)
#include "test_search_dialogs.moc"
