// The station's workflow driven directly, with recorded dialogs and services,
// on the demo slaughter day of both engines.
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "shell/U_Global_Library.h"
#include "station/FluxoPesagemDIF.h"
#include "station/ModeloPesagemDIF.h"
#include "suite/TerminalName.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <atomic>
#include <memory>

using station::FluxoPesagemDIF;
using station::ModeloPesagemDIF;
using station::ParametrosPesagem;

using testing_support::executa;
using testing_support::TestSuiteDb;
using testing_support::valor;
using testing_support::ra;
using testing_support::ocorrenciasDe;

namespace {

// Fixed once when the program starts, so the demo data, the station's opening and the dates in
// expected messages agree even if a run crosses midnight.
const QDate kDia = QDate::currentDate();

// One station on the demo database: created, shown, ready for tags.
struct Estacao {
    // The two recorders must stay declared above the workflow. Members are built in declaration
    // order and destroyed in reverse, and the workflow is constructed with both of them.
    DialogosGravados dialogos;
    ServicosGravados servicos;
    FluxoPesagemDIF fluxo{dialogos, servicos};

    // The order matters: cria has to succeed before mostra shows the screen for the terminal.
    // Failure is thrown because a QVERIFY here would only leave the constructor and let the test
    // continue with a half-started station.
    explicit Estacao(bool terminalDIF = true, const QString &terminal = suite::nomeTerminalLocal())
    {
        // Without this, a registration would include the operator's confirmation pause.
        // pausaSemTravas is the one test that sets it back to a real length.
        fluxo.setPausaConfirmacaoMs(0);
        if (!fluxo.cria(1, QDateTime(kDia, QTime(8, 0))))
            throw std::runtime_error("no storage address");
        fluxo.mostra(terminal, terminalDIF);
    }
    // Does what typing a tag and confirming it does. The result is false when the tag is refused,
    // and a refusal text, if there is one, is then found in dialogos.
    bool le(const QString &tag)
    {
        fluxo.setEtiqueta(tag);
        return fluxo.identifica();
    }
    // Chooses the destination by moving the cursor of the destination list, which is where the
    // workflow reads it from. The tests use ID 4 as the destination that is not weighed.
    void destino(int id) { fluxo.modelo().Q_SiglaTipificacao.locate({QStringLiteral("ID_TIPIFICACAO_GADO")}, {id}); }
};

QVariant cp(const char *coluna, int idRegistro)
{
    // The column name is pasted into the text because SQL placeholders bind values, not
    // identifiers; the carcass ID is bound. The inner join yields no row while the carcass has no
    // weighing linked to it.
    return valor(QStringLiteral("SELECT C.%1 FROM VELKO_PEC.CARCACA_PESAGEM C JOIN VELKO_PEC.REGISTRO_ABATE R "
                                "ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = :ID")
                     .arg(QLatin1String(coluna)),
                 {idRegistro});
}

QVariant dif(const char *coluna, int idRegistro)
{
    // Callers read null in two situations: the carcass has no DIF row at all, or the row exists
    // and the column is empty. A test that needs to tell them apart asks for the row's own ID or
    // counts rows.
    return valor(QStringLiteral("SELECT %1 FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = :ID")
                     .arg(QLatin1String(coluna)),
                 {idRegistro});
}

// The station list as a registration left it shows what reading it whole
// again shows, newest weighing first.
void confereLista(FluxoPesagemDIF &f)
{
    // The checks below return only from this helper when they fail, so a caller that goes on
    // afterwards has to look at QTest::currentTestFailed().
    db::Query &lista = f.modelo().Q_GridPrincipal;
    ModeloPesagemDIF outro;
    // The reference list is opened for the local terminal, so this helper fits only stations
    // created with the default terminal name.
    outro.abreGridPrincipal(kDia, suite::nomeTerminalLocal());
    db::Query &tudo = outro.Q_GridPrincipal;
    // Turns each row into one text with its fields joined by a bar and sorts the texts. The
    // comparison then covers content alone, because rows weighed at the same instant may come back
    // in either order; the loop further down checks the order.
    auto linhas = [](db::Query &q) {
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList v;
            for (int c = 0; c < q.fieldCount(); ++c)
                v << q.value(r, c).toString();
            out << v.join(u'|');
        }
        out.sort();
        return out;
    };
    QCOMPARE(lista.fieldCount(), tudo.fieldCount());
    QCOMPARE(linhas(lista), linhas(tudo));
    const int d = lista.fieldIndex("DATA_PESAGEM");
    // Each row is compared with the one above it, and only an older row above a newer one fails.
    // Equal times pass, as when two halves were stamped alike.
    for (int r = 1; r < lista.recordCount(); ++r)
        QVERIFY(QVariant::compare(lista.value(r - 1, d), lista.value(r, d)) != QPartialOrdering::Less);
    // The rows added to the list after a registration must not remain as unsaved edits, or a later
    // save of the list could try to write them.
    QVERIFY(!lista.updatesPending());
}

// Looks at the connection under the alias that the tests give to TestSuiteDb, which is the one the
// stations work on.
bool transacaoAberta() { return db::Database::byAlias(QStringLiteral("Data_Base")).inTransaction(); }

} // namespace

class TestFluxoPesagem : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the _data slot first and then runs the test once for each row it made, here
    // one row per engine. identificacao and pesoMinimo build their own tables because they need
    // further columns.
    void inicio_data() { testing_support::engineTable(); }
    void inicio();
    void identificacao_data();
    void identificacao();
    void classificacaoAutomatica_data() { testing_support::engineTable(); }
    void classificacaoAutomatica();
    void confirmacaoSemPeso_data() { testing_support::engineTable(); }
    void confirmacaoSemPeso();
    void segundaMetade_data() { testing_support::engineTable(); }
    void segundaMetade();
    void pesoMinimo_data();
    void pesoMinimo();
    void descontoEOrdinal_data() { testing_support::engineTable(); }
    void descontoEOrdinal();
    void recusas_data() { testing_support::engineTable(); }
    void recusas();
    void relatorioFalhaDepoisDoCommit_data() { testing_support::engineTable(); }
    void relatorioFalhaDepoisDoCommit();
    void ocorrencias_data() { testing_support::engineTable(); }
    void ocorrencias();
    void escritaRecusadaDevolveOcorrencias_data() { testing_support::engineTable(); }
    void escritaRecusadaDevolveOcorrencias();
    void outraSessaoEscreveDuranteIdentificacao_data() { testing_support::engineTable(); }
    void outraSessaoEscreveDuranteIdentificacao();
    void duasEstacoes_data() { testing_support::engineTable(); }
    void duasEstacoes();
    void ocorrenciaDeOutraCarcaca_data() { testing_support::engineTable(); }
    void ocorrenciaDeOutraCarcaca();
    void ordinaisDoLoteAoMesmoTempo_data() { testing_support::engineTable(); }
    void ordinaisDoLoteAoMesmoTempo();
    void pausaSemTravas_data() { testing_support::engineTable(); }
    void pausaSemTravas();
};

void TestFluxoPesagem::inicio()
{
    VELKO_FETCH_ENGINE();
    // Each test run gets its own demo database for kDia. It is declared before the stations so
    // that it outlives them.
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    {
        // The station lives in its own block so that it is gone before the parameter changes. The
        // next block builds a new one, which must pick up the new mode when it starts.
        Estacao e;
        QCOMPARE(e.fluxo.modoClassificacaoAutomatica(), 0);
        QVERIFY(!e.fluxo.destinoSemPesagem());   // the default destination is weighed
        e.destino(4);
        QVERIFY(e.fluxo.destinoSemPesagem());
        // No carcass is identified yet, so reading is paused; identificacao checks that an
        // accepted tag clears this flag.
        QVERIFY(e.fluxo.pausa_leitura);
        QVERIFY(e.fluxo.modelo().Q_OcorrenciaGrid.isEmpty());
        QVERIFY(!e.fluxo.modelo().Q_GridPrincipal.isEmpty());
    }
    executa("UPDATE VELKO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2");
    {
        Estacao e;
        QCOMPARE(e.fluxo.modoClassificacaoAutomatica(), 2);
    }
    // Without storage addresses the screen cannot start.
    executa("UPDATE VELKO_PCP.LINHA_PRODUCAO SET ATIVA = 0");
    // Built by hand instead of through Estacao, whose constructor throws when cria fails. Here
    // that failure is the expected result.
    DialogosGravados d;
    ServicosGravados s;
    FluxoPesagemDIF f(d, s);
    QVERIFY(!f.cria(1, QDateTime(kDia, QTime(8, 0))));
}

void TestFluxoPesagem::identificacao_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("carcaca");    // 0: refused
    QTest::addColumn<QString>("banda");
    QTest::addColumn<QString>("mensagem");
    const QString naoA = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.");
    const QString naoDifB = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.");
    const QString dia = kDia.toString(QStringLiteral("dd/MM/yyyy"));
    // A plain badge lets the workflow pick the half: 1024 is carcass 24 with A free, 1011 is
    // carcass 11 with A done, so B. A letter in the 13th position fixes the half: "1024xxxxxxxxB"
    // is four digits, eight fillers and B. A leading R marks a label whose remaining digits are
    // the number, so R0000000000024 is carcass 24 again.
    const struct {
        const char *nome;
        QString tag;
        int carcaca;
        const char *banda;
        QString mensagem;
    } casos[] = {
        {"badge-half-A-free", "1024", 24, "A", {}},
        {"badge-half-A-weighed", " 1011 ", 11, "B", {}},
        {"badge-blank-stored", "1007xxxxxxxxB", 0, "B", naoDifB},
        {"B-at-13-free", "1024xxxxxxxxB", 24, "B", {}},
        {"A-at-13-classified", "1011xxxxxxxxA", 0, "A", naoA},
        {"both-halves-done", "1001", 0, "B", naoDifB},
        {"classified-on-line", "1016", 0, "A", naoA},
        {"label-tag", "R0000000000024", 24, "A", {}},
        {"label-tag-other-day", "R0000000000201", 0, "A",
         QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (\"R0000000000201\") "
                        "e na Data Abate (\"%1\") . Por Favor verifique.").arg(dia)},
        {"RA-is-a-badge", "RA24", 0, "A",
         QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"RA24\") e na Data Abate (\"%1\") . "
                        "Por Favor verifique.").arg(dia)},
        {"label-not-a-number", "R00000000X0024", 0, "A", QStringLiteral("'00000000X0024' não é um número inteiro válido")},
    };
    // Crosses every case with every engine. The engine name is part of the row name, so a failure
    // shows which of the two it belongs to.
    for (db::Engine e : testing_support::engines())
        for (const auto &c : casos)
            QTest::addRow("%s-%s", qPrintable(testing_support::engineName(e)), c.nome)
                << int(e) << c.tag << c.carcaca << QString::fromLatin1(c.banda) << c.mensagem;
}

void TestFluxoPesagem::identificacao()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, tag);
    QFETCH(int, carcaca);
    QFETCH(QString, banda);
    QFETCH(QString, mensagem);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    // The spies are attached after the station has started, so signals sent while it was opening
    // are not counted. The exact counts of paraPesagem below depend on that.
    QSignalSpy para(&e.fluxo, &FluxoPesagemDIF::paraPesagem);
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QSignalSpy bandas(&e.fluxo, &FluxoPesagemDIF::bandaDefinida);
    const bool aceita = e.le(tag);
    QCOMPARE(aceita, carcaca != 0);
    QVERIFY(!transacaoAberta());   // identification never holds the database
    if (aceita) {
        QCOMPARE(e.fluxo.modelo().Q_RegistroAbate.fieldByName("ID_REGISTRO_ABATE").asInteger(), carcaca);
        QCOMPARE(e.fluxo.vBanda, banda);
        // The tag is kept without its surrounding blanks, as the case " 1011 " shows.
        QCOMPARE(e.fluxo.CodBarra, tag.trimmed());
        QVERIFY(!e.fluxo.pausa_leitura);
        QVERIFY(e.fluxo.carcacaPronta());
        const ParametrosPesagem &pesagem = e.fluxo.parametrosPesagem();
        QVERIFY(pesagem.tara == 1.5 || pesagem.tara == 1.2);   // tare of the species group
        QVERIFY(pesagem.pesoMinimo >= 40);
        QCOMPARE(pesagem.fatores.tipo_fator, QStringLiteral("K"));
        QCOMPARE(status.last().at(1).toString(), QStringLiteral("Aguardando Pesagem .. "));
        QCOMPARE(para.count(), 0);
        QVERIFY(e.dialogos.todas().isEmpty());
    } else {
        // Comparing the whole list also proves that a refusal shows exactly one dialog, not a
        // second one on top of it.
        QCOMPARE(e.dialogos.todas(), QStringList{mensagem});
        QVERIFY(e.fluxo.CodBarra.isEmpty());
        QVERIFY(e.fluxo.pausa_leitura);
        QVERIFY(!e.fluxo.carcacaPronta());
        QCOMPARE(para.count(), 1);   // a running weighing stops
    }
    // The message starting with a quote belongs to the label that is not a number. That one fails
    // before a half is determined, so the spy may be empty and first() must not be called. In the
    // other cases the half is announced even when the tag is refused.
    if (!mensagem.startsWith(QLatin1String("'")))
        QCOMPARE(bandas.first().at(0).toString(), banda);
}

void TestFluxoPesagem::classificacaoAutomatica()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    executa("UPDATE VELKO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 1");
    // Carcass 24 gets no grade for half A (0) and grade 5 for half B, so a single carcass shows
    // both the refusal and the acceptance.
    executa("UPDATE VELKO_PEC.REGISTRO_ABATE SET ID_CLASSIFICACAO_AUTO = 0, ID_CLASSIFICACAO_AUTO_B = 5, "
            "ID_QUALIDADE_B = 5 WHERE ID_REGISTRO_ABATE = 24");
    {
        // Mode 1: the carcass must carry the grade of the half.
        Estacao e;
        QVERIFY(!e.le("1024"));
        QCOMPARE(e.dialogos.erros, QStringList{QStringLiteral(
                     "OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por favor verifique.")});
        // The same carcass passes once the letter selects half B, because the check looks at the
        // grade of the half being identified and not at both.
        QVERIFY(e.le("1024xxxxxxxxB"));
        QCOMPARE(e.fluxo.modelo().Q_QualidadeCarcaca.fieldByName("ID_QUALIDADE_CARCACA").asInteger(), 5);
    }
    executa("UPDATE VELKO_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2");
    {
        // Mode 2: the service's grade, or the identification stops.
        Estacao e;
        e.servicos.qualidadeAutomatica = 2;
        QVERIFY(e.le("1025"));
        // The recorded call holds the badge, the half as a number and the slaughter date. Half A
        // is sent as 1 and half B as 2, as the query for 1026 further down shows; there the
        // fillers and the letter are left out of the badge.
        QCOMPARE(e.servicos.chamadas, QStringList{QStringLiteral("consulta 1025 1 %1").arg(kDia.toString(Qt::ISODate))});
        QCOMPARE(e.fluxo.modelo().Q_QualidadeCarcaca.fieldByName("ID_QUALIDADE_CARCACA").asInteger(), 2);
        // An invalid QVariant stands for a service that has no grade to give. The identification
        // must then fail and leave reading paused with no transaction open.
        e.servicos.qualidadeAutomatica = QVariant();
        QVERIFY(!e.le("1026xxxxxxxxB"));
        QVERIFY(e.servicos.chamadas.last().startsWith(QLatin1String("consulta 1026 2")));
        QVERIFY(e.fluxo.pausa_leitura);
        QVERIFY(!transacaoAberta());
        // The next carcass finds the quality list open again.
        e.servicos.qualidadeAutomatica = 4;
        QVERIFY(e.le("1027"));
        QCOMPARE(e.fluxo.modelo().Q_QualidadeCarcaca.fieldByName("ID_QUALIDADE_CARCACA").asInteger(), 4);
    }
}

void TestFluxoPesagem::confirmacaoSemPeso()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.destino(4);   // not weighed
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QVERIFY(e.le("1024"));
    // Both limits come from the server's clock, the one that stamps the registration, so the test
    // does not depend on the local clock agreeing with it.
    const QDateTime antes = RetornaDataHoraServidor();
    e.fluxo.confirmaSemPeso();
    const QDateTime depois = RetornaDataHoraServidor();
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QVERIFY(!transacaoAberta());
    QCOMPARE(ra("CLASSIFICADO_DIF", 24).toInt(), 1);
    QCOMPARE(ra("CLASSIFICADO", 24).toInt(), 1);
    QCOMPARE(ra("ID_TIPIFICACAO", 24).toInt(), 4);
    QVERIFY(!ra("DATA_PESAGEM_BANDA_A", 24).isNull());
    QVERIFY(ra("DATA_PESAGEM_BANDA_B", 24).isNull());
    // Stamped with the server's time of the registration and the session's user.
    const QDateTime pesagem = ra("DATA_PESAGEM_BANDA_A", 24).toDateTime();
    QVERIFY2(antes <= pesagem && pesagem <= depois, qPrintable(pesagem.toString(Qt::ISODate)));
    // Weighing and classification must carry the very same value, so the registration has to take
    // the time once and use it for both columns.
    QCOMPARE(ra("DATA_CLASSIFICACAO", 24).toDateTime(), pesagem);
    QCOMPARE(ra("USUARIO_CLASSIFICACAO", 24).toString(), RetornaUsuario());
    // Guards the comparison above, which would also succeed if both names were empty.
    QVERIFY(!RetornaUsuario().isEmpty());
    QCOMPARE(ra("ULTIMO_PONTO_ATUALIZADO", 24).toString(), QStringLiteral("DIF"));
    QCOMPARE(cp("PESO1", 24).toDouble(), 0.0);
    const int especie = ra("ID_ESPECIE", 24).toInt();
    // Class IDs in the demo data are the species ID times ten plus a running number, so species 2
    // has 21 as its first class. The stored weight stays 0 even though a class is assigned.
    QCOMPARE(cp("ID_CLASSIFICACAO_PESAGEM", 24).toInt(), especie * 10 + 1);   // the class holding 0.1
    QCOMPARE(cp("LOCAL_PESAGEM_DIF", 24).toString(), QStringLiteral("D"));
    QCOMPARE(cp("NOME_TERMINAL", 24).toString(), suite::nomeTerminalLocal());
    QCOMPARE(dif("PESO_BANDA1_SAIDA", 24).toDouble(), 0.0);
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("Aguardando Leitura Crachá.. "));
    const qlonglong idPesagem = cp("ID_CARCACA_PESAGEM", 24).toLongLong();
    // The calls are compared in order: classification, then the lot's report, then the label,
    // which carries the ID of the weighing row just created. The extra parentheses keep the commas
    // of the braces from being read as macro arguments.
    QCOMPARE(e.servicos.chamadas, (QStringList{QStringLiteral("classificacao A"),
                                               QStringLiteral("resgate 24 %1").arg(ra("ID_LOTE_ABATE", 24).toInt()),
                                               QStringLiteral("etiqueta A %1").arg(idPesagem)}));
    QVERIFY(e.fluxo.etiqueta().isEmpty());
    // The new half heads the station list.
    db::Query &lista = e.fluxo.modelo().Q_GridPrincipal;
    // Record numbers start at 0 here, so the cursor must stand on the first row, and that row must
    // be the new weighing.
    QCOMPARE(lista.recNo(), 0);
    QCOMPARE(lista.fieldByName("ID_CARCACA_PESAGEM").asInteger(), idPesagem);
    confereLista(e.fluxo);
    // A failed check inside confereLista ends only the helper. Without this test the function
    // would run on and report follow-up errors.
    if (QTest::currentTestFailed())
        return;
    // A second confirmation has no tag to act on.
    e.fluxo.confirmaSemPeso();
    QCOMPARE(e.dialogos.erros, QStringList{QStringLiteral("Informe a Etiqueta.")});
}

void TestFluxoPesagem::segundaMetade()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // Half A of carcass 11 is already weighed in the demo data. Its row ID, its weight and the
    // number of weighing rows are noted first, to show that half B is added to the existing row
    // instead of creating another.
    const qlonglong idPesagem = cp("ID_CARCACA_PESAGEM", 11).toLongLong();
    const double pesoA = cp("PESO1", 11).toDouble();
    const int linhas = valor("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM").toInt();
    Estacao e;
    QVERIFY(e.le("1011"));
    QCOMPARE(e.fluxo.vBanda, QStringLiteral("B"));
    e.fluxo.RegistraPesagemDIF(130);
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM").toInt(), linhas);
    QCOMPARE(cp("ID_CARCACA_PESAGEM", 11).toLongLong(), idPesagem);
    QCOMPARE(cp("PESO1", 11).toDouble(), pesoA);
    QCOMPARE(cp("PESO2", 11).toDouble(), 130.0);
    // The registration leaves this query on the class it chose, so its limits can be checked
    // directly. The class goes by the sum of both halves: with 120 on half A and 130 now, 250 has
    // to lie between them.
    db::Query &c = e.fluxo.modelo().Q_ClassifPeso;
    QVERIFY(c.fieldByName("PESO_INICIAL").asFloat() <= pesoA + 130 && pesoA + 130 <= c.fieldByName("PESO_FINAL").asFloat());
    QCOMPARE(cp("ID_CLASSIFICACAO_PESAGEM", 11).toInt(), c.fieldByName("ID_CLASSIFICACAO_PESAGEM").asInteger());
    // The DIF row keeps only the exit weight of the half just registered.
    QVERIFY(dif("PESO_BANDA1_SAIDA", 11).isNull());
    QCOMPARE(dif("PESO_BANDA2_SAIDA", 11).toDouble(), 130.0);
    QCOMPARE(ra("CLASSIFICADO_DIF_BANDA_B", 11).toInt(), 1);
    QVERIFY(!ra("DATA_PESAGEM_BANDA_B", 11).isNull());
    QCOMPARE(ra("DATA_CLASS_BANDA_B", 11).toDateTime(), ra("DATA_PESAGEM_BANDA_B", 11).toDateTime());
    QCOMPARE(ra("USUARIO_CLASS_BANDA_B", 11).toString(), RetornaUsuario());
    QCOMPARE(ra("CLASSIFICADO_DIF", 11).toInt(), 1);   // half A untouched
    QCOMPARE(ra("ULTIMA_BANDA_CLASSIFICADA", 11).toString(), QStringLiteral("B"));
    QCOMPARE(e.servicos.chamadas.first(), QStringLiteral("classificacao B"));
    // Both halves' rows in the list show the new total.
    const int linhasLista = e.fluxo.modelo().Q_GridPrincipal.recordCount();
    confereLista(e.fluxo);
    if (QTest::currentTestFailed())
        return;
    db::Query &lista = e.fluxo.modelo().Q_GridPrincipal;
    int daCarcaca = 0;
    // The list has one row per half, so the carcass appears twice. The row of half A was in the
    // list before this registration and has to be updated as well, or it would still show the old
    // total.
    for (lista.first(); !lista.eof(); lista.next()) {
        if (lista.fieldByName("ID_CARCACA_PESAGEM").asInteger() == idPesagem) {
            ++daCarcaca;
            QCOMPARE(lista.fieldByName("Total").asFloat(), pesoA + 130);
        }
    }
    QCOMPARE(daCarcaca, 2);
    QVERIFY(linhasLista >= 2);
}

void TestFluxoPesagem::pesoMinimo_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<double>("acima");
    QTest::addColumn<bool>("aceito");
    // The minimum itself is refused and only a heavier half is accepted. With a minimum of 40, a
    // weight of 40.0 fails and 40.1 passes.
    for (db::Engine e : testing_support::engines()) {
        QTest::addRow("%s-equal", qPrintable(testing_support::engineName(e))) << int(e) << 0.0 << false;
        QTest::addRow("%s-just-above", qPrintable(testing_support::engineName(e))) << int(e) << 0.1 << true;
    }
}

void TestFluxoPesagem::pesoMinimo()
{
    VELKO_FETCH_ENGINE();
    QFETCH(double, acima);
    QFETCH(bool, aceito);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QSignalSpy som(&e.fluxo, &FluxoPesagemDIF::somErro);
    QVERIFY(e.le("1030"));
    // The minimum is read after the tag is identified, because the identification is what fills
    // the weighing parameters for this carcass.
    e.fluxo.RegistraPesagemDIF(e.fluxo.parametrosPesagem().pesoMinimo + acima);
    QVERIFY(!transacaoAberta());
    if (aceito) {
        QVERIFY(e.dialogos.erros.isEmpty());
        QCOMPARE(ra("CLASSIFICADO_DIF", 30).toInt(), 1);
        return;
    }
    QCOMPARE(e.dialogos.erros, QStringList{QStringLiteral("Peso miníno inválido para está espécie!")});
    // The first argument of the status signal marks the message as an error; the second is its
    // text.
    QCOMPARE(status.last().at(0).toBool(), true);
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("Erro ao Registrar Pesagem"));
    QVERIFY(som.count() >= 1);
    // Nothing of the registration stays: no weighing row, no DIF row, no flag.
    QVERIFY(ra("CLASSIFICADO_DIF", 30).isNull());
    QVERIFY(ra("ID_CARCACA_PESAGEM", 30).isNull());
    QVERIFY(dif("ID_REGISTRO_ABATE_DIF", 30).isNull());
    QVERIFY(e.servicos.chamadas.isEmpty());
}

void TestFluxoPesagem::descontoEOrdinal()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    executa("UPDATE VELKO_PEC.PARAMETROS SET UTILIZA_DESCONTO_DEFAULT_PRECO = 1, PERC_DESCONTO_ACERTO_PRECO = 2.5");
    Estacao e;
    // Carcass 41 opens lot 2, where no half was weighed yet.
    QVERIFY(e.le("1041"));
    e.fluxo.RegistraPesagemDIF(102);   // 102 - 2.5 % = 99.45: the class up to 100
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    const int especie = ra("ID_ESPECIE", 41).toInt();
    // The class is chosen by the reduced weight, while the row keeps the full 102 together with
    // the percentage. Taking the discount off before storing would lose the scale's reading and
    // apply it twice later.
    QCOMPARE(cp("ID_CLASSIFICACAO_PESAGEM", 41).toInt(), especie * 10 + 1);
    QCOMPARE(cp("PESO1", 41).toDouble(), 102.0);   // stored unreduced
    QCOMPARE(cp("PERCENTUAL_DESCONTO_PESO", 41).toDouble(), 2.5);
    // This is the running number of the half within its lot, not within the day. It starts at 1
    // because lot 2 has no weighing yet, and the registration of carcass 42 below then gets 2.
    QCOMPARE(cp("CARCACA1", 41).toInt(), 1);
    QCOMPARE(cp("TARA", 41).toDouble(), e.fluxo.parametrosPesagem().tara);
    // The next half of the lot is the second.
    QVERIFY(e.le("1042"));
    e.fluxo.RegistraPesagemDIF(140);
    QCOMPARE(cp("CARCACA1", 42).toInt(), 2);
}

void TestFluxoPesagem::recusas()
{
    VELKO_FETCH_ENGINE();
    // The blocks share one database but each has its own stations and recorders, so every dialog
    // list starts empty. Their order counts: the second block relies on carcass 24 still being
    // unregistered after the first.
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    {
        // A terminal that is not the DIF's identifies but never registers.
        Estacao e(false);
        QVERIFY(e.le("1024"));
        e.fluxo.RegistraPesagemDIF(120);
        QCOMPARE(e.dialogos.erros,
                 QStringList{QStringLiteral("É Necessário informar o terminal do DIF nos parâmetros de produção.")});
        QVERIFY(ra("CLASSIFICADO_DIF", 24).isNull());
        QVERIFY(!transacaoAberta());
    }
    {
        // Confirmation with a tag typed but not identified: that tag is identified first.
        Estacao e;
        e.destino(4);
        QVERIFY(e.le("1024"));
        // Typing alone does not identify. At this point the workflow still holds carcass 24 while
        // the field shows 1025, and confirming must not register the old carcass under the new
        // tag.
        e.fluxo.setEtiqueta("1025");
        e.fluxo.confirmaSemPeso();
        QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
        QCOMPARE(ra("CLASSIFICADO_DIF", 25).toInt(), 1);
        QVERIFY(ra("CLASSIFICADO_DIF", 24).isNull());
        // ... and a typed tag that is refused registers nothing.
        e.fluxo.setEtiqueta("1016");
        e.fluxo.confirmaSemPeso();
        QCOMPARE(e.dialogos.erros, QStringList{QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.")});
        // The demo data's own mark remains; a registration by this station would have replaced it
        // with DIF.
        QCOMPARE(ra("ULTIMO_PONTO_ATUALIZADO", 16).toString(), QStringLiteral("CLF"));
    }
    {
        // A weighed destination confirmed with weight 0: the class of this carcass's total.
        Estacao e;
        QVERIFY(e.le("1031"));
        e.fluxo.RegistraPesagemDIF(0);
        QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
        QCOMPARE(cp("ID_CLASSIFICACAO_PESAGEM", 31).toInt(), ra("ID_ESPECIE", 31).toInt() * 10 + 1);
    }
    {
        // Another station registered the half between identification and registration.
        Estacao a;
        Estacao b;
        QVERIFY(a.le("1032"));
        // Both stations accept the tag because neither has written yet. The state is therefore
        // checked again at registration, where the second one is refused and the first one's
        // weight of 150 stays.
        QVERIFY(b.le("1032"));
        b.fluxo.RegistraPesagemDIF(150);
        QVERIFY(b.dialogos.erros.isEmpty());
        a.fluxo.RegistraPesagemDIF(120);
        QCOMPARE(a.dialogos.erros, QStringList{QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.")});
        QCOMPARE(cp("PESO1", 32).toDouble(), 150.0);
        QVERIFY(!transacaoAberta());
    }
}

void TestFluxoPesagem::relatorioFalhaDepoisDoCommit()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    // The recorded services fail with this text when the report is requested, which happens after
    // the weighing has been committed.
    e.servicos.falhaRelatorio = QStringLiteral("Serviço indisponível");
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QVERIFY(e.le("1024"));
    e.fluxo.RegistraPesagemDIF(120);
    QCOMPARE(e.dialogos.erros, QStringList{QStringLiteral("Serviço indisponível")});
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("Erro ao Registrar Pesagem"));
    QCOMPARE(ra("CLASSIFICADO_DIF", 24).toInt(), 1);   // the weighing stays
    QCOMPARE(cp("PESO1", 24).toDouble(), 120.0);
    // The report comes before the label, so a failed report must also stop the label from being
    // requested.
    for (const QString &c : e.servicos.chamadas)
        QVERIFY2(!c.startsWith(QLatin1String("etiqueta")), qPrintable(c));
    QVERIFY(!transacaoAberta());
}

void TestFluxoPesagem::ocorrencias()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    // References to the model's own queries, not copies: rows added or removed by the workflow
    // show up here, and moving the catalogue's cursor selects the occurrence that
    // adicionaOcorrencia takes.
    db::Query &lista = e.fluxo.modelo().Q_OcorrenciaGrid;
    db::Query &catalogo = e.fluxo.modelo().Q_Ocorrencia;
    catalogo.locate({"ID_OCORRENCIA_QUALIDADE"}, {1});
    e.fluxo.setBandaCombo("A");
    e.fluxo.adicionaOcorrencia();
    e.fluxo.setBandaCombo("B");
    e.fluxo.adicionaOcorrencia();
    QCOMPARE(lista.recordCount(), 2);
    // The catalogue and the combo have not moved, so this repeats occurrence 1 for half B. The
    // pair of occurrence and half must be unique; occurrence 1 was accepted before for A and for
    // B.
    e.fluxo.adicionaOcorrencia();
    QCOMPARE(e.dialogos.erros, QStringList{QStringLiteral("Ocorrência já informada para essa banda!")});
    QCOMPARE(lista.recordCount(), 2);
    QCOMPARE(lista.fieldByName("DESCRICAO_TIPO").asString(), QStringLiteral("Contusão"));
    QCOMPARE(lista.fieldByName("CODIGO").asString(), QStringLiteral("CT-DIA"));
    e.fluxo.setBandaCombo("AB");
    catalogo.locate({"ID_OCORRENCIA_QUALIDADE"}, {4});
    // Both halves together make a single row, so the list grows from 2 to 3 and not to 4.
    e.fluxo.adicionaOcorrencia();
    QCOMPARE(lista.recordCount(), 3);

    // Removal: "No" keeps the row; "Yes" drops a waiting row without writing the others.
    e.dialogos.resposta = false;
    // Removal acts on the current row, so the cursor is placed explicitly before each attempt.
    lista.first();
    e.fluxo.removeOcorrencia();
    QCOMPARE(lista.recordCount(), 3);
    e.dialogos.resposta = true;
    lista.first();
    e.fluxo.removeOcorrencia();
    QCOMPARE(e.dialogos.perguntas.last(), QStringLiteral("Deseja Excluir a Ocorrência?"));
    QCOMPARE(lista.recordCount(), 2);
    // Waiting rows have no carcass yet and exist only in the list. Finding one in the table would
    // mean that removing a row had saved the remaining ones too.
    QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IS NULL").toInt(), 0);

    // The waiting rows get the carcass and its half at registration, once.
    QVERIFY(e.le("1024"));
    e.fluxo.RegistraPesagemDIF(120);
    // The one error is the duplicate refused earlier in this test; the recorder keeps it, and the
    // registration must add none.
    QVERIFY2(e.dialogos.erros.size() == 1, qPrintable(e.dialogos.erros.join('\n')));
    QCOMPARE(ocorrenciasDe(24), 2);
    // Both remaining rows take the half being registered, whatever was set in the combo when they
    // were typed.
    QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 24 "
                   "AND BANDA = 'A'").toInt(), 2);
    QVERIFY(lista.isEmpty());
    QVERIFY(e.le("1024"));   // half B next
    catalogo.locate({"ID_OCORRENCIA_QUALIDADE"}, {2});
    e.fluxo.adicionaOcorrencia();   // with a tag: the identified half, whatever the combo shows
    QCOMPARE(lista.fieldByName("BANDA").asString(), QStringLiteral("B"));
    QCOMPARE(lista.fieldByName("ID_REGISTRO_ABATE").asInteger(), 24);
    e.fluxo.RegistraPesagemDIF(125);
    // Two occurrences came with half A and one with half B. A total of 3 shows that the earlier
    // rows were not written a second time.
    QCOMPARE(ocorrenciasDe(24), 3);
    QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IS NULL").toInt(), 0);
}

// The server refuses one write of the half (here the weighing row): nothing of
// the half stays, and occurrences typed before any carcass was read wait
// again, to go with the next carcass registered, once.
void TestFluxoPesagem::escritaRecusadaDevolveOcorrencias()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // Both branches refuse a new weighing above 900, so 950 fails in the server while the later
    // 120 goes through. SQLite puts the condition and the error in the trigger itself; PostgreSQL
    // needs a separate trigger function, which returns NEW to let the other rows in.
    if (dbEngine == db::Engine::SQLite) {
        executa(QStringLiteral("CREATE TRIGGER velko_pec.recusa_peso BEFORE INSERT ON velko_pec.carcaca_pesagem "
                               "WHEN NEW.PESO1 > 900 BEGIN SELECT RAISE(ABORT, 'peso recusado'); END"));
    } else {
        executa(QStringLiteral("CREATE FUNCTION velko_pec.recusa_peso() RETURNS trigger LANGUAGE plpgsql AS $$ "
                               "BEGIN IF NEW.PESO1 > 900 THEN RAISE EXCEPTION 'peso recusado'; END IF; "
                               "RETURN NEW; END $$"));
        executa(QStringLiteral("CREATE TRIGGER recusa_peso BEFORE INSERT ON velko_pec.carcaca_pesagem "
                               "FOR EACH ROW EXECUTE FUNCTION velko_pec.recusa_peso()"));
    }
    Estacao e;
    db::Query &lista = e.fluxo.modelo().Q_OcorrenciaGrid;
    e.fluxo.modelo().Q_Ocorrencia.locate({"ID_OCORRENCIA_QUALIDADE"}, {1});
    e.fluxo.setBandaCombo("A");
    e.fluxo.adicionaOcorrencia();
    e.fluxo.modelo().Q_Ocorrencia.locate({"ID_OCORRENCIA_QUALIDADE"}, {4});
    e.fluxo.adicionaOcorrencia();
    QCOMPARE(lista.recordCount(), 2);

    QVERIFY(e.le("1024"));
    e.fluxo.RegistraPesagemDIF(950);
    QCOMPARE(e.dialogos.erros.size(), 1);
    // Only part of the text is compared, because the database and the driver add their own words
    // around the trigger's message.
    QVERIFY2(e.dialogos.erros.first().contains(QLatin1String("peso recusado")), qPrintable(e.dialogos.erros.join("\n----\n")));
    QVERIFY(!transacaoAberta());
    QVERIFY(ra("CLASSIFICADO_DIF", 24).toInt() != 1);
    QVERIFY(ra("ID_CARCACA_PESAGEM", 24).isNull());
    QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 24").toInt(), 0);
    QCOMPARE(ocorrenciasDe(24), 0);
    // The list had already been handed to the failed registration. Both rows must be back and, as
    // the loop checks, without the link to carcass 24, or they would be taken for another
    // carcass's on the next read.
    QCOMPARE(lista.recordCount(), 2);
    QStringList codigos;
    for (lista.first(); !lista.eof(); lista.next()) {
        QVERIFY(lista.fieldByName("ID_REGISTRO_ABATE").asInteger() == 0);
        codigos << lista.fieldByName("CODIGO").asString();
    }
    QCOMPARE(codigos.size(), 2);
    QVERIFY2(codigos.first() != codigos.last(), qPrintable(codigos.join(',')));   // each row's own code, as typed

    QVERIFY(e.le("1025"));
    e.fluxo.RegistraPesagemDIF(120);
    // Still the one error from the refused weighing, so the second registration went through
    // without a dialog.
    QCOMPARE(e.dialogos.erros.size(), 1);
    QCOMPARE(cp("PESO1", 25).toDouble(), 120.0);
    QCOMPARE(ocorrenciasDe(25), 2);
    QCOMPARE(ocorrenciasDe(24), 0);
    QVERIFY(lista.isEmpty());
    confereLista(e.fluxo);
}

void TestFluxoPesagem::outraSessaoEscreveDuranteIdentificacao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    QVERIFY(e.le("1024"));
    // The label worker's own session writes while the operator places the half.
    auto outra = t.openAnother(QStringLiteral("Etiquetas"));
    db::Query q(QStringLiteral("Etiquetas"));
    q.setSql("UPDATE VELKO_PEC.CARCACA_PESAGEM SET IMPRESSO = 1 WHERE ID_CARCACA_PESAGEM = 1");
    // This write succeeds only if the identification has left no lock behind; an open transaction
    // of the station could block it or make the registration that follows fail.
    QCOMPARE(q.execSql(), 1);
    e.fluxo.RegistraPesagemDIF(120);
    QVERIFY(e.dialogos.erros.isEmpty());
    QCOMPARE(ra("CLASSIFICADO_DIF", 24).toInt(), 1);
}

namespace {

// One station on a thread of its own (its own session) registering tags in order.
class EstacaoEmThread : public QThread {
public:
    // The tags are registered in the order given. The caller may read erros and registradas only
    // after wait() has returned, since run() writes them without a lock.
    EstacaoEmThread(QStringList tags, QString terminal) : m_tags(std::move(tags)), m_terminal(std::move(terminal)) {}
    QStringList erros;
    int registradas = 0;

protected:
    void run() override
    {
        // An exception leaving run() would end the whole program, so it is turned into an entry in
        // erros that the test can report.
        try {
            // The station is created here and not as a member, because a QThread object belongs to
            // the thread that created it and only the body of run() executes on the new one.
            Estacao e(true, m_terminal);
            for (const QString &tag : m_tags) {
                const int antes = e.dialogos.todas().size();
                if (!e.le(tag))
                    continue;
                // The weight follows the tag's position in the list: the first tag gets 110 and
                // the twelfth 121.
                e.fluxo.RegistraPesagemDIF(110 + m_tags.indexOf(tag));
                // A registration reports no result, so it counts as done when it has added no
                // dialog.
                if (e.dialogos.todas().size() == antes)
                    ++registradas;
            }
            erros = e.dialogos.todas();
        } catch (const std::exception &ex) {
            erros << QString::fromUtf8(ex.what());
        }
    }

private:
    QStringList m_tags;
    QString m_terminal;
};

} // namespace

void TestFluxoPesagem::duasEstacoes()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    const int rodadas = 3;
    // Each round uses its own block of twenty carcasses. Round 1 takes 120 to 125 for the two
    // halves and 130 to 135 for the tags that both stations read, so no round meets carcasses of
    // an earlier one.
    for (int r = 0; r < rodadas; ++r) {
        // Halves A and B of the same carcasses at the same time, then the same halves twice.
        QStringList metadeA, metadeB, repetidas;
        for (int i = 0; i < 6; ++i) {
            const int seq = 1100 + r * 20 + i;   // carcasses 100.. of the day
            metadeA << QStringLiteral("%1xxxxxxxxA").arg(seq);
            metadeB << QStringLiteral("%1xxxxxxxxB").arg(seq);
            repetidas << QStringLiteral("%1xxxxxxxxA").arg(seq + 10);
        }
        EstacaoEmThread um(metadeA + repetidas, QStringLiteral("ESTACAO-01"));
        EstacaoEmThread dois(metadeB + repetidas, QStringLiteral("ESTACAO-02"));
        um.start();
        dois.start();
        QVERIFY(um.wait(120000));
        QVERIFY(dois.wait(120000));
        // The loser of a race may see the normal refusal only. A lock timeout, a deadlock or a
        // broken constraint would bring another text and fail here.
        for (const QString &erro : um.erros + dois.erros)
            QVERIFY2(erro.startsWith(QStringLiteral("OPERAÇÃO NÃO PERMITIDA!")), qPrintable(erro));
        // Twelve different halves plus six that both stations try, of which one attempt each
        // succeeds, make 18 registrations out of 24 attempts.
        QCOMPARE(um.registradas + dois.registradas, 6 * 2 + 6);
        for (int i = 0; i < 6; ++i) {
            const int id = 100 + r * 20 + i;
            QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM C JOIN VELKO_PEC.REGISTRO_ABATE R "
                           "ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = :ID", {id})
                         .toInt(), 1);
            // Both weights must be on the carcass's one row; a station writing back an old copy of
            // that row would wipe out the other station's half.
            QVERIFY(cp("PESO1", id).toDouble() > 0);
            QVERIFY(cp("PESO2", id).toDouble() > 0);
            QCOMPARE(ra("CLASSIFICADO_DIF", id).toInt(), 1);
            QCOMPARE(ra("CLASSIFICADO_DIF_BANDA_B", id).toInt(), 1);
            QCOMPARE(valor("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = :ID", {id}).toInt(), 1);
            const int repetida = id + 10;
            QCOMPARE(ra("CLASSIFICADO_DIF", repetida).toInt(), 1);
            QVERIFY(ra("DATA_PESAGEM_BANDA_B", repetida).isNull());
        }
    }
    QVERIFY(!transacaoAberta());
}

// An occurrence typed for a carcass goes with that carcass's registration
// only: a station whose registration was refused and that reads another
// carcass drops it (and says so) instead of writing it with the next one.
void TestFluxoPesagem::ocorrenciaDeOutraCarcaca()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao x;
    Estacao y;
    QSignalSpy statusY(&y.fluxo, &FluxoPesagemDIF::mensagem);
    QVERIFY(x.le("1030"));
    QVERIFY(y.le("1030"));
    db::Query &listaY = y.fluxo.modelo().Q_OcorrenciaGrid;
    // The cursor stays on occurrence 3 for the rest of the test, so every later adicionaOcorrencia
    // of this station adds that same one.
    y.fluxo.modelo().Q_Ocorrencia.locate({"ID_OCORRENCIA_QUALIDADE"}, {3});
    y.fluxo.adicionaOcorrencia();
    QCOMPARE(listaY.recordCount(), 1);
    x.fluxo.RegistraPesagemDIF(120);
    QVERIFY2(x.dialogos.todas().isEmpty(), qPrintable(x.dialogos.todas().join('\n')));
    y.fluxo.RegistraPesagemDIF(121);
    QCOMPARE(y.dialogos.erros, QStringList{QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.")});
    // Reversing X's registration frees carcass 30 again, so any occurrence found for it later
    // could only have come from Y's waiting row.
    QVERIFY(x.fluxo.EstornaPesagem());
    QCOMPARE(ocorrenciasDe(30), 0);

    // Y reads the next carcass: what was typed for 1030 leaves the list, and says so.
    QVERIFY(y.le("1031"));
    QCOMPARE(listaY.recordCount(), 0);
    QCOMPARE(statusY.last().at(1).toString(),
             QStringLiteral("Aguardando Pesagem .. (ocorrências de outra carcaça descartadas: 1)"));
    y.fluxo.RegistraPesagemDIF(122);
    // The count includes the refusal on carcass 30, since the recorder is not cleared between
    // steps. The same holds for the sizes 2 and 3 further down.
    QCOMPARE(y.dialogos.erros.size(), 1);
    QCOMPARE(ra("CLASSIFICADO_DIF", 31).toInt(), 1);
    QVERIFY(ra("CLASSIFICADO_DIF", 30).isNull());
    QCOMPARE(ocorrenciasDe(30), 0);
    QCOMPARE(ocorrenciasDe(31), 0);

    // The same occurrence for the next carcass is taken, once.
    QVERIFY(y.le("1033"));
    y.fluxo.adicionaOcorrencia();
    y.fluxo.adicionaOcorrencia();
    QCOMPARE(y.dialogos.erros.size(), 2);
    QCOMPARE(y.dialogos.erros.last(), QStringLiteral("Ocorrência já informada para essa banda!"));
    QCOMPARE(listaY.recordCount(), 1);
    y.fluxo.RegistraPesagemDIF(123);
    QCOMPARE(ocorrenciasDe(33), 1);

    // A row typed before any tag counts as this carcass's: the same occurrence again is refused.
    y.fluxo.setBandaCombo("A");
    // The registration before this has used up the tag, so the half comes from the combo. 1034 is
    // then identified as half A, which makes the next attempt a duplicate.
    y.fluxo.adicionaOcorrencia();
    QVERIFY(y.le("1034"));
    y.fluxo.adicionaOcorrencia();
    QCOMPARE(y.dialogos.erros.size(), 3);
    y.fluxo.RegistraPesagemDIF(124);
    QCOMPARE(ocorrenciasDe(34), 1);
}

namespace {

// A station on a thread of its own that has identified a tag and registers it
// when told to.
class RegistroEmEspera : public QThread {
public:
    explicit RegistroEmEspera(QString tag) : m_tag(std::move(tag)) {}
    // Two-step handshake: the thread releases pronta when its identification has ended, and waits
    // on vai before registering. A test must release vai before it waits for the thread, because
    // that acquire has no time limit.
    QSemaphore pronta;
    QSemaphore vai;
    QStringList erros;

protected:
    void run() override
    {
        try {
            Estacao e(true, QStringLiteral("ESTACAO-02"));
            const bool lida = e.le(m_tag);
            // Released even when the tag was refused, so the test does not have to wait out its
            // limit; a refusal shows up in erros instead.
            pronta.release();
            vai.acquire();
            if (lida)
                e.fluxo.RegistraPesagemDIF(131);
            erros = e.dialogos.todas();
        } catch (const std::exception &ex) {
            // Covers a station that fails to start, before the normal release was reached. If the
            // exception comes later, the additional release does no harm because the test acquires
            // only once.
            pronta.release();
            erros << QString::fromUtf8(ex.what());
        }
    }

private:
    QString m_tag;
};

} // namespace

// Two stations registering halves of one lot at the same moment: the second
// waits for the first one's ordinal and takes the next.
void TestFluxoPesagem::ordinaisDoLoteAoMesmoTempo()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // The premise of the test: with the carcasses in different lots the two registrations would
    // not compete for an ordinal.
    QCOMPARE(ra("ID_LOTE_ABATE", 43).toInt(), ra("ID_LOTE_ABATE", 44).toInt());
    RegistroEmEspera outra(QStringLiteral("1044"));
    outra.start();
    QVERIFY(outra.pronta.tryAcquire(1, 60000));
    Estacao e;
    QVERIFY(e.le("1043"));
    // While this registration holds its locks, the other one runs its reads.
    QObject::connect(&e.fluxo, &FluxoPesagemDIF::travasObtidas, [&outra] {
        outra.vai.release();
        QThread::msleep(400);
    });
    e.fluxo.RegistraPesagemDIF(130);
    QVERIFY(outra.wait(60000));
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QVERIFY2(outra.erros.isEmpty(), qPrintable(outra.erros.join('\n')));
    const int a = cp("CARCACA1", 43).toInt();
    const int b = cp("CARCACA1", 44).toInt();
    // The start is left open, since the lot may already have ordinals; only the sequence counts.
    // If this station gets 5, the other must get 6, and an equal number would mean both had read
    // the same last ordinal.
    QVERIFY2(a > 0 && b == a + 1, qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
}

// The operator's pause after a weighing holds nothing: another station
// registers a half of the same lot while it runs.
void TestFluxoPesagem::pausaSemTravas()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    RegistroEmEspera outra(QStringLiteral("1046"));
    outra.start();
    QVERIFY(outra.pronta.tryAcquire(1, 60000));
    Estacao e;
    // Long enough for the other station to complete its registration within the pause.
    e.fluxo.setPausaConfirmacaoMs(3000);
    QVERIFY(e.le("1045"));
    // Sent once the weighing is written and before the pause begins, so the other station starts
    // registering while this one is waiting.
    QObject::connect(&e.fluxo, &FluxoPesagemDIF::pesagemGravada, [&outra] { outra.vai.release(); });
    bool outraGravouNaPausa = false;
    // This signal comes after the pause, so the flag records whether the other thread was finished
    // by then. It starts as false, so the test also fails if the signal is never sent.
    QObject::connect(&e.fluxo, &FluxoPesagemDIF::somOk, [&] { outraGravouNaPausa = outra.isFinished(); });
    e.fluxo.RegistraPesagemDIF(130);
    QVERIFY(outra.wait(60000));
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QVERIFY2(outra.erros.isEmpty(), qPrintable(outra.erros.join('\n')));
    QVERIFY(outraGravouNaPausa);
    QCOMPARE(ra("CLASSIFICADO_DIF", 46).toInt(), 1);
}

// The workflow is driven without windows, so an application object without a GUI is enough. The
// moc file is included below because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestFluxoPesagem)
#include "test_fluxo_pesagem.moc"
