/*
 * Checks the helpers the suite's programs share: terminal name, hex decoding, grid texts, server
 * time, user and company, sequences, lookups, session parameters and the test for a changed
 * record. The first group runs without a database. The others run once per engine and build their
 * own TestSuiteDb, because the helpers receive no connection and use the one that is open. A slot
 * therefore has to create that object before its first call and keep it until the last.
 */
#include "TestSuiteDb.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "shell/DataModule_Library.h"
#include "shell/U_Global_Library.h"
#include "suite/TerminalName.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using testing_support::TestSuiteDb;

class TestGlobalLibrary : public QObject {
    Q_OBJECT
private slots:
    void nomeTerminal_data();
    void nomeTerminal();
    void nomeTerminalFromEnvironment();
    void hexParaTexto_data();
    void hexParaTexto();
    void nomeEmpresaTodasWithoutDatabase();
    void localizacaoDaGrade_data();
    void localizacaoDaGrade();

    // The engine slots share one table filler, so the same body is run for each engine listed
    // there and a new engine needs no change here.
    void servidorUsuarioEmpresa_data() { engines(); }
    void servidorUsuarioEmpresa();
    void proximoSequencial_data() { engines(); }
    void proximoSequencial();
    void retornaValorCampo_data() { engines(); }
    void retornaValorCampo();
    void recuperaParametrosSessao_data() { engines(); }
    void recuperaParametrosSessao();
    void registroAlterado_data() { engines(); }
    void registroAlterado();

private:
    // Kept out of the slots section because Qt Test would otherwise run it as a test of its own.
    void engines()
    {
        testing_support::engineTable();
    }
};

void TestGlobalLibrary::nomeTerminal_data()
{
    QTest::addColumn<QString>("clientName");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("expected");
    // The "set" column separates a variable that is missing from one that is empty, since both
    // have the same text; nomeTerminal() passes a null string for the first.
    QTest::newRow("unset") << "" << false << "balanca-dif" << "BALANCA-DIF";
    QTest::newRow("empty") << "" << true << "balanca-dif" << "BALANCA-DIF";
    QTest::newRow("blanks") << "   " << true << "pc01" << "PC01";
    QTest::newRow("Console") << "Console" << true << "pc01" << "PC01";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << true << "pc01" << "PC01";
    // Three characters are too few for a client name, so the computer name is used; the four
    // letters of "dife" below are accepted.
    QTest::newRow("three characters") << "abc" << true << "pc01" << "PC01";
    QTest::newRow("question mark") << "ab?cd" << true << "pc01" << "PC01";
    QTest::newRow("y diaeresis") << QString("abc\u00FFd") << true << "pc01" << "PC01";
    // Blanks alone are refused, but in front of a real name they are kept and not trimmed.
    QTest::newRow("blanks kept, upper case") << "  dife" << true << "pc01" << "  DIFE";
    QTest::newRow("client name used") << "termdif01" << true << "pc01" << "TERMDIF01";
    // Fifteen characters is the limit for the computer name: "a-very-long-com" remains, in upper
    // case.
    QTest::newRow("computer name cut to 15") << "" << false << "a-very-long-computer-name" << "A-VERY-LONG-COM";
}

void TestGlobalLibrary::nomeTerminal()
{
    QFETCH(QString, clientName);
    QFETCH(bool, set);
    QFETCH(QString, computer);
    QFETCH(QString, expected);
    QCOMPARE(suite::nomeTerminal(set ? clientName : QString(), computer), expected);
}

void TestGlobalLibrary::nomeTerminalFromEnvironment()
{
    // The variable belongs to the whole process, so it is removed again further down; that step
    // also covers the case of a variable that does not exist.
    qputenv("ClientName", "  dife");
    QCOMPARE(RetornaNomeTerminal(), QStringLiteral("  DIFE"));
    qputenv("ClientName", "Console");
    QCOMPARE(RetornaNomeTerminal(), QSysInfo::machineHostName().left(15).toUpper());
    qunsetenv("ClientName");
    QCOMPARE(RetornaNomeTerminal(), QSysInfo::machineHostName().left(15).toUpper());
}

void TestGlobalLibrary::hexParaTexto_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("expected");
    // Four hex digits make one UTF-16 unit, low byte first: 41 00 is U+0041, the letter A.
    QTest::newRow("4100") << QByteArray("4100") << QStringLiteral("A");
    // Digits are read in pairs, and the fifth has no partner, so it adds nothing to the result.
    QTest::newRow("odd digit ignored") << QByteArray("41004") << QStringLiteral("A");
    QTest::newRow("little endian") << QByteArray("C3004200") << QStringLiteral("ÃB");
    QTest::newRow("lower case digits") << QByteArray("e900") << QStringLiteral("é");
    // The length comes from the number of digits and not from how far decoding got: eight digits
    // make two units, and the second stays zero once "zz" stops the loop.
    QTest::newRow("stops at a bad pair, rest zero") << QByteArray("4100zz00") << QString(QStringLiteral("A") + QChar(0));
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestGlobalLibrary::hexParaTexto()
{
    QFETCH(QByteArray, hex);
    QFETCH(QString, expected);
    QCOMPARE(HexParaTexto(hex), expected);
}

void TestGlobalLibrary::nomeEmpresaTodasWithoutDatabase()
{
    // No connection "Data_Base" exists here: touching the database would throw.
    QCOMPARE(RetornaNomeEmpresa(0), QStringLiteral("<Todas>"));
    // Negative numbers mean all companies just as zero does, and are answered before any query.
    QCOMPARE(RetornaNomeEmpresa(-5), QStringLiteral("<Todas>"));
}

void TestGlobalLibrary::localizacaoDaGrade_data()
{
    QTest::addColumn<QString>("conteudo");
    QTest::addColumn<QString>("esperado");
    // No language is chosen here, and the second section is the one used by default. With a single
    // section, as in the next row, the choice is brought back to the one that exists.
    QTest::newRow("second language") << "[Portuguese]\nGridNoData=Sem dados\n[Spanish]\nGridNoData=Sin datos\n"
                                     << "Sin datos";
    QTest::newRow("clamped to the one present") << "[Portuguese]\nGridNoData=Sem dados\n" << "Sem dados";
}

void TestGlobalLibrary::localizacaoDaGrade()
{
    QFETCH(QString, conteudo);
    QFETCH(QString, esperado);
    QTemporaryDir pasta;
    QFile f(pasta.filePath("traducaodevexpress.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo.toUtf8());
    // Closing writes the buffered text to disk; the data module below is given the folder and has
    // to find the complete file.
    f.close();
    TDataModule_Library dm(pasta.path());
    QVERIFY(dm.cxLocalizerActive());
    // The default passed here differs from both translations, so falling back to it would show up
    // as a failure.
    QCOMPARE(dm.textoGrade("GridNoData", "No data"), esperado);
    QCOMPARE(dm.textoGrade("Other", "padrão"), QStringLiteral("padrão"));
}

void TestGlobalLibrary::servidorUsuarioEmpresa()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    // A folder without the translation file leaves the localizer off but does not keep the data
    // module from working.
    TDataModule_Library dm(QStringLiteral("/nonexistent"));
    QVERIFY(!dm.cxLocalizerActive());
    dm.Database1.setSettings(suite::connectionSettings(t.target()));
    // Parameters have to be in place before open(), since the connect handler reads the company
    // from them.
    dm.Database1.params() = QStringList{QStringLiteral("DEFAULT COMPANY=1")};
    dm.Database1.open();  // runs the connect handler: current company 1

    const QDateTime servidor = RetornaDataHoraServidor();
    // The server may run on another machine or lag a little, so two minutes of difference are
    // accepted in either direction.
    QVERIFY(qAbs(servidor.secsTo(QDateTime::currentDateTime())) < 120);
    QVERIFY(!RetornaUsuario().isEmpty());
    QCOMPARE(RetornaEmpresa().toInt(), 1);
    const QString nome = RetornaNomeEmpresa(1);
    QVERIFY(!nome.isEmpty());
    // The fixture's company name is not known here, so the text is compared with its own
    // upper-case form.
    QCOMPARE(nome, nome.toUpper());
    dm.SetEmpresa(7);
    QCOMPARE(RetornaEmpresa().toInt(), 7);
    // An unknown company gives an empty name and no exception.
    QCOMPARE(RetornaNomeEmpresa(987654), QString());

    // The company is 7 at this point, so finding 1 afterwards shows that the handler ran again and
    // replaced a value that is not a number with the default.
    dm.Database1.params() = QStringList{QStringLiteral("DEFAULT COMPANY=abc")};
    dm.Database1.open();
    QCOMPARE(RetornaEmpresa().toInt(), 1);
}

void TestGlobalLibrary::proximoSequencial()
{
    VELKO_FETCH_ENGINE();
    // Not mentioned again in this slot, but it holds the connection that ProximoSequencial uses,
    // so it has to live to the end.
    TestSuiteDb t(dbEngine);
    const double a = ProximoSequencial(QStringLiteral(" VELKO_PEC.SQ_REGISTRO_ABATE_DIF "));
    const double b = ProximoSequencial(QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_DIF"));
    // Sequences may skip numbers, so only growth is required and not a step of one. The first name
    // has blanks around it and must reach the same sequence.
    QVERIFY(b > a);
    // The second name contains a quote and further SQL. It has to be reported as a sequence that
    // does not exist, with the trimmed name in the message, exactly like the first.
    const QStringList ruins{QStringLiteral(" VELKO_PEC.SQ_NAO_HA "), QStringLiteral("x'; drop table y; --")};
    for (const QString &nome : ruins) {
        try {
            ProximoSequencial(nome);
            QFAIL("must fail");
        } catch (const db::DatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Sequence %1 não existe!").arg(nome.trimmed()));
        }
    }
}

void TestGlobalLibrary::retornaValorCampo()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    db::Query ddl;
    ddl.setSql("CREATE TABLE velko.t_lookup (id INTEGER, nome VARCHAR(20), ativo INTEGER)");
    ddl.execSql();
    ddl.setSql("INSERT INTO velko.t_lookup VALUES (1, 'um', 1)");
    ddl.execSql();
    ddl.setSql("INSERT INTO velko.t_lookup VALUES (2, 'dois', 0)");
    ddl.execSql();
    QCOMPARE(RetornaValorCampo("velko.t_lookup", "nome", "id", "", 1).toString(), QStringLiteral("um"));
    // A key given as a double finds the integer key 2.
    QCOMPARE(RetornaValorCampo("velko.t_lookup", "nome", "id", "", 2.0).toString(), QStringLiteral("dois"));
    // Row 2 exists, but its ativo is 0, so the extra condition filters it out. Null stands for "no
    // such row", as it does for the missing key 3.
    QVERIFY(RetornaValorCampo("velko.t_lookup", "nome", "id", "ativo = 1", 2).isNull());
    QVERIFY(RetornaValorCampo("velko.t_lookup", "nome", "id", "", 3).isNull());
    // The key side may be an expression and not just a column: upper(nome) turns the stored "um"
    // into the UM that is searched for.
    QCOMPARE(RetornaValorCampo("velko.t_lookup", "id", "upper(nome)", "", QStringLiteral("UM")).toInt(), 1);
    // The key value is bound, never part of the text.
    QVERIFY(RetornaValorCampo("velko.t_lookup", "nome", "nome", "", QStringLiteral("x' OR '1'='1")).isNull());
}

void TestGlobalLibrary::recuperaParametrosSessao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    // The third value is the sort order, and the first two rows are inserted against it, so
    // insertion order cannot pass for a correct result.
    const QList<std::tuple<QString, QString, int>> linhas{{"*BDE*LANGUAGE", "2", 2},
                                                          {"*BDE*DEFAULT COMPANY", "1", 1},
                                                          {"OUTRO", "x", 3},
                                                          {"*BDE*A*BDE*B", "v", 4}};
    for (const auto &[nome, valor, ordem] : linhas) {
        db::Query ins;
        ins.setSql("INSERT INTO velko.velko_session (name, c_value, n_value) VALUES (:n, :v, :o)");
        ins.paramByName("n").setString(nome);
        ins.paramByName("v").setString(valor);
        ins.paramByName("o").setInteger(ordem);
        ins.execSql();
    }
    // Order values 1, 2 and 4 give the sequence of the lines. The prefix is removed wherever it
    // occurs in a name, which makes *BDE*A*BDE*B into AB, and OUTRO is skipped because it lacks
    // it.
    QCOMPARE(RecuperaParametrosSessao(), QStringLiteral("DEFAULT COMPANY=1\nLANGUAGE=2\nAB=v"));
    db::Query resto;
    resto.setSql("SELECT name FROM velko.velko_session");
    resto.open();
    // Reading also deletes the rows it returned, so a second call finds nothing, while rows
    // without the prefix stay for others.
    QCOMPARE(resto.recordCount(), 1);
    QCOMPARE(resto.fieldByName("name").asString(), QStringLiteral("OUTRO"));
    QCOMPARE(RecuperaParametrosSessao(), QString());
}

void TestGlobalLibrary::registroAlterado()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    QVERIFY(!RegistroAlterado(nullptr));
    // Declared before the query that keeps a pointer to it: locals are destroyed in reverse order,
    // so the query goes first.
    db::UpdateSql upd;
    db::Query q;
    q.setSql("SELECT 1 AS ID, 'a' AS NOME FROM DUAL");
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    QVERIFY(!RegistroAlterado(&q));
    q.open();
    q.edit();
    // Entering edit mode is not yet a change; only the new value assigned below makes the record
    // count as altered.
    QVERIFY(!RegistroAlterado(&q));
    q.fieldByName("NOME").setValue("b");
    QVERIFY(RegistroAlterado(&q));
}

QTEST_MAIN(TestGlobalLibrary)
#include "test_global_library.moc"
