// The server routines of the suite database, on both engines.
#include "SuiteTestHelpers.h"
#include "TestSuiteDb.h"
#include "db/DatabaseError.h"

#include <QSet>
#include <algorithm>
#include <QTest>
#include <QThread>

using namespace suite_tests;
using testing_support::TestSuiteDb;

namespace {

QString sessionUser()
{
    return scalar(QStringLiteral("SELECT ") + dialect().sessionUser() + QStringLiteral(" AS U FROM DUAL")).toString();
}

// The engine's own message for a statement that must fail.
QString failureOf(const QString &sql)
{
    try {
        exec(sql);
    } catch (const db::DatabaseError &e) {
        return e.message();
    }
    return QString();
}

void insertOccurrenceCatalogue()
{
    exec("INSERT INTO VELKO_PEC.LOCAL_OCORRENCIA (ID_LOCAL_OCORRENCIA, DESCRICAO) VALUES (1, 'Dianteiro')");
    exec("INSERT INTO VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE (ID_TIPO_OCORRENCIA_QUALIDADE, DESCRICAO) VALUES (1, 'Contusão')");
    exec("INSERT INTO VELKO_PEC.OCORRENCIA_QUALIDADE (ID_OCORRENCIA_QUALIDADE, CODIGO, ID_LOCAL_OCORRENCIA, "
         "ID_TIPO_OCORRENCIA_QUALIDADE) VALUES (1, 'CT-DIA', 1, 1)");
}

} // namespace

class TestSuiteRoutines : public QObject {
    Q_OBJECT
private slots:
    void empresaPorSessao_data() { engineTable(); }
    void empresaPorSessao();
    void permissoesDaTela_data();
    void permissoesDaTela();
    void mensagemDeViolacaoReal_data();
    void mensagemDeViolacaoReal();
    void mensagemDeTexto_data();
    void mensagemDeTexto();
    void inconsistenciaContabil_data() { engineTable(); }
    void inconsistenciaContabil();
    void carimboDoLayout_data() { engineTable(); }
    void carimboDoLayout();
    void situacaoDaOrdem_data();
    void situacaoDaOrdem();
    void variaveisDoLotePorSessao_data() { engineTable(); }
    void variaveisDoLotePorSessao();
    void exclusaoDeLoteGuardaMotivo_data();
    void exclusaoDeLoteGuardaMotivo();
    void contaCorrenteDoLote_data() { engineTable(); }
    void contaCorrenteDoLote();
    void logDeIntegracao_data();
    void logDeIntegracao();
    void sequencias_data() { engineTable(); }
    void sequencias();
    void sequenciaEmDuasSessoesAoMesmoTempo_data() { engineTable(); }
    void sequenciaEmDuasSessoesAoMesmoTempo();
    void nlsParameters_data() { engineTable(); }
    void nlsParameters();

private:
    static void engineTable()
    {
        testing_support::engineTable();
    }
};

void TestSuiteRoutines::empresaPorSessao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    auto outra = t.openAnother(QStringLiteral("Outra"));
    auto terceira = t.openAnother(QStringLiteral("Terceira"));

    callProcedure("VELKO.PKG_VELKO.SET_EMPRESA", ":empresa", {{"empresa", 7.0}});
    callProcedure("VELKO.PKG_VELKO.SET_EMPRESA", ":empresa", {{"empresa", 9}}, "Outra");

    QCOMPARE(callFunction("VELKO.PKG_VELKO.Get_Empresa").toInt(), 7);
    QCOMPARE(callFunction("VELKO.PKG_VELKO.Get_Empresa", {}, {}, "Outra").toInt(), 9);
    QVERIFY(callFunction("VELKO.PKG_VELKO.Get_Empresa", {}, {}, "Terceira").isNull());

    // Setting it again replaces the value of that session only.
    callProcedure("VELKO.PKG_VELKO.SET_EMPRESA", ":empresa", {{"empresa", 3}});
    QCOMPARE(callFunction("VELKO.PKG_VELKO.Get_Empresa").toInt(), 3);
    QCOMPARE(callFunction("VELKO.PKG_VELKO.Get_Empresa", {}, {}, "Outra").toInt(), 9);
}

void TestSuiteRoutines::permissoesDaTela_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tela");
    QTest::addColumn<QVariantList>("esperado");  // NO_INSERT, NO_UPDATE, NO_DELETE; null: no row
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " exact screen") << int(e) << "TF_PesagemDIF" << QVariantList{1, 0, 1};
        QTest::newRow(n + " every screen") << int(e) << "TF_Outra" << QVariantList{0, 1, 0};
        QTest::newRow(n + " no screen set") << int(e) << "" << QVariantList{0, 1, 0};
    }
    for (db::Engine e : testing_support::engines())
        QTest::newRow(testing_support::engineName(e).toUtf8() + " no row") << int(e) << "-" << QVariantList{};
}

void TestSuiteRoutines::permissoesDaTela()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, tela);
    QFETCH(QVariantList, esperado);
    TestSuiteDb t(dbEngine);
    const QString user = sessionUser();
    QVERIFY(!user.isEmpty());
    if (!esperado.isEmpty()) {
        exec("INSERT INTO VELKO_RH.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
             "VALUES (:u, 'TF_PESAGEMDIF', 1, 0, 1)",
             {{"u", user}});
        exec("INSERT INTO VELKO_RH.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
             "VALUES (:u, '*', 0, 1, 0)",
             {{"u", user.toLower()}});
    }
    // Another user's restriction never applies to this session.
    exec("INSERT INTO VELKO_RH.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
         "VALUES ('OUTRO_USUARIO', 'TF_PESAGEMDIF', 1, 1, 1)");
    if (tela != QLatin1String("-"))
        callProcedure("VELKO.PKG_VELKO.SET_TELA", ":tela", {{"tela", tela}});

    // The statement of the record form frame, with NVL written portably.
    db::Query q;
    q.setSql(QStringLiteral("SELECT COALESCE(%1,0) NO_INSERT, COALESCE(%2,0) NO_UPDATE, COALESCE(%3,0) NO_DELETE from DUAL")
                 .arg(dialect().routine("velko.pkg_velko.get_NO_INSERT"), dialect().routine("velko.pkg_velko.get_NO_UPDATE"),
                      dialect().routine("velko.pkg_velko.get_NO_DELETE")));
    q.open();
    const QVariantList got{q.fieldByName("NO_INSERT").asInteger(), q.fieldByName("NO_UPDATE").asInteger(),
                           q.fieldByName("NO_DELETE").asInteger()};
    const QVariantList want = esperado.isEmpty() ? QVariantList{0, 0, 0} : esperado;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(got[i].toInt(), want[i].toInt());
    if (esperado.isEmpty())
        QVERIFY(callFunction("velko.pkg_velko.get_NO_INSERT").isNull());
}

void TestSuiteRoutines::mensagemDeViolacaoReal_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("violacao");
    QTest::addColumn<QString>("esperado");  // start of the operator text
    QTest::addColumn<QString>("detalhe");   // the constraint or column named in it
    for (db::Engine e : testing_support::engines()) {
        const bool pg = e == db::Engine::PostgreSQL;
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " unique") << int(e) << "unique" << "Registro já cadastrado"
                                     << (pg ? "motivo_entrada_dif_pkey" : "MOTIVO_ENTRADA_DIF.ID_MOTIVO_ENTRADA_DIF");
        QTest::newRow(n + " foreign key")
            << int(e) << "fk"
            << (pg ? "Registro relacionado não encontrado" : "Operação não permitida: o registro relacionado não existe")
            << (pg ? "registro_abate_ocorrencia_id_ocorrencia_qualidade_fkey" : "");
        QTest::newRow(n + " foreign key parent")
            << int(e) << "fk parent"
            << (pg ? "O registro não pode ser excluído ou alterado" : "Operação não permitida: o registro relacionado não existe")
            << (pg ? "registro_abate_ocorrencia_id_ocorrencia_qualidade_fkey" : "");
        QTest::newRow(n + " not null") << int(e) << "not null" << "Campo obrigatório não informado"
                                       << (pg ? "descricao_motivo_entrada_dif"
                                              : "MOTIVO_ENTRADA_DIF.DESCRICAO_MOTIVO_ENTRADA_DIF");
        QTest::newRow(n + " check") << int(e) << "check" << "Valor inválido para o campo" << (pg ? "ck_rao_banda" : "CK_RAO_BANDA");
        // Another session holds the row (SQLite: the file) in an open transaction.
        QTest::newRow(n + " locked") << int(e) << "lock" << "Registro em uso por outro usuário" << "";
        if (pg) {
            QTest::newRow(n + " lock timeout") << int(e) << "lock timeout" << "Registro em uso por outro usuário" << "";
            QTest::newRow(n + " deadlock") << int(e) << "deadlock" << "Registro em uso por outro usuário" << "";
        }
    }
}

void TestSuiteRoutines::mensagemDeViolacaoReal()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, violacao);
    QFETCH(QString, esperado);
    QFETCH(QString, detalhe);
    TestSuiteDb t(dbEngine);
    insertOccurrenceCatalogue();
    exec("INSERT INTO VELKO_PEC.MOTIVO_ENTRADA_DIF (ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, "
         "DESCRICAO_MOTIVO_ENTRADA_DIF) VALUES (1, 'CIS', 'Cisticercose')");
    exec("INSERT INTO VELKO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_OCORRENCIA_QUALIDADE, BANDA) "
         "VALUES (1, 1, 'A')");

    QString technical;
    if (violacao == QLatin1String("unique"))
        technical = failureOf("INSERT INTO VELKO_PEC.MOTIVO_ENTRADA_DIF (ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, "
                              "DESCRICAO_MOTIVO_ENTRADA_DIF) VALUES (1, 'TUB', 'Tuberculose')");
    else if (violacao == QLatin1String("fk"))
        technical = failureOf("INSERT INTO VELKO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, "
                              "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (2, 999, 'A')");
    else if (violacao == QLatin1String("fk parent"))
        technical = failureOf("DELETE FROM VELKO_PEC.OCORRENCIA_QUALIDADE WHERE ID_OCORRENCIA_QUALIDADE = 1");
    else if (violacao == QLatin1String("not null"))
        technical = failureOf("INSERT INTO VELKO_PEC.MOTIVO_ENTRADA_DIF (ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, "
                              "DESCRICAO_MOTIVO_ENTRADA_DIF) VALUES (2, 'TUB', NULL)");
    else if (violacao == QLatin1String("check"))
        technical = failureOf("INSERT INTO VELKO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, "
                              "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (3, 1, 'X')");
    else if (violacao == QLatin1String("deadlock")) {
        // Two sessions each hold one row and ask for the other's: the server
        // ends one of them.
        exec("INSERT INTO VELKO_PEC.MOTIVO_ENTRADA_DIF (ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, "
             "DESCRICAO_MOTIVO_ENTRADA_DIF) VALUES (2, 'TUB', 'Tuberculose')");
        auto vigia = t.openAnother(QStringLiteral("Vigia"));
        const QString update = QStringLiteral("UPDATE VELKO_PEC.MOTIVO_ENTRADA_DIF SET DESCRICAO_MOTIVO_ENTRADA_DIF = 'x' "
                                              "WHERE ID_MOTIVO_ENTRADA_DIF = :id");
        db::Database &d = t.database();
        d.startTransaction();
        exec(update, {{"id", 1}});
        QString workerError;
        QThread *worker = QThread::create([&] {
            try {
                d.startTransaction();
                exec(update, {{"id", 2}});
                exec(update, {{"id", 1}});
            } catch (const db::DatabaseError &e) {
                workerError = e.message();
            }
            try {
                d.rollback();
            } catch (const db::DatabaseError &) {
            }
        });
        worker->start();
        // Wait until the worker waits for this session's row.
        for (int i = 0; i < 3000 && count("pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
                                          "current_database()", {}, "Vigia") == 0; ++i)
            QThread::msleep(20);
        try {
            exec(update, {{"id", 2}});
        } catch (const db::DatabaseError &e) {
            technical = e.message();
        }
        d.rollback();
        QVERIFY(worker->wait(60000));
        delete worker;
        if (technical.isEmpty())
            technical = workerError;
    } else {
        auto outra = t.openAnother(QStringLiteral("Outra"));
        outra->startTransaction();
        exec("UPDATE VELKO_PEC.MOTIVO_ENTRADA_DIF SET CODIGO_MOTIVO_ENTRADA_DIF = 'CST' WHERE ID_MOTIVO_ENTRADA_DIF = 1",
             {}, "Outra");
        // This session does not wait for it.
        if (dbEngine == db::Engine::SQLite)
            exec("PRAGMA busy_timeout = 0");
        else if (violacao == QLatin1String("lock timeout"))
            exec("SET lock_timeout = 100");
        if (dbEngine == db::Engine::PostgreSQL && violacao == QLatin1String("lock"))
            technical = failureOf("SELECT * FROM VELKO_PEC.MOTIVO_ENTRADA_DIF WHERE ID_MOTIVO_ENTRADA_DIF = 1 FOR UPDATE NOWAIT");
        else
            technical = failureOf("UPDATE VELKO_PEC.MOTIVO_ENTRADA_DIF SET DESCRICAO_MOTIVO_ENTRADA_DIF = 'x' "
                                  "WHERE ID_MOTIVO_ENTRADA_DIF = 1");
        outra->rollback();
        if (dbEngine == db::Engine::SQLite)
            exec("PRAGMA busy_timeout = 15000");
        else
            exec("SET lock_timeout = 0");
    }
    QVERIFY2(!technical.isEmpty(), "the statement must fail");

    // The error dialog's statement.
    const QString operatorText =
        scalar(QStringLiteral("select %1 mensagem from dual").arg(dialect().routine("velko.pkg_erro.mensagem_erro", ":1")),
               {{"1", technical}})
            .toString();
    QVERIFY2(operatorText.startsWith(esperado), qPrintable(technical + " -> " + operatorText));
    QVERIFY2(operatorText.contains(detalhe, Qt::CaseInsensitive), qPrintable(operatorText));
    QVERIFY(operatorText != technical);
}

void TestSuiteRoutines::mensagemDeTexto_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tecnica");
    QTest::addColumn<QString>("esperado");
    const QString emUso = QStringLiteral("Registro em uso por outro usuário. Aguarde alguns instantes e tente novamente.");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " sqlite busy") << int(e) << "database is locked Unable to fetch row" << emUso;
        QTest::newRow(n + " pg lock") << int(e) << "ERROR:  could not obtain lock on row in relation \"lote_entrada\"" << emUso;
        QTest::newRow(n + " deadlock") << int(e) << "ERROR:  deadlock detected" << emUso;
        QTest::newRow(n + " oracle busy") << int(e) << "ORA-00054: resource busy and acquire with NOWAIT specified" << emUso;
        QTest::newRow(n + " missing row") << int(e) << "ERROR:  query returned no rows" << "Registro não encontrado.";
        QTest::newRow(n + " oracle missing row") << int(e) << "ORA-01403: no data found" << "Registro não encontrado.";
        QTest::newRow(n + " oracle unique")
            << int(e) << "ORA-00001: unique constraint (VELKO_PEC.PK_CARCACA) violated"
            << "Registro já cadastrado: o valor informado já existe e não pode se repetir (VELKO_PEC.PK_CARCACA).";
        QTest::newRow(n + " unknown passes") << int(e) << "Sequence VELKO_PEC.SQ_X não existe!"
                                             << "Sequence VELKO_PEC.SQ_X não existe!";
        QTest::newRow(n + " empty passes") << int(e) << "" << "";
    }
}

void TestSuiteRoutines::mensagemDeTexto()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, tecnica);
    QFETCH(QString, esperado);
    TestSuiteDb t(dbEngine);
    QCOMPARE(callFunction("velko.pkg_erro.mensagem_erro", ":1", {{"1", tecnica}}).toString(), esperado);
}

void TestSuiteRoutines::inconsistenciaContabil()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    const QString grava = QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia");
    const QString zera = QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia");
    const QString registra = QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia");

    // Nothing found: recording writes nothing.
    callProcedure(grava);
    QCOMPARE(count("VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);

    const QString args = QStringLiteral(":empresa, :data, :chave, :especie, :documento, :descricao");
    callProcedure(registra, args,
                  {{"empresa", 1}, {"data", QDate(2026, 12, 14)}, {"chave", "NF 120"}, {"especie", "NFE"},
                   {"documento", "120"}, {"descricao", "Conta contábil não informada para o CFOP 5101"}});
    callProcedure(registra, args,
                  {{"empresa", 1}, {"data", QDate(2026, 12, 15)}, {"chave", "NF 121"}, {"especie", "NFE"},
                   {"documento", "121"}, {"descricao", "Centro de custo inativo"}});
    QCOMPARE(count("VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);  // pending until recorded

    callProcedure(grava);
    db::Query q;
    q.setSql("select i.*, substr(i.descricao_erro, 1, 250) descricao from velko_fis.inconsistencia_contabilizacao i "
             "order by i.data, i.especie");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.fieldByName("CODIGO_EMPRESA").asInteger(), 1LL);
    QCOMPARE(q.fieldByName("DATA").asDate(), QDate(2026, 12, 14));
    QCOMPARE(q.fieldByName("CHAVE").asString(), QStringLiteral("NF 120"));
    QCOMPARE(q.fieldByName("DOCUMENTO").asString(), QStringLiteral("120"));
    QCOMPARE(q.fieldByName("DESCRICAO").asString(), QStringLiteral("Conta contábil não informada para o CFOP 5101"));

    // Recording twice does not repeat the rows already written.
    callProcedure(grava);
    QCOMPARE(count("VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 2);

    callProcedure(zera);
    QCOMPARE(count("VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    callProcedure(grava);
    QCOMPARE(count("VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
}

void TestSuiteRoutines::carimboDoLayout()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    exec("INSERT INTO VELKO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, NOVO_LAYOUT, ATIVO) VALUES (12, 'Carcaça', 1, 1)");
    exec("INSERT INTO VELKO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, NOVO_LAYOUT, ATIVO) VALUES (13, 'Outro', 1, 1)");
    const QDateTime before =
        scalar(QStringLiteral("SELECT %1 AS D FROM DUAL").arg(dialect().serverClock())).toDateTime();

    // The block of SetarDataUtilizacaoLayout, as the dialect runs a procedure.
    callProcedure("velko_ven.pkg_layout_exp.setar_data_utilizacao", ":id_layout_exp", {{"ID_LAYOUT_EXP", 12.0}});

    const QDateTime stamp =
        scalar("SELECT DATA_UTILIZACAO FROM VELKO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 12").toDateTime();
    QVERIFY(stamp.isValid());
    QVERIFY2(stamp >= before && stamp <= before.addSecs(120), qPrintable(stamp.toString(Qt::ISODate)));
    QVERIFY(scalar("SELECT DATA_UTILIZACAO FROM VELKO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 13").isNull());
}

void TestSuiteRoutines::situacaoDaOrdem_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("eventos");
    QTest::addColumn<QString>("esperado");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " started") << int(e) << "I" << "Iniciada";
        QTest::newRow(n + " paused") << int(e) << "IP" << "Pausada";
        QTest::newRow(n + " resumed") << int(e) << "IPR" << "Iniciada";
        QTest::newRow(n + " finished") << int(e) << "IPRF" << "Finalizada";
        QTest::newRow(n + " never started") << int(e) << "" << "Não Iniciada";
    }
}

void TestSuiteRoutines::situacaoDaOrdem()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, eventos);
    QFETCH(QString, esperado);
    TestSuiteDb t(dbEngine);
    exec("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Empresa')");
    exec("INSERT INTO VELKO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_PROGRAMADA) VALUES (40, 1, :d)",
         {{"d", QDate(2026, 12, 15)}});
    exec("INSERT INTO VELKO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_PROGRAMADA) VALUES (41, 1, :d)",
         {{"d", QDate(2026, 12, 15)}});
    // Another order's later events do not count for this one.
    exec("INSERT INTO VELKO_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, DATA_HORA, EVENTO) "
         "VALUES (100, 41, :t, 'F')",
         {{"t", QDateTime(QDate(2026, 12, 15), QTime(23, 0))}});
    for (int i = 0; i < eventos.size(); ++i)
        exec("INSERT INTO VELKO_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, DATA_HORA, "
             "EVENTO) VALUES (:id, 40, :t, :e)",
             {{"id", i + 1}, {"t", QDateTime(QDate(2026, 12, 15), QTime(6 + i, 0))}, {"e", QString(eventos.at(i))}});

    // The statement of the box-label validation.
    const QVariant situacao = scalar(
        QStringLiteral("SELECT /*PRG #8214*/ substr(%1,1,30) situacao FROM dual")
            .arg(dialect().routine("velko_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp", ":id_tabela_pcp")),
        {{"id_tabela_pcp", 40.0}});
    QCOMPARE(situacao.toString(), esperado);
}

void TestSuiteRoutines::variaveisDoLotePorSessao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    auto outra = t.openAnother(QStringLiteral("Outra"));
    const QString pkg = QStringLiteral("velko_pcp.pkg_lote_entrada.");

    QVERIFY(callFunction(pkg + "GET_CANCELANDO_IMPRESSAO").isNull());
    callProcedure(pkg + "SET_CANCELANDO_IMPRESSAO", ":v", {{"v", 1}});
    callProcedure(pkg + "SET_MOTIVO_NAO_IMPRESSAO", ":motivo", {{"motivo", "04-Falha na impressão"}});
    QCOMPARE(callFunction(pkg + "GET_CANCELANDO_IMPRESSAO").toInt(), 1);
    QCOMPARE(callFunction(pkg + "GET_MOTIVO_NAO_IMPRESSAO").toString(), QStringLiteral("04-Falha na impressão"));

    QVERIFY(callFunction(pkg + "GET_CANCELANDO_IMPRESSAO", {}, {}, "Outra").isNull());
    QVERIFY(callFunction(pkg + "GET_MOTIVO_NAO_IMPRESSAO", {}, {}, "Outra").isNull());

    callProcedure(pkg + "SET_CANCELANDO_IMPRESSAO", ":v", {{"v", 0}});
    QCOMPARE(callFunction(pkg + "GET_CANCELANDO_IMPRESSAO").toInt(), 0);
}

void TestSuiteRoutines::exclusaoDeLoteGuardaMotivo_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("cancelando");
    QTest::addColumn<int>("registros");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " cancelling") << int(e) << 1 << 1;
        QTest::newRow(n + " plain delete") << int(e) << 0 << 0;
    }
}

void TestSuiteRoutines::exclusaoDeLoteGuardaMotivo()
{
    VELKO_FETCH_ENGINE();
    QFETCH(int, cancelando);
    QFETCH(int, registros);
    TestSuiteDb t(dbEngine);
    exec("INSERT INTO VELKO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO) VALUES (55, '00000123', 18.5)");

    // The cancellation of a label that was not printed.
    db::Database::byAlias("Data_Base").startTransaction();
    callProcedure("velko_pcp.pkg_lote_entrada.SET_CANCELANDO_IMPRESSAO", ":v", {{"v", cancelando}});
    callProcedure("velko_pcp.pkg_lote_entrada.SET_MOTIVO_NAO_IMPRESSAO", ":motivo", {{"motivo", "02-Sem dados"}});
    exec("DELETE FROM velko_pcp.lote_entrada WHERE id_lote_entrada = :id", {{"id", 55.0}});
    callProcedure("velko_pcp.pkg_lote_entrada.SET_CANCELANDO_IMPRESSAO", ":v", {{"v", 0}});
    db::Database::byAlias("Data_Base").commit();

    QCOMPARE(count("VELKO_PCP.LOTE_ENTRADA"), 0);
    QCOMPARE(count("VELKO_PCP.LOTE_ENTRADA_CANCELADO"), registros);
    if (registros) {
        db::Query q;
        q.setSql("SELECT ID_LOTE_ENTRADA, NUMERO_CAIXA, MOTIVO, DATA_CANCELAMENTO FROM VELKO_PCP.LOTE_ENTRADA_CANCELADO");
        q.open();
        QCOMPARE(q.fieldByName("ID_LOTE_ENTRADA").asInteger(), 55LL);
        QCOMPARE(q.fieldByName("NUMERO_CAIXA").asString(), QStringLiteral("00000123"));
        QCOMPARE(q.fieldByName("MOTIVO").asString(), QStringLiteral("02-Sem dados"));
        QVERIFY(q.fieldByName("DATA_CANCELAMENTO").asDateTime().isValid());
    }
}

void TestSuiteRoutines::contaCorrenteDoLote()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    // The reprocessing call: lot, five nulls, product, store, box, date, weight,
    // lot again, movement type and kind, null, 'S', 0.
    const QString args = QStringLiteral(
        ":id, NULL, NULL, NULL, NULL, NULL, :produto, :almox, :caixa, :data, :peso, :id, :tipo, :especie, NULL, 'S', 0");
    const Params p{{"id", 77.0},   {"produto", 3.0},          {"almox", 10.0}, {"caixa", "00000042"},
                   {"peso", 21.35}, {"data", QDate(2026, 12, 15)}, {"tipo", 2.0},   {"especie", "SAI"}};
    callProcedure("velko_pcp.pkg_conta_corrente_lote.incluir", args, p);
    callProcedure("velko_pcp.pkg_conta_corrente_lote.incluir", args, p);

    db::Query q;
    q.setSql("SELECT * FROM velko_pcp.conta_corrente_lote ORDER BY id_conta_corrente_lote");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.fieldByName("ID_LOTE_ENTRADA").asInteger(), 77LL);
    QCOMPARE(q.fieldByName("ID_LOTE_ORIGEM").asInteger(), 77LL);
    QCOMPARE(q.fieldByName("SEQUENCIAL_PRODUTO").asInteger(), 3LL);
    QCOMPARE(q.fieldByName("CODIGO_ALMOXARIFADO").asInteger(), 10LL);
    QCOMPARE(q.fieldByName("NUMERO_CAIXA").asString(), QStringLiteral("00000042"));
    QCOMPARE(q.fieldByName("DATA_MOVIMENTO").asDate(), QDate(2026, 12, 15));
    QCOMPARE(q.fieldByName("PESO").asFloat(), 21.35);
    QCOMPARE(q.fieldByName("ESPECIE_MOVIMENTO").asString(), QStringLiteral("SAI"));
    QCOMPARE(q.fieldByName("ENTRADA_SAIDA").asString(), QStringLiteral("S"));
    QVERIFY(q.fieldByName("ID_NOTA_FISCAL").isNull());
    QVERIFY(q.fieldByName("DATA_CRIACAO").asDateTime().isValid());
    const qlonglong first = q.fieldByName("ID_CONTA_CORRENTE_LOTE").asInteger();
    q.next();
    QVERIFY(q.fieldByName("ID_CONTA_CORRENTE_LOTE").asInteger() > first);
}

void TestSuiteRoutines::logDeIntegracao_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("datahora");
    QTest::addColumn<QDateTime>("esperado");  // invalid: the server clock
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " workstation format") << int(e) << "15/12/2026  10:20:30"
                                                 << QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30));
        QTest::newRow(n + " unreadable") << int(e) << "ontem à tarde" << QDateTime();
    }
}

void TestSuiteRoutines::logDeIntegracao()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, datahora);
    QFETCH(QDateTime, esperado);
    TestSuiteDb t(dbEngine);

    // The block of GravaLogEcotrace, one parameter a line.
    const QString args = QStringLiteral(
        ":id_integracao_recurso,\n :datahora,\n :identificador,\n :chave,\n :situacao,\n :json_envio,\n"
        " :json_retorno,\n :mensagem_retorno");
    const QString json = QStringLiteral("{\"nr_banda\":1,\"peso\":\"123.40\",\"st_chip\":\"982000410000001\"}");
    const QDateTime before =
        scalar(QStringLiteral("SELECT %1 AS D FROM DUAL").arg(dialect().serverClock())).toDateTime();
    for (int i = 0; i < 2; ++i)
        callProcedure("velko_mat.pkg_integracao_log.inserir_log_ecotrace", args,
                      {{"id_integracao_recurso", 2},
                       {"datahora", datahora},
                       {"identificador", "Lote 1001-1 - Sequêncial 1 - Banda 1"},
                       {"chave", 2},
                       {"situacao", i == 0 ? "Executada" : "Falha na Execução"},
                       {"json_envio", json},
                       {"json_retorno", "{\"msg\":\"ok\",\"success\":true}"},
                       {"mensagem_retorno", "ok"}});

    db::Query q;
    q.setSql("SELECT * FROM VELKO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.fieldByName("ID_INTEGRACAO_RECURSO").asInteger(), 2LL);
    QCOMPARE(q.fieldByName("CHAVE").asInteger(), 2LL);
    QCOMPARE(q.fieldByName("IDENTIFICADOR").asString(), QStringLiteral("Lote 1001-1 - Sequêncial 1 - Banda 1"));
    QCOMPARE(q.fieldByName("SITUACAO").asString(), QStringLiteral("Executada"));
    QCOMPARE(q.fieldByName("JSON_ENVIO").asString(), json);
    QCOMPARE(q.fieldByName("MENSAGEM_RETORNO").asString(), QStringLiteral("ok"));
    const QDateTime logged = q.fieldByName("DATA_HORA").asDateTime();
    if (esperado.isValid())
        QCOMPARE(logged, esperado);
    else
        QVERIFY2(logged >= before && logged <= before.addSecs(120), qPrintable(logged.toString(Qt::ISODate)));
    const qlonglong first = q.fieldByName("ID_INTEGRACAO_LOG").asInteger();
    q.next();
    QCOMPARE(q.fieldByName("SITUACAO").asString(), QStringLiteral("Falha na Execução"));
    QVERIFY(q.fieldByName("ID_INTEGRACAO_LOG").asInteger() > first);
}

void TestSuiteRoutines::sequencias()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    const QStringList names{"VELKO_PEC.SQ_REGISTRO_ABATE_DIF", "VELKO_PEC.SQ_CARCACA_PESAGEM",
                            "VELKO_PEC.SQ_REGISTRO_ABATE_OCORRENCIA", "VELKO_PCP.SQ_LOTE_ENTRADA",
                            "VELKO_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE", "VELKO_PCP.SQ_NUMERO_CAIXA",
                            "velko_pcp.sq_producao_automatica"};
    for (const QString &name : names) {
        const QString sql = QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(dialect().nextValue(name));
        const qlonglong a = scalar(sql).toLongLong();
        const qlonglong b = scalar(sql).toLongLong();
        QVERIFY2(a >= 1 && b > a, qPrintable(name));
    }
    try {
        scalar(QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(dialect().nextValue("VELKO_PEC.SQ_NAO_EXISTE")));
        QFAIL("a missing sequence must fail");
    } catch (const db::DatabaseError &e) {
        QVERIFY2(e.message().contains("SQ_NAO_EXISTE", Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

void TestSuiteRoutines::sequenciaEmDuasSessoesAoMesmoTempo()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    const QString sql =
        QStringLiteral("SELECT %1 SEQUENCIAL FROM DUAL").arg(dialect().nextValue("VELKO_PEC.SQ_CARCACA_PESAGEM"));
    // Two threads, each on its own session, take values at the same time; one of
    // them inside a transaction that commits now and then.
    constexpr int kPorThread = 150;
    QList<qlonglong> valores[2];
    QString erros[2];
    QThread *threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = QThread::create([&, i] {
            try {
                db::Database &d = db::Database::byAlias(QStringLiteral("Data_Base"));
                for (int n = 0; n < kPorThread; ++n) {
                    if (i == 1 && n % 10 == 0)
                        d.startTransaction();
                    valores[i] << scalar(sql).toLongLong();
                    if (i == 1 && n % 10 == 9)
                        d.commit();
                }
                d.commit();
            } catch (const std::exception &e) {
                erros[i] = QString::fromUtf8(e.what());
            }
        });
    }
    threads[0]->start();
    threads[1]->start();
    for (QThread *th : threads) {
        QVERIFY(th->wait(120000));
        delete th;
    }
    QVERIFY2(erros[0].isEmpty(), qPrintable(erros[0]));
    QVERIFY2(erros[1].isEmpty(), qPrintable(erros[1]));
    QSet<qlonglong> todos;
    for (const auto &lista : valores)
        for (qlonglong v : lista)
            todos.insert(v);
    QCOMPARE(todos.size(), 2 * kPorThread);
    // Values handed out by committed work are not handed out again.
    QVERIFY(scalar(sql).toLongLong() > *std::max_element(todos.cbegin(), todos.cend()));
}

void TestSuiteRoutines::nlsParameters()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    callProcedure("VELKO.SET_NLS_PARAMETERS");
    QCOMPARE(scalar("SELECT COUNT(*) AS N FROM DUAL").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSuiteRoutines)
#include "test_suite_routines.moc"
