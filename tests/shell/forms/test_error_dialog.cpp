/*
 * Shows the error dialog and the accounting inconsistencies report as real windows over a suite
 * database, and compares what an operator would read, copy or print. A watcher made before the
 * call under test reads the modal window into a Visto and closes it while Translate is still
 * running, so the checks come after Translate returns. Errors that mention CTB_ONLINE take another
 * path: the rows registered or stored beforehand appear in the report, and the table is empty
 * afterwards. The report is also rendered to a PDF and read back as text. The suite database has
 * to be created before any query, because the helpers use its connection without naming it.
 */
#include "ModalHelper.h"
#include "TestSuiteDb.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "shell/Mensagens.h"
#include "shell/U_Global_Library.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/TF_Erro.h"
#include "shell/forms/TF_ProcessarContabilizacaoInconsistencia.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testing_support::TestSuiteDb;
using testing_support::execSql;

namespace {

// Counts with a query of its own on the current connection, so it sees what is in the table and
// not what a form has loaded. The cast gives QCOMPARE an int to hold against the literal 0.
int inconsistencias()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM velko_fis.inconsistencia_contabilizacao"));
    q.open();
    return int(q.fieldByName(QStringLiteral("n")).asInteger());
}

// What the operator saw of one modal dialog.
struct Visto {
    // Stays empty when no window came up, which is how ctbOnline tells that nothing was shown.
    QString classe;
    QString memo;
    QString clipboard;
    // Starts at -1 so that a report with no rows, which would give 0, differs from no report at
    // all.
    int linhas = -1;
    QString total;
};

// Records the error dialog, copies its technical details and closes it.
ModalWatch *olhaErro(Visto &v)
{
    // The caller owns the watcher. It writes through a reference, so the Visto has to outlive it:
    // the tests declare v first, and the watcher is destroyed before it.
    return new ModalWatch([&v](QWidget *w) {
        v.classe = QString::fromLatin1(w->metaObject()->className());
        if (auto *erro = qobject_cast<TF_Erro *>(w)) {
            // Text and clipboard are taken while the dialog is still up; the click on SpeedButton1
            // comes last because it ends the modal call.
            v.memo = erro->Memo1->toPlainText();
            erro->Copiarinformaestcnicas1->trigger();
            v.clipboard = QApplication::clipboard()->text();
            QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
        } else if (auto *rel = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w)) {
            // The report came up in place of the error dialog. Its row count and total label are
            // read before B_Sair closes it.
            v.linhas = rel->cxGrid1->model()->rowCount();
            v.total = rel->lblTotal->text();
            rel->B_Sair->click();
        } else {
            // An unexpected window is closed too, otherwise the test would hang in it. Its class
            // name is already recorded, so the comparison that follows fails with that name.
            w->close();
        }
    });
}

// Registers through the package routine, unlike insereInconsistencia, which writes to the table
// itself. ctbOnline needs both ways, because registered rows and stored rows must end up in the
// same report.
void registraInconsistencia(const QString &chave, const QString &descricao)
{
    db::Query q;
    // The dialect words the call for the engine in use. The placeholders stand in the routine's
    // argument order, while the values below are bound by name.
    q.setSql(q.database().dialect().callStatement(QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia"),
                                                  QStringLiteral(":empresa, :data, :chave, :especie, :documento, :descricao")));
    q.paramByName(QStringLiteral("empresa")).setInteger(7);
    q.paramByName(QStringLiteral("data")).setDate(QDate(2026, 3, 2));
    q.paramByName(QStringLiteral("chave")).setString(chave);
    q.paramByName(QStringLiteral("especie")).setString(QStringLiteral("NF"));
    q.paramByName(QStringLiteral("documento")).setString(QStringLiteral("DOC-") + chave);
    q.paramByName(QStringLiteral("descricao")).setString(descricao);
    q.open();
}

// Puts a row straight into the table for company 7, with key and document derived from i: 3 gives
// CH-3, DOC-3.
void insereInconsistencia(int i, const QString &descricao)
{
    db::Query q;
    q.setSql(QStringLiteral("INSERT INTO velko_fis.inconsistencia_contabilizacao "
                            "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                            "VALUES (7, :data, :chave, :especie, :documento, :descricao)"));
    // The dates run from 1 to 20 March 2026 and then repeat: i = 0 and i = 20 both give the 1st,
    // the date that the printed report is searched for.
    q.paramByName(QStringLiteral("data")).setDate(QDate(2026, 3, 1).addDays(i % 20));
    q.paramByName(QStringLiteral("chave")).setString(QStringLiteral("CH-%1").arg(i));
    // Odd numbers give NFE and even ones CTE, the two kinds that the count of detail lines in
    // reportRendersItsTexts accepts.
    q.paramByName(QStringLiteral("especie")).setString(i % 2 ? QStringLiteral("NFE") : QStringLiteral("CTE"));
    q.paramByName(QStringLiteral("documento")).setString(QStringLiteral("DOC-%1").arg(i));
    q.paramByName(QStringLiteral("descricao")).setString(descricao);
    q.execSql();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the rows for
// the test of the same name, and cleanup runs after each row, also after a failed one.
class TestErrorDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void translate_data();
    void translate();
    void translationFailureShowsTechnicalText_data();
    void translationFailureShowsTechnicalText();
    void enterClosesErrorDialog();
    void ctbOnline_data();
    void ctbOnline();
    void reportRendersItsTexts_data();
    void reportRendersItsTexts();
    void printWithoutPrinterSaysSo();
};

// Runs once before the first test, so the variable is in place before a form asks for a printer.
void TestErrorDialog::initTestCase()
{
    // No print server: the report must say that there is no printer.
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/cups.sock"));
}

// The handler of printWithoutPrinterSaysSo refers to that test's local variables. Taking it out
// here also covers a check that failed and left the test early.
void TestErrorDialog::cleanup()
{
    shell::setMessageHandler({});
}

// comoExcecao picks the overload of Translate: true passes a db::DatabaseError, false the bare
// text. Both must lead to the same kind of dialog.
void TestErrorDialog::translate_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tecnica");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<bool>("comoExcecao");
    for (db::Engine e : testing_support::engines()) {
        const QString n = testing_support::engineName(e);
        // The known messages have the wording of SQLite here and of PostgreSQL in the next row,
        // and both are tried on each engine: the translation goes by the text, not by the engine
        // in use.
        QTest::newRow(qPrintable(n + " known database error"))
            << int(e) << "UNIQUE constraint failed: t_x.id"
            << "Registro já cadastrado: o valor informado já existe e não pode se repetir (t_x.id)." << true;
        QTest::newRow(qPrintable(n + " known error given as text"))
            << int(e) << "null value in column \"peso\" violates not-null constraint"
            << "Campo obrigatório não informado (peso)." << false;
        QTest::newRow(qPrintable(n + " unknown message as it is"))
            << int(e) << "Balança não respondeu" << "Balança não respondeu" << true;
    }
}

void TestErrorDialog::translate()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, tecnica);
    QFETCH(QString, operador);
    QFETCH(bool, comoExcecao);
    // Created before Translate is called, so that the translation finds a connection.
    TestSuiteDb suiteDb(dbEngine);
    TF_Erro erro;
    Visto v;
    std::unique_ptr<ModalWatch> watch(olhaErro(v));

    if (comoExcecao)
        erro.Translate(db::DatabaseError(tecnica));
    else
        erro.Translate(tecnica);

    QCOMPARE(v.classe, QStringLiteral("TF_Erro"));
    QCOMPARE(v.memo, operador);
    QCOMPARE(erro.sMensagemTecnica, tecnica);
    // The copied text has five lines: a heading, the operator's text, a blank line, a heading and
    // the technical text. The count holds because none of the messages in the rows has a line
    // break.
    const QStringList linhas = v.clipboard.split(u'\n');
    QCOMPARE(linhas.size(), 5);
    QCOMPARE(linhas, (QStringList{"****** Mensagem Exibida ******", operador, QString(),
                                  "****** Mensagem Técnica ******", tecnica}));
    QVERIFY(!erro.isVisible());
}

// Three ways for the translation to be out of reach. The row "none" sets nothing up at all, so the
// test runs without a connection.
void TestErrorDialog::translationFailureShowsTechnicalText_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("no connection Data_Base") << "none";
    QTest::newRow("database unreachable") << "unreachable";
    QTest::newRow("postgres: message routine missing") << "dropped";
}

// When the translation cannot be had, the dialog must still come up, with the technical text in
// the place of the operator's.
void TestErrorDialog::translationFailureShowsTechnicalText()
{
    QFETCH(QString, caso);
    // Declared outside the branches so that the connection made in one of them lasts until the
    // dialog has been checked.
    std::unique_ptr<TestSuiteDb> suiteDb;
    std::unique_ptr<db::Database> gone;
    if (caso == QLatin1String("unreachable")) {
        gone = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        db::ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        // SQLite creates a missing file but not a missing folder, so opening this database fails.
        s.databaseName = QStringLiteral("/nonexistent/folder/suite.db");
        gone->setSettings(s);
    } else if (caso == QLatin1String("dropped")) {
        if (!testing_support::engineAvailable(db::Engine::PostgreSQL))
            QSKIP("PostgreSQL not configured (VELKO_TEST_PG)");
        suiteDb = std::make_unique<TestSuiteDb>(db::Engine::PostgreSQL);
        // The connection works here and the routine alone is gone. The argument type is part of
        // the name because PostgreSQL tells overloaded functions apart by it.
        execSql(QStringLiteral("DROP FUNCTION velko.pkg_erro_mensagem_erro(text)"));
    }
    const QString tecnica = QStringLiteral("ORA-03113: end-of-file on communication channel");
    TF_Erro erro;
    Visto v;
    std::unique_ptr<ModalWatch> watch(olhaErro(v));

    // A plain std::runtime_error, to show that the dialog takes exceptions that did not come from
    // the database layer.
    erro.Translate(std::runtime_error(tecnica.toStdString()));

    QCOMPARE(v.classe, QStringLiteral("TF_Erro"));
    QCOMPARE(v.memo, tecnica);
    QCOMPARE(erro.sMensagemTecnica, tecnica);
    QCOMPARE(v.clipboard.split(u'\n').size(), 5);
}

// Needs a watcher of its own, since olhaErro closes the dialog with the mouse and here the key has
// to do it.
void TestErrorDialog::enterClosesErrorDialog()
{
    TF_Erro erro;
    bool fechou = false;
    bool ativa = false;
    QString foco;
    ModalWatch watch([&](QWidget *w) {
        w->activateWindow();
        ativa = QTest::qWaitForWindowActive(w);
        // The key goes to the control that has the focus, as it would from a keyboard, or to the
        // window itself when none has it. The name is kept for the failure message.
        QWidget *f = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        foco = f->objectName();
        QTest::keyClick(f, Qt::Key_Return);
        // Recorded before the fallback below, so that a forced close does not pass for one by
        // Enter. The fallback lets Translate return when the key did nothing.
        fechou = !w->isVisible();
        if (!fechou)
            w->close();
    });
    erro.Translate(QStringLiteral("sem conexão"));
    QVERIFY(ativa);
    QVERIFY2(fechou, qPrintable(foco));
}

// The mark CTB_ONLINE is tried at the start, in the middle, at the end and alone. registradas
// counts rows given to the package routine, gravadas rows inserted into the table.
void TestErrorDialog::ctbOnline_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("registradas");
    QTest::addColumn<int>("gravadas");
    for (db::Engine e : testing_support::engines()) {
        const QString n = testing_support::engineName(e);
        QTest::newRow(qPrintable(n + " at the start, recorded rows"))
            << int(e) << "CTB_ONLINE: conta sem contrapartida" << 2 << 0;
        QTest::newRow(qPrintable(n + " in the middle, rows already in the table"))
            << int(e) << "ORA-20001: erro CTB_ONLINE no lançamento" << 0 << 3;
        QTest::newRow(qPrintable(n + " at the end, both"))
            << int(e) << "ORA-06512: at VELKO_FIS.PKG_CONTABIL, line 12 CTB_ONLINE" << 1 << 1;
        QTest::newRow(qPrintable(n + " no rows")) << int(e) << "CTB_ONLINE" << 0 << 0;
    }
}

void TestErrorDialog::ctbOnline()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, mensagem);
    QFETCH(int, registradas);
    QFETCH(int, gravadas);
    TestSuiteDb suiteDb(dbEngine);
    for (int i = 0; i < registradas; ++i)
        registraInconsistencia(QStringLiteral("R%1").arg(i), QStringLiteral("Conta contábil %1 inexistente").arg(i));
    for (int i = 0; i < gravadas; ++i)
        insereInconsistencia(i, QStringLiteral("Centro de custo %1 bloqueado").arg(i));
    // Rows from both sources are added up: the case "both" has 1 + 1, so the report must show 2
    // rows and the label Total:2.
    const int linhas = registradas + gravadas;

    TF_Erro erro;
    // A value set beforehand shows further down that this path leaves the technical text as it
    // was.
    erro.sMensagemTecnica = QStringLiteral("anterior");
    Visto v;
    std::unique_ptr<ModalWatch> watch(olhaErro(v));

    erro.Translate(db::DatabaseError(mensagem));
    // Without rows no window came up, so the watcher is dropped here and does not wait on through
    // the checks.
    watch.reset();

    if (linhas > 0) {
        // The report, not the error dialog, with every inconsistency.
        QCOMPARE(v.classe, QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"));
        QCOMPARE(v.linhas, linhas);
        QCOMPARE(v.total, QStringLiteral("Total:%1").arg(linhas));
    } else {
        QCOMPARE(v.classe, QString());  // nothing shown
    }
    QCOMPARE(erro.sMensagemTecnica, QStringLiteral("anterior"));
    // Cleared afterwards in every case.
    QCOMPARE(inconsistencias(), 0);
    QVERIFY(!suiteDb.database().inTransaction());
    // Nothing of this session is left waiting for the next report.
    execSql(suiteDb.database().dialect().callStatement(
        QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia")));
    // A registration still pending would have been written by the call above, and the count would
    // be 1 or 2.
    QCOMPARE(inconsistencias(), 0);
}

// Three rows must fit on one page and 150 must need at least two.
void TestErrorDialog::reportRendersItsTexts_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<int>("minPaginas");
    for (db::Engine e : testing_support::engines()) {
        const QString n = testing_support::engineName(e);
        QTest::newRow(qPrintable(n + " one page")) << int(e) << 3 << 1;
        QTest::newRow(qPrintable(n + " several pages")) << int(e) << 150 << 2;
    }
}

void TestErrorDialog::reportRendersItsTexts()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, linhas);
    QFETCH(int, minPaginas);
    // Looked up before the database is built, so a machine without the tool skips at once.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");

    TestSuiteDb suiteDb(dbEngine);
    // Company 7 is the one that insereInconsistencia writes. Its name is stored in mixed case, and
    // the report is expected to show it in capitals.
    execSql(QStringLiteral("INSERT INTO velko_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Frigorifico Teste')"));
    execSql(suiteDb.database().dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_EMPRESA"), QStringLiteral("7")));
    // Longer than the grid's 250 characters: the printed line shows all of it.
    const QString longa = QStringLiteral("Lançamento sem contrapartida ").repeated(12) + QStringLiteral("FIMDESCRICAO");
    // Row 0 alone gets the long text: 12 times 29 characters and the 12 of the end mark make 360,
    // so the mark lies beyond the 250 characters of the grid and is found in the PDF only if the
    // whole text was printed.
    for (int i = 0; i < linhas; ++i)
        insereInconsistencia(i, i == 0 ? longa : QStringLiteral("Conta %1 sem saldo").arg(i));

    TF_ProcessarContabilizacaoInconsistencia rel;
    QCOMPARE(rel.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    QCOMPARE(rel.B_Imprime->text(), QStringLiteral("&Imprime"));
    QCOMPARE(rel.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    rel.Q_Inconsistencia.open();
    QCOMPARE(rel.cxGrid1->model()->rowCount(), linhas);
    QCOMPARE(rel.lblTotal->text(), QStringLiteral("Total:%1").arg(linhas));
    QStringList titulos;
    for (int c = 0; c < rel.cxGrid1->model()->columnCount(); ++c)
        titulos << rel.cxGrid1->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titulos, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    const int descricao = rel.Q_Inconsistencia.fieldIndex(QStringLiteral("DESCRICAO"));
    QVERIFY(descricao >= 0);
    // The row is looked up by its key, because the test does not assume in which order the query
    // returns the rows.
    for (int r = 0; r < linhas; ++r)
        if (rel.Q_Inconsistencia.value(r, rel.Q_Inconsistencia.fieldIndex(QStringLiteral("CHAVE"))) == "CH-0")
            QCOMPARE(rel.Q_Inconsistencia.value(r, descricao).toString(), longa.left(250));

    // The period is checked against the server's date, while the issue date further down is
    // checked against the local one.
    const QString hoje = RetornaDataHoraServidor().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(rel.sEmpresaContabil, QStringLiteral("FRIGORIFICO TESTE"));
    QCOMPARE(rel.sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);

    QTemporaryDir dir;
    int paginas = 0;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    {
        // The writer lives in this block so that the PDF is finished and closed before pdftotext
        // reads it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setResolution(300);
        paginas = rel.renderReport(&writer);
    }
    QVERIFY(paginas >= minPaginas);
    if (minPaginas == 1)
        QCOMPARE(paginas, 1);
    QProcess p;
    // With -layout the columns of a printed line stay on one line of text, which the count of
    // detail lines below relies on; the last argument sends the text to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString texto = QString::fromUtf8(p.readAllStandardOutput());
    if (qEnvironmentVariableIsSet("DUMP_REPORT"))
        qInfo().noquote() << texto;

    // Title and footer are printed once on a page, so their number must equal the number of pages
    // that renderReport returned.
    QCOMPARE(texto.count(QStringLiteral("Relação Inconsistências Contabilização")), paginas);
    QCOMPARE(texto.count(QStringLiteral("Velko - Sistemas Corporativos - RB")), paginas);
    for (int pg = 1; pg <= paginas; ++pg)
        QVERIFY2(texto.contains(QStringLiteral("Pag.: %1").arg(pg)), qPrintable(texto.left(2000)));
    QVERIFY(!texto.contains(QStringLiteral("Pag.: %1").arg(paginas + 1)));
    for (const QString &s : {QStringLiteral("Empresa: FRIGORIFICO TESTE"), QStringLiteral("Período: ") + hoje + " a " + hoje,
                             QStringLiteral("Emissão: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                             QStringLiteral("Espécie"), QStringLiteral("Documento"), QStringLiteral("Descrição"),
                             QStringLiteral("Chave"), QStringLiteral("FIMDESCRICAO"), QStringLiteral("01/03/2026")})
        QVERIFY2(texto.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + texto.left(3000)));
    for (int i = 0; i < linhas; ++i) {
        // The word boundaries keep CH-1 from being found inside CH-10 or CH-100.
        QVERIFY2(texto.contains(QRegularExpression(QStringLiteral("\\bCH-%1\\b").arg(i))), qPrintable(QString::number(i)));
        QVERIFY(texto.contains(QRegularExpression(QStringLiteral("\\bDOC-%1\\b").arg(i))));
    }
    // Every detail line names its company code and kind.
    QCOMPARE(texto.count(QRegularExpression(QStringLiteral("^[ \\t]*7[ \\t]+(NFE|CTE)[ \\t]"), QRegularExpression::MultilineOption)),
             linhas);
}

void TestErrorDialog::printWithoutPrinterSaysSo()
{
    TestSuiteDb suiteDb(db::Engine::SQLite);
    TF_ProcessarContabilizacaoInconsistencia rel;
    rel.Q_Inconsistencia.open();
    QStringList avisos;
    // Answers in place of a message box, which would otherwise wait for a click.
    shell::setMessageHandler([&](const shell::MessageRequest &r) {
        avisos << r.text;
        return QMessageBox::Ok;
    });
    rel.B_Imprime->click();
    QCOMPARE(avisos, QStringList{QStringLiteral("Não há impressora padrão instalada. O relatório não foi impresso.")});
}

// Provides a QApplication, which the widgets and the clipboard need.
QTEST_MAIN(TestErrorDialog)
#include "test_error_dialog.moc"
