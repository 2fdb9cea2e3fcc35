/*
 * Drives the weighing module the way its host program does. The host publishes parameters in the
 * session table, the module takes over the host's connection with DBSync, opens its screen with or
 * without blocking, and is released by LibExit. That order is required, because the parameters are
 * read during DBSync and the screens depend on what it sets up. Modulo keeps its state, the
 * replaceable local clock and the current screen in globals, so the steps of ciclo() build on one
 * another. The clock and language rules are tested apart, without a database.
 */
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "shell/Mensagens.h"
#include "shell/U_Global_Library.h"
#include "shell/module/Modulo.h"
#include "station/TF_PesagemDIF.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using testing_support::TestSuiteDb;

namespace {

// Writes "NAME=value" lines as the host does: "LANGUAGE=2" becomes the row *BDE*LANGUAGE with
// value 2. Rows are numbered from 1 so that the reader can restore their order. Each line needs an
// equals sign.
void publica(const QStringList &linhas)
{
    int ordem = 0;
    for (const QString &l : linhas) {
        db::Query ins(QStringLiteral("Host"));
        ins.setSql("INSERT INTO velko.velko_session (name, c_value, n_value) VALUES (:n, :v, :o)");
        // The first equals sign separates the two parts, so a value may itself contain one.
        const qsizetype eq = l.indexOf(u'=');
        ins.paramByName("n").setString("*BDE*" + l.left(eq));
        ins.paramByName("v").setString(l.mid(eq + 1));
        ins.paramByName("o").setInteger(++ordem);
        ins.execSql();
    }
}

} // namespace

class TestModule : public QObject {
    Q_OBJECT
private slots:
    void relogios_data();
    void relogios();
    void idioma_data();
    void idioma();
    void ciclo_data();
    void ciclo();
};

void TestModule::relogios_data()
{
    QTest::addColumn<int>("segundos");
    QTest::addColumn<bool>("abre");
    // The limit is 10800 seconds and belongs to the allowed range on both sides; 10801 is already
    // too far apart.
    const int tres = 3 * 3600;
    QTest::newRow("same") << 0 << true;
    QTest::newRow("server exactly 3 h ahead") << tres << true;
    QTest::newRow("server exactly 3 h behind") << -tres << true;
    QTest::newRow("server 3 h 1 s ahead") << tres + 1 << false;
    QTest::newRow("server 3 h 1 s behind") << -tres - 1 << false;
}

void TestModule::relogios()
{
    QFETCH(int, segundos);
    QFETCH(bool, abre);
    // Half past eleven at night makes the cases ahead pass midnight: three hours later is 02:30 on
    // the next day. Comparing the time of day without the date would fail here.
    const QDateTime local(QDate(2024, 3, 7), QTime(23, 30, 0));
    QCOMPARE(modulo::RelogiosCompativeis(local.addSecs(segundos), local), abre);
}

void TestModule::idioma_data()
{
    QTest::addColumn<QStringList>("parametros");
    QTest::addColumn<int>("idioma");
    // Language 1 is the fallback when the parameter is missing, empty or not a number, so a bad
    // setting does not stop the module.
    QTest::newRow("missing") << QStringList{"DEFAULT COMPANY=1"} << 1;
    QTest::newRow("empty") << QStringList{"LANGUAGE="} << 1;
    QTest::newRow("not a number") << QStringList{"LANGUAGE=es"} << 1;
    // The parameter is found by its name and not by its place in the list.
    QTest::newRow("2") << QStringList{"SERVER NAME=x", "LANGUAGE=2"} << 2;
    QTest::newRow("3 with blanks") << QStringList{"LANGUAGE= 3 "} << 3;
}

void TestModule::idioma()
{
    QFETCH(QStringList, parametros);
    QFETCH(int, idioma);
    QCOMPARE(modulo::IdiomaDosParametros(parametros), idioma);
}

void TestModule::ciclo_data()
{
    testing_support::engineTable();
}

// Load, synchronise on the host's session, open non-modal twice, modal with
// the clocks apart and together, release.
void TestModule::ciclo()
{
    VELKO_FETCH_ENGINE();
    // The fixture is given the name Host, and the queries in this slot that act for the host
    // program use that name. Being the first local, it is destroyed last.
    TestSuiteDb host(dbEngine, true, QStringLiteral("Host"));
    publica({"LANGUAGE=2", "DEFAULT COMPANY=1"});
    {
        // Sets the company on the host's session through a statement in the engine's own dialect.
        // The block ends the query before the module starts to use the same session.
        db::Query empresa(QStringLiteral("Host"));
        empresa.setSql(host.database().dialect().callStatement("VELKO.PKG_VELKO.SET_EMPRESA", ":e"));
        empresa.paramByName("e").setInteger(1);
        empresa.open();
    }

    QStringList avisos;
    shell::MessageRequest ultimo;
    // Takes the place of the message boxes, which would wait for a click, and records what they
    // would have shown. It holds references to locals of this slot and is therefore removed at the
    // end.
    shell::setMessageHandler([&](const shell::MessageRequest &m) {
        avisos << m.text;
        ultimo = m;
        return QMessageBox::Ok;
    });
    modulo::Inicializa(QCoreApplication::applicationDirPath());
    modulo::DBSync(host.database().session().connectionName());
    QCOMPARE(modulo::estado().idioma, 2);
    {
        db::Query resto(QStringLiteral("Data_Base"));
        resto.setSql("SELECT COUNT(*) AS N FROM velko.velko_session WHERE name LIKE '*BDE*%'");
        resto.open();
        QCOMPARE(resto.fieldByName("N").asInteger(), 0LL);  // consumed, through the host's session
    }
    // The lower-case alias finds the same database, so aliases are compared without regard to
    // case.
    QCOMPARE(db::Database::byAlias("data_base").param("DEFAULT COMPANY"), QStringLiteral("1"));
    QCOMPARE(RetornaEmpresa().toInt(), 1);

    // Another thread gets a session of its own on the same database, with the same company.
    QVariant empresaNaThread;
    QString conexaoDaThread;
    // The thread writes to locals of this slot by reference. This works because wait() returns
    // only after it has finished, and the results are read after that.
    QThread *worker = QThread::create([&] {
        empresaNaThread = RetornaEmpresa();
        // The name has to be read inside the thread, since the alias leads to a different session
        // depending on the calling thread.
        conexaoDaThread = db::Database::byAlias("Data_Base").session().connectionName();
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(empresaNaThread.toInt(), 1);
    QVERIFY(conexaoDaThread != host.database().session().connectionName());

    // Non-modal: no clock check, a new screen each time.
    modulo::relogioLocal = [] { return QDateTime::currentDateTime().addDays(2); };
    modulo::Ex_F_PesagemDIF(false);
    // A QPointer becomes null when its object is deleted, so it tells a hidden screen from a freed
    // one. The module's state keeps only the latest screen, hence the copy before the next call.
    QPointer<TF_PesagemDIF> primeira = modulo::estado().F_PesagemDIF;
    modulo::Ex_F_PesagemDIF(false);
    QPointer<TF_PesagemDIF> segunda = modulo::estado().F_PesagemDIF;
    QVERIFY(primeira && segunda && primeira != segunda);
    QVERIFY(primeira->isVisible() && segunda->isVisible());
    QCOMPARE(segunda->windowTitle(), QStringLiteral("Pesagem DIF"));
    // isHidden() is true only for a widget hidden explicitly, so these checks do not depend on
    // whether the window itself is on screen.
    QVERIFY(segunda->B_Novo->isHidden() && segunda->B_Grava->isHidden());
    QVERIFY(!segunda->B_Sair->isHidden());
    QVERIFY(avisos.isEmpty());
    // No main dataset: Insert and Ctrl+S reach Novo and Grava harmlessly; Esc closes.
    // The shortcuts reach the form while a control of its active window has the focus.
    auto *campo = new QLineEdit(segunda->clientArea());
    // A child added to a window already on screen stays invisible until shown, and an invisible
    // field cannot take the focus.
    campo->show();
    int saidas = 0;
    // Counts how often the field's exit handler runs; it must still be zero after Insert and
    // Ctrl+S.
    segunda->setOnExit(campo, [&] { ++saidas; });
    segunda->activateWindow();
    // The focus counts only in an active window, and activation is confirmed by the window system
    // a moment later, so it has to be waited for.
    QVERIFY(QTest::qWaitForWindowActive(segunda));
    campo->setFocus();
    QCOMPARE(QApplication::focusWidget(), campo);
    QTest::keyClick(campo, Qt::Key_Insert);
    QTest::keyClick(campo, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(segunda->isVisible());
    QCOMPARE(saidas, 0);
    QTest::keyClick(campo, Qt::Key_Escape);
    QVERIFY(!segunda->isVisible());
    primeira->close();
    QVERIFY(primeira && segunda);  // hidden, not freed

    // Modal, clocks 4 hours apart: the warning, no screen, freed afterwards.
    modulo::relogioLocal = [] { return QDateTime::currentDateTime().addSecs(4 * 3600); };
    // Returns after the warning without blocking, because the modal path compares the clocks
    // before it shows anything.
    modulo::Ex_F_PesagemDIF(true);
    QCOMPARE(avisos, QStringList{"Data/hora do servidor é muito diferente do computador local."});
    QCOMPARE(ultimo.icon, QMessageBox::Warning);  // a warning with the OK button only
    QCOMPARE(ultimo.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!modulo::estado().F_PesagemDIF);

    // Modal, clocks together: the screen shows until the operator closes it.
    modulo::relogioLocal = [] { return QDateTime::currentDateTime(); };
    bool vista = false;
    // Has to be scheduled before the modal call, which does not return until the screen closes.
    // The timer fires inside its event loop, notes that the screen is visible and closes it.
    QTimer::singleShot(50, [&] {
        if (auto *t = modulo::estado().F_PesagemDIF.data()) {
            vista = t->isVisible();
            t->close();
        }
    });
    modulo::Ex_F_PesagemDIF(true);
    QVERIFY(vista);
    QVERIFY(!modulo::estado().F_PesagemDIF);
    // Still the single warning from the earlier call: clocks that agree add none.
    QCOMPARE(avisos.size(), 1);

    modulo::LibExit();
    QVERIFY(!primeira && !segunda);  // what the application object owned is gone
    QVERIFY(!modulo::estado().DataModule_Library);
    // Removes the handler while the locals it refers to still exist.
    shell::setMessageHandler({});
}

QTEST_MAIN(TestModule)
#include "test_module.moc"
