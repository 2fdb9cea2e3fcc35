#include "ModalHelper.h"
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "dialogs/TF_PesquisaGlobal.h"
#include "dialogs/TF_PesquisaGlobal2.h"
#include "dialogs/TF_PesquisaGlobal5.h"
#include "dialogs/TF_PesquisaGlobal5Report.h"
#include "labels/InterfaceEtiqueta.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/ui/InterfaceEtiquetaTela.h"
#include "module/Modulo.h"
#include "shell/DataModule_Library.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/U_Global_Library.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/Idioma.h"
#include "shell/forms/TF_Erro.h"
#include "station/TF_PesagemDIF.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using station::TF_PesagemDIF;

using testing_support::TestSuiteDb;
using dialogs::TF_PesquisaGlobal2;

namespace {

void publica(const QStringList &linhas)
{
    int ordem = 0;
    for (const QString &l : linhas) {
        db::Query ins(QStringLiteral("Host"));
        ins.setSql("INSERT INTO velko.velko_session (name, c_value, n_value) VALUES (:n, :v, :o)");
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
    void dialogosDePesquisa_data() { testing_support::engineTable(); }
    void dialogosDePesquisa();
    void etiquetasAteASaida_data() { testing_support::engineTable(); }
    void etiquetasAteASaida();
};

void TestModule::relogios_data()
{
    QTest::addColumn<int>("segundos");
    QTest::addColumn<bool>("abre");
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
    const QDateTime local(QDate(2024, 3, 7), QTime(23, 30, 0));
    QCOMPARE(modulo::RelogiosCompativeis(local.addSecs(segundos), local), abre);
}

void TestModule::idioma_data()
{
    QTest::addColumn<QStringList>("parametros");
    QTest::addColumn<int>("idioma");
    QTest::newRow("missing") << QStringList{"DEFAULT COMPANY=1"} << 1;
    QTest::newRow("empty") << QStringList{"LANGUAGE="} << 1;
    QTest::newRow("not a number") << QStringList{"LANGUAGE=es"} << 1;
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
    TestSuiteDb host(dbEngine, true, QStringLiteral("Host"));
    publica({"LANGUAGE=2", "DEFAULT COMPANY=1"});
    {
        db::Query empresa(QStringLiteral("Host"));
        empresa.setSql(host.database().dialect().callStatement("VELKO.PKG_VELKO.SET_EMPRESA", ":e"));
        empresa.paramByName("e").setInteger(1);
        empresa.open();
    }

    QStringList avisos;
    shell::MessageRequest ultimo;
    shell::setMessageHandler([&](const shell::MessageRequest &m) {
        avisos << m.text;
        ultimo = m;
        return QMessageBox::Ok;
    });
    modulo::Modulo mod;
    mod.load(QCoreApplication::applicationDirPath());
    QVERIFY(!shell::hasExceptionHandler());  // none until the module is synchronised
    // Until then an error no handler takes shows in a plain box.
    shell::guarded([] { throw std::runtime_error("antes do DBSync"); });
    QCOMPARE(avisos, QStringList{"antes do DBSync"});
    QCOMPARE(ultimo.icon, QMessageBox::Critical);
    QCOMPARE(ultimo.title, QStringLiteral("Mensagem"));
    avisos.clear();

    // A form already open when the language changes follows it.
    auto aberta = std::make_unique<TF_PesagemDIF>();
    aberta->show();
    // Before the session there is nothing to read its lists from (creating and
    // showing say so): that error, and nothing else.
    QVERIFY(!avisos.isEmpty());
    for (const QString &a : avisos)
        QVERIFY2(a.contains(QStringLiteral("Data_Base")), qPrintable(a));
    avisos.clear();
    QCOMPARE(aberta->B_Sair->text(), QStringLiteral("&Sair"));

    mod.sync(host.database().session().connectionName());
    QCOMPARE(mod.idioma(), 2);
    QCOMPARE(shell::language(), 2);
    QCOMPARE(aberta->B_Sair->text(), QStringLiteral("&Salir"));
    aberta.reset();
    {
        db::Query resto(QStringLiteral("Data_Base"));
        resto.setSql("SELECT COUNT(*) AS N FROM velko.velko_session WHERE name LIKE '*BDE*%'");
        resto.open();
        QCOMPARE(resto.fieldByName("N").asInteger(), 0LL);  // consumed, through the host's session
    }
    QCOMPARE(db::Database::byAlias("data_base").param("DEFAULT COMPANY"), QStringLiteral("1"));
    QCOMPARE(RetornaEmpresa().toInt(), 1);

    // The error form now takes what escapes an event handler.
    QVERIFY(shell::hasExceptionHandler());
    QString mostrado;
    {
        ModalWatch erro([&](QWidget *w) {
            if (auto *f = qobject_cast<TF_Erro *>(w)) {
                mostrado = f->Memo1->toPlainText();
                QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            } else {
                w->close();
            }
        });
        shell::guarded([] { throw std::runtime_error("falha de teste"); });
    }
    QVERIFY(!mostrado.isEmpty());
    QCOMPARE(mod.F_Erro()->sMensagemTecnica, QStringLiteral("falha de teste"));
    QVERIFY(avisos.isEmpty());

    // Another thread gets a session of its own on the same database, with the same company.
    QVariant empresaNaThread;
    QString conexaoDaThread;
    QThread *worker = QThread::create([&] {
        empresaNaThread = RetornaEmpresa();
        conexaoDaThread = db::Database::byAlias("Data_Base").session().connectionName();
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(empresaNaThread.toInt(), 1);
    QVERIFY(conexaoDaThread != host.database().session().connectionName());

    // Non-modal: no clock check, a new screen each time, in the host's language.
    mod.relogioLocal = [] { return QDateTime::currentDateTime().addDays(2); };
    mod.openScreen(false);
    QPointer<TF_PesagemDIF> primeira = mod.F_PesagemDIF();
    mod.openScreen(false);
    QPointer<TF_PesagemDIF> segunda = mod.F_PesagemDIF();
    QVERIFY(primeira && segunda && primeira != segunda);
    QVERIFY(primeira->isVisible() && segunda->isVisible());
    QCOMPARE(segunda->windowTitle(), QStringLiteral("Pesagem DIF"));
    QCOMPARE(segunda->B_Sair->text(), QStringLiteral("&Salir"));
    QVERIFY(segunda->B_Novo->isHidden() && segunda->B_Grava->isHidden());
    QVERIFY(!segunda->B_Sair->isHidden());
    QVERIFY(avisos.isEmpty());
    // No main dataset: Insert and Ctrl+S reach Novo and Grava harmlessly; Esc closes.
    // The shortcuts reach the form while a control of its active window has the focus.
    auto *campo = new QLineEdit(segunda->clientArea());
    campo->show();
    int saidas = 0;
    segunda->setOnExit(campo, [&] { ++saidas; });
    segunda->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(segunda));
    campo->setFocus();
    QCOMPARE(QApplication::focusWidget(), campo);
    QTest::keyClick(campo, Qt::Key_Insert);
    QTest::keyClick(campo, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(segunda->isVisible());
    QCOMPARE(saidas, 0);
    QTest::keyClick(campo, Qt::Key_Escape);
    // A closed non-modal screen is freed, with whatever it owns.
    QTRY_VERIFY_WITH_TIMEOUT(!segunda, 5000);
    QVERIFY(primeira);

    // Modal, clocks 4 hours apart: the warning, no screen, freed afterwards.
    mod.relogioLocal = [] { return QDateTime::currentDateTime().addSecs(4 * 3600); };
    mod.openScreen(true);
    QCOMPARE(avisos, QStringList{"Data/hora do servidor é muito diferente do computador local."});
    QCOMPARE(ultimo.icon, QMessageBox::Warning);  // a warning with the OK button only
    QCOMPARE(ultimo.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!mod.F_PesagemDIF());

    // Modal, clocks together: the screen shows until the operator closes it.
    mod.relogioLocal = [] { return QDateTime::currentDateTime(); };
    bool vista = false;
    QTimer::singleShot(50, [&] {
        if (auto *t = mod.F_PesagemDIF()) {
            vista = t->isVisible();
            t->close();
        }
    });
    mod.openScreen(true);
    QVERIFY(vista);
    QVERIFY(!mod.F_PesagemDIF());
    QCOMPARE(avisos.size(), 1);

    // A screen the host left open goes with the module.
    mod.exit();
    QVERIFY(!primeira);
    QVERIFY(!mod.DataModule_Library() && !mod.F_Erro());
    QVERIFY(!shell::hasExceptionHandler());
    shell::setMessageHandler({});
    shell::setLanguage(1);
}

void TestModule::dialogosDePesquisa()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb host(dbEngine, false, QStringLiteral("Host"));
    publica({"LANGUAGE=1"});

    modulo::Modulo mod;
    mod.load(QCoreApplication::applicationDirPath());
    // Made when first asked for, each under its name.
    QList<QObject *> dialogos{mod.F_PesquisaGlobal(), mod.F_PesquisaGlobal2(), mod.F_PesquisaGlobal5(),
                              mod.F_PesquisaGlobal5Report()};
    QStringList nomes;
    for (QObject *d : dialogos)
        nomes << (d ? d->objectName() : QStringLiteral("<none>"));
    QCOMPARE(nomes, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                 "F_PesquisaGlobal5Report"}));

    // Once synchronised, a dialog searches through the host's session.
    mod.sync(host.database().session().connectionName());
    {
        db::Query q(QStringLiteral("Host"));
        q.setSql("INSERT INTO velko.velko_session (name, c_value, n_value) VALUES ('PESQUISA', 'achado', 1)");
        q.execSql();
    }
    TF_PesquisaGlobal2 *d2 = mod.F_PesquisaGlobal2();
    ModalWatch escolhe([d2](QWidget *) {
        QTest::qWait(20);
        d2->cxGrid1->selectRow(0);
        d2->B_OK->click();
    });
    const QVariant achado = d2->Open("SELECT c_value FROM velko.velko_session WHERE name = 'PESQUISA'", 1, 1, 1, dialogs::pgSingle);
    QCOMPARE(achado.toString(), QStringLiteral("achado"));

    // LibExit frees the first three, the error form and the data module in
    // that order; the multi-select dialog goes with the application object.
    QStringList liberados;
    dialogos << mod.F_Erro() << mod.DataModule_Library();
    for (QObject *o : dialogos)
        QObject::connect(o, &QObject::destroyed, [&liberados, nome = o->objectName()] { liberados << nome; });
    mod.exit();
    QCOMPARE(liberados, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_Erro",
                                     "DataModule_Library", "F_PesquisaGlobal5Report"}));
    QVERIFY(!mod.F_PesquisaGlobal() && !mod.F_PesquisaGlobal2() && !mod.F_PesquisaGlobal5()
            && !mod.F_PesquisaGlobal5Report());
}

// Label jobs show on the station's widgets while the module is loaded; a job
// still running when the host calls LibExit ends before the data module goes.
void TestModule::etiquetasAteASaida()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb host(dbEngine, true, QStringLiteral("Host"));
    publica({"LANGUAGE=1", "DEFAULT COMPANY=1"});

    auto *tela = &labels::InterfaceEtiquetaTela::instancia();
    QVERIFY(labels::interfaceEtiquetaPadrao() != tela);
    modulo::Modulo mod;
    mod.load(QCoreApplication::applicationDirPath());
    QCOMPARE(labels::interfaceEtiquetaPadrao(), tela);
    mod.sync(host.database().session().connectionName());

    // A job on a layout that does not exist stops at its message, which waits
    // for the operator on this thread.
    labels::TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.codigoEmpresa = 1;
    e.dataAbate = QDate::currentDate();
    e.idLayoutImpressao = 987654;
    e.dataBaseName = QStringLiteral("Data_Base");
    QStringList ordem;
    QObject::connect(mod.DataModule_Library(), &QObject::destroyed, [&ordem] { ordem << "DataModule_Library"; });
    ModalWatch mensagem([&ordem](QWidget *w) {
        ordem << QStringLiteral("mensagem");
        w->close();
    });
    labels::TGeraEtiquetaTesteira::CriarEtq(e, false);
    QCOMPARE(labels::TGeraEtiquetaTesteira::jobsEmAndamento(), 1);
    mod.exit();
    QCOMPARE(labels::TGeraEtiquetaTesteira::jobsEmAndamento(), 0);
    QCOMPARE(ordem, (QStringList{"mensagem", "DataModule_Library"}));
    QVERIFY(labels::interfaceEtiquetaPadrao() != tela);
}

QTEST_MAIN(TestModule)
#include "test_module.moc"
