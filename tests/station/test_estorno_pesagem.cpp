// The reversal of the terminal's last weighing, driven through the workflow
// with recorded dialogs, on the demo slaughter day of both engines.
#include "ConsistenciaCarcacas.h"
#include "EstacaoDb.h"
#include "EstacaoGravada.h"
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "station/FluxoPesagemDIF.h"
#include "suite/TerminalName.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using station::FluxoPesagemDIF;

using testing_support::executa;
using testing_support::inconsistencias;
using testing_support::TestSuiteDb;
using testing_support::valor;
using testing_support::ra;

namespace {

// The demo day's weighings were made yesterday morning: whatever the hour the
// test runs, the weighings it makes now are the terminal's latest.
const QDate kDia = QDate::currentDate().addDays(-1);
const QString kPergunta = QStringLiteral("Deseja estornar a ultima pesagem?");
const QString kSemPesagem = QStringLiteral("Atenção! Não foi possível localizar pesagens realizadas por esta Estação de "
                                           "Trabalho ou não foi realizada nenhuma pesagem.");
const QString kSemDIF =
    QStringLiteral("ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique.");

struct Estacao {
    DialogosGravados dialogos;
    ServicosGravados servicos;
    FluxoPesagemDIF fluxo{dialogos, servicos};

    explicit Estacao(const QString &terminal = suite::nomeTerminalLocal())
    {
        fluxo.setPausaConfirmacaoMs(0);
        if (!fluxo.cria(1, QDateTime(kDia, QTime(8, 0))))
            throw std::runtime_error("no storage address");
        fluxo.mostra(terminal, true);
    }
    // Identifies the tag and registers its half with an occurrence typed for it.
    void registra(const QString &tag, double peso, int ocorrencia)
    {
        fluxo.setEtiqueta(tag);
        QVERIFY(fluxo.identifica());
        fluxo.modelo().Q_Ocorrencia.locate({QStringLiteral("ID_OCORRENCIA_QUALIDADE")}, {ocorrencia});
        fluxo.adicionaOcorrencia();
        fluxo.RegistraPesagemDIF(peso);
        QVERIFY2(dialogos.todas().isEmpty(), qPrintable(dialogos.todas().join('\n')));
    }
    // Carcass 24: half A with 120 kg, then half B with 130 kg, an occurrence each.
    void ambasAsMetades()
    {
        registra(QStringLiteral("1024"), 120, 1);
        registra(QStringLiteral("1024"), 130, 2);
    }
};

QVariant cpPorId(const char *coluna, const QVariant &idPesagem)
{
    return valor(QStringLiteral("SELECT %1 FROM VELKO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID")
                     .arg(QLatin1String(coluna)),
                 {idPesagem});
}

QVariant dif(const char *coluna, int idRegistro)
{
    return valor(QStringLiteral("SELECT %1 FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = :ID")
                     .arg(QLatin1String(coluna)),
                 {idRegistro});
}

int contagem(const QString &tabela, int idRegistro, const QString &extra = {})
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_REGISTRO_ABATE = :ID %2").arg(tabela, extra), {idRegistro})
        .toInt();
}

int ocorrencias(int idRegistro, const char *banda)
{
    return contagem(QStringLiteral("VELKO_PEC.REGISTRO_ABATE_OCORRENCIA"), idRegistro,
                    QStringLiteral("AND BANDA = '%1'").arg(QLatin1String(banda)));
}

// Everything the reversal may touch, as text, to prove that nothing changed.
QString fotografia()
{
    QString texto;
    const QStringList consultas{
        QStringLiteral("SELECT ID_REGISTRO_ABATE, CLASSIFICADO, CLASSIFICADO_DIF, USUARIO_CLASSIFICACAO, ID_TIPIFICACAO, "
                       "CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B, USUARIO_CLASS_BANDA_B, DATA_CLASS_BANDA_B, "
                       "ID_TIPIFICACAO_B, DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B, ID_CARCACA_PESAGEM "
                       "FROM VELKO_PEC.REGISTRO_ABATE ORDER BY ID_REGISTRO_ABATE"),
        QStringLiteral("SELECT ID_CARCACA_PESAGEM, PESO1, PESO2, ID_CLASSIFICACAO_PESAGEM, SEQUENCIAL_CONTA_CORRENTE1, "
                       "SEQUENCIAL_CONTA_CORRENTE2 FROM VELKO_PEC.CARCACA_PESAGEM ORDER BY ID_CARCACA_PESAGEM"),
        QStringLiteral("SELECT ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA "
                       "FROM VELKO_PEC.REGISTRO_ABATE_DIF ORDER BY ID_REGISTRO_ABATE_DIF"),
        QStringLiteral("SELECT ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, BANDA "
                       "FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA ORDER BY ID_REGISTRO_ABATE_OCORRENCIA")};
    for (const QString &sql : consultas) {
        db::Query q;
        q.setSql(sql);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                texto += q.field(i).asString() + u'|';
            texto += u'\n';
        }
    }
    return texto;
}

bool transacaoAberta() { return db::Database::byAlias(QStringLiteral("Data_Base")).inTransaction(); }

// Makes every change of the carcass weighing rows fail inside the database.
void falhaAoGravarPesagem(db::Engine engine)
{
    if (engine == db::Engine::SQLite) {
        executa("CREATE TRIGGER velko_pec.FALHA_TESTE BEFORE UPDATE ON velko_pec.CARCACA_PESAGEM "
                "BEGIN SELECT RAISE(ABORT, 'falha simulada'); END");
        executa("CREATE TRIGGER velko_pec.FALHA_TESTE_D BEFORE DELETE ON velko_pec.CARCACA_PESAGEM "
                "BEGIN SELECT RAISE(ABORT, 'falha simulada'); END");
    } else {
        executa("CREATE FUNCTION velko_pec.falha_teste() RETURNS trigger LANGUAGE plpgsql AS $$ "
                "BEGIN RAISE EXCEPTION 'falha simulada'; END $$");
        executa("CREATE TRIGGER falha_teste BEFORE UPDATE OR DELETE ON velko_pec.carcaca_pesagem "
                "FOR EACH ROW EXECUTE FUNCTION velko_pec.falha_teste()");
    }
}

} // namespace

class TestEstornoPesagem : public QObject {
    Q_OBJECT
private slots:
    void metadesUmaAUma_data() { testing_support::engineTable(); }
    void metadesUmaAUma();
    void respostaNao_data() { testing_support::engineTable(); }
    void respostaNao();
    void semPesagemDoTerminal_data() { testing_support::engineTable(); }
    void semPesagemDoTerminal();
    void registroDIF_data() { testing_support::engineTable(); }
    void registroDIF();
    void semClasseParaOResto_data() { testing_support::engineTable(); }
    void semClasseParaOResto();
    void falhaNaoDeixaNada_data() { testing_support::engineTable(); }
    void falhaNaoDeixaNada();
    void mesmoSegundo_data() { testing_support::engineTable(); }
    void mesmoSegundo();
    void estornoEnquantoOutraEstacaoRegistra_data() { testing_support::engineTable(); }
    void estornoEnquantoOutraEstacaoRegistra();
};

void TestEstornoPesagem::metadesUmaAUma()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.ambasAsMetades();
    const QVariant idPesagem = ra("ID_CARCACA_PESAGEM", 24);
    QCOMPARE(cpPorId("PESO2", idPesagem).toDouble(), 130.0);
    QCOMPARE(ocorrencias(24, "A"), 1);
    QCOMPARE(ocorrencias(24, "B"), 1);
    const int especie = ra("ID_ESPECIE", 24).toInt();
    const QVariant classeDe120 = valor("SELECT ID_CLASSIFICACAO_PESAGEM FROM VELKO_PEC.CLASSIFICACAO_PESAGEM "
                                       "WHERE 120 BETWEEN PESO_INICIAL AND PESO_FINAL AND ID_ESPECIE_GADO = :E",
                                       {especie});
    QVERIFY(cpPorId("ID_CLASSIFICACAO_PESAGEM", idPesagem) != classeDe120);   // 250 is another class

    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QSignalSpy para(&e.fluxo, &FluxoPesagemDIF::paraPesagem);
    QSignalSpy lista(&e.fluxo, &FluxoPesagemDIF::listaAtualizada);
    const int linhasAntes = e.fluxo.modelo().Q_GridPrincipal.recordCount();

    // The second half: the DIF row and the weighing row stay, half A keeps its class by its own weight.
    QVERIFY(e.fluxo.EstornaPesagem());
    QCOMPARE(e.dialogos.perguntas, QStringList{kPergunta});
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QCOMPARE(status.last().at(0).toBool(), false);
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(para.count(), 1);
    QCOMPARE(lista.count(), 1);
    QVERIFY(!e.fluxo.pausa_leitura);
    QVERIFY(!transacaoAberta());
    QCOMPARE(e.fluxo.modelo().Q_GridPrincipal.recordCount(), linhasAntes - 1);
    QCOMPARE(dif("COUNT(*)", 24).toInt(), 1);
    QVERIFY(dif("PESO_BANDA2_SAIDA", 24).isNull());
    QCOMPARE(cpPorId("PESO1", idPesagem).toDouble(), 120.0);
    QCOMPARE(cpPorId("PESO2", idPesagem).toDouble(), 0.0);
    QCOMPARE(cpPorId("ID_CLASSIFICACAO_PESAGEM", idPesagem), classeDe120);
    QVERIFY(ra("DATA_PESAGEM_BANDA_B", 24).isNull());
    QCOMPARE(ra("CLASSIFICADO_BANDA_B", 24).toInt(), 0);
    QVERIFY(ra("CLASSIFICADO_DIF_BANDA_B", 24).isNull());
    QVERIFY(ra("USUARIO_CLASS_BANDA_B", 24).isNull());
    QVERIFY(ra("DATA_CLASS_BANDA_B", 24).isNull());
    QVERIFY(ra("ID_TIPIFICACAO_B", 24).isNull());
    QCOMPARE(ra("CLASSIFICADO_DIF", 24).toInt(), 1);   // half A untouched
    QCOMPARE(ocorrencias(24, "B"), 0);
    QCOMPARE(ocorrencias(24, "A"), 1);
    QVERIFY(e.servicos.chamadas.filter(QStringLiteral("classificacao")).size() == 2);   // nothing reported

    // Then the only half left: the DIF row and the weighing row go, the carcass is free again.
    QVERIFY(e.fluxo.EstornaPesagem());
    QCOMPARE(dif("COUNT(*)", 24).toInt(), 0);
    QVERIFY(cpPorId("ID_CARCACA_PESAGEM", idPesagem).isNull());
    QVERIFY(ra("ID_CARCACA_PESAGEM", 24).isNull());
    QVERIFY(ra("DATA_PESAGEM_BANDA_A", 24).isNull());
    QCOMPARE(ra("CLASSIFICADO", 24).toInt(), 0);
    QVERIFY(ra("CLASSIFICADO_DIF", 24).isNull());
    QVERIFY(ra("USUARIO_CLASSIFICACAO", 24).isNull());
    QVERIFY(ra("ID_TIPIFICACAO", 24).isNull());
    QCOMPARE(ocorrencias(24, "A"), 0);

    // Repeated reversals walk back through the terminal's weighings: the demo's last one was carcass 21.
    QVERIFY(e.fluxo.EstornaPesagem());
    QVERIFY(ra("DATA_PESAGEM_BANDA_A", 21).isNull());

    // The reversed carcass is weighed again as new, with a weighing row of its own.
    e.registra(QStringLiteral("1024"), 118, 3);
    const QVariant novo = ra("ID_CARCACA_PESAGEM", 24);
    QVERIFY(!novo.isNull() && novo != idPesagem);
    QCOMPARE(cpPorId("PESO1", novo).toDouble(), 118.0);
    QCOMPARE(ra("CLASSIFICADO_DIF", 24).toInt(), 1);
}

void TestEstornoPesagem::respostaNao()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.registra(QStringLiteral("1024"), 120, 1);
    e.fluxo.pausa_leitura = true;
    const QString antes = fotografia();
    e.dialogos.resposta = false;
    QSignalSpy para(&e.fluxo, &FluxoPesagemDIF::paraPesagem);
    QSignalSpy lista(&e.fluxo, &FluxoPesagemDIF::listaAtualizada);
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QVERIFY(!e.fluxo.EstornaPesagem());
    QCOMPARE(e.dialogos.perguntas, QStringList{kPergunta});
    QCOMPARE(fotografia(), antes);
    QCOMPARE(para.count(), 0);        // weighing left running
    QCOMPARE(lista.count(), 1);       // the list is refreshed all the same
    QCOMPARE(status.count(), 0);
    QVERIFY(!e.fluxo.pausa_leitura);
}

void TestEstornoPesagem::semPesagemDoTerminal()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    const QString antes = fotografia();
    // The terminal's rows are stored as the terminal names itself; another letter case finds none.
    Estacao e(suite::nomeTerminalLocal().toLower() == suite::nomeTerminalLocal() ? suite::nomeTerminalLocal().toUpper()
                                                                                : suite::nomeTerminalLocal().toLower());
    QVERIFY(!e.fluxo.modelo().Q_GridPrincipal.isEmpty());   // the station list ignores the case
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QVERIFY(!e.fluxo.EstornaPesagem());
    QCOMPARE(e.dialogos.erros, QStringList{kSemPesagem});
    QCOMPARE(fotografia(), antes);
    // Nothing was reversed, and the status line does not say otherwise.
    QCOMPARE(status.count(), 0);
    QVERIFY(!e.fluxo.pausa_leitura);
    QVERIFY(!transacaoAberta());
}

void TestEstornoPesagem::registroDIF()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.registra(QStringLiteral("1024"), 120, 1);

    // No DIF row on the date at all: the warning, and nothing is changed.
    executa("CREATE TABLE VELKO_PEC.DIF_GUARDADO AS SELECT * FROM VELKO_PEC.REGISTRO_ABATE_DIF");
    executa("DELETE FROM VELKO_PEC.REGISTRO_ABATE_DIF");
    const QString antes = fotografia();
    QVERIFY(!e.fluxo.EstornaPesagem());
    QCOMPARE(e.dialogos.avisos, QStringList{kSemDIF});
    QVERIFY(e.dialogos.erros.isEmpty());
    QCOMPARE(fotografia(), antes);
    QVERIFY(!e.fluxo.pausa_leitura);
    QVERIFY(!transacaoAberta());

    // DIF rows on the date, none of this carcass: its weighing is reversed all the same.
    executa("INSERT INTO VELKO_PEC.REGISTRO_ABATE_DIF SELECT * FROM VELKO_PEC.DIF_GUARDADO WHERE ID_REGISTRO_ABATE <> 24");
    e.dialogos.avisos.clear();
    QVERIFY(e.fluxo.EstornaPesagem());
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QVERIFY(ra("DATA_PESAGEM_BANDA_A", 24).isNull());
    QVERIFY(ra("CLASSIFICADO_DIF", 24).isNull());
    QVERIFY(ra("ID_CARCACA_PESAGEM", 24).isNull());
    QCOMPARE(ocorrencias(24, "A"), 0);
}

void TestEstornoPesagem::semClasseParaOResto()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.ambasAsMetades();
    executa("UPDATE VELKO_PEC.CLASSIFICACAO_PESAGEM SET ATIVO = 0 WHERE ID_ESPECIE_GADO = :E", {ra("ID_ESPECIE", 24)});
    QVERIFY(e.fluxo.EstornaPesagem());
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
    QCOMPARE(cpPorId("ID_CLASSIFICACAO_PESAGEM", ra("ID_CARCACA_PESAGEM", 24)).toInt(), 0);
    QVERIFY(ra("DATA_PESAGEM_BANDA_B", 24).isNull());
}

void TestEstornoPesagem::falhaNaoDeixaNada()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.ambasAsMetades();
    // The weighing row cannot be written: the DIF row and the occurrence, already
    // changed by then, come back with the rest.
    falhaAoGravarPesagem(dbEngine);
    const QString antes = fotografia();
    QSignalSpy status(&e.fluxo, &FluxoPesagemDIF::mensagem);
    QVERIFY(!e.fluxo.EstornaPesagem());
    QCOMPARE(e.dialogos.erros.size(), 1);
    QVERIFY2(e.dialogos.erros.first().contains(QStringLiteral("falha simulada")), qPrintable(e.dialogos.erros.first()));
    QCOMPARE(fotografia(), antes);
    QCOMPARE(status.count(), 0);
    QVERIFY(!transacaoAberta());
    QVERIFY(!e.fluxo.pausa_leitura);
    // The occurrence list shows the rows as they are stored.
    QCOMPARE(e.fluxo.modelo().Q_OcorrenciaGrid.recordCount(), 1);
}

namespace {

// Another station, on a thread and a session of its own, weighing halves B.
class OutraEstacao : public QThread {
public:
    explicit OutraEstacao(QStringList tags) : m_tags(std::move(tags)) {}
    QStringList erros;

protected:
    void run() override
    {
        try {
            Estacao e(QStringLiteral("ESTACAO-02"));
            for (const QString &tag : m_tags) {
                e.fluxo.setEtiqueta(tag);
                if (!e.fluxo.identifica())
                    continue;
                e.fluxo.adicionaOcorrencia();
                e.fluxo.RegistraPesagemDIF(140);
            }
            erros = e.dialogos.todas();
        } catch (const std::exception &ex) {
            erros << QString::fromUtf8(ex.what());
        }
    }

private:
    QStringList m_tags;
};

} // namespace

// Half A of a new carcass, then half B of an older one, stamped with the same
// second: the reversal undoes the one weighed last.
void TestEstornoPesagem::mesmoSegundo()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    Estacao e;
    e.registra(QStringLiteral("1024"), 120, 1);
    e.registra(QStringLiteral("1011"), 130, 2);
    QVERIFY(valor("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").toLongLong()
            > valor("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11").toLongLong());
    executa("UPDATE VELKO_PEC.REGISTRO_ABATE SET DATA_PESAGEM_BANDA_B = (SELECT R.DATA_PESAGEM_BANDA_A "
            "FROM VELKO_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = 24) WHERE ID_REGISTRO_ABATE = 11");
    QVERIFY(e.fluxo.EstornaPesagem());
    QVERIFY(valor("SELECT DATA_PESAGEM_BANDA_B FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 11").isNull());
    QVERIFY(!valor("SELECT DATA_PESAGEM_BANDA_A FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").isNull());
    // And the next reversal walks back to the half weighed before it.
    QVERIFY(e.fluxo.EstornaPesagem());
    QVERIFY(valor("SELECT DATA_PESAGEM_BANDA_A FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 24").isNull());
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join('\n')));
}

void TestEstornoPesagem::estornoEnquantoOutraEstacaoRegistra()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // This station weighs halves A; then, while another station weighs the
    // halves B of the same carcasses, it reverses its weighings one by one. A
    // reversal and a registration of the same carcass never interleave: every
    // carcass ends whole, whichever came first.
    const int primeira = 100, quantas = 12;
    Estacao e;
    QStringList metadesB;
    for (int id = primeira; id < primeira + quantas; ++id) {
        e.registra(QStringLiteral("%1xxxxxxxxA").arg(1000 + id), 120, 1);
        metadesB << QStringLiteral("%1xxxxxxxxB").arg(1000 + id);
    }
    OutraEstacao outra(metadesB);
    outra.start();
    int estornadas = 0;
    for (int i = 0; i < quantas; ++i)
        estornadas += e.fluxo.EstornaPesagem() ? 1 : 0;
    QVERIFY(outra.wait(120000));
    QVERIFY2(outra.erros.isEmpty(), qPrintable(outra.erros.join(u'\n')));
    QVERIFY2(e.dialogos.todas().isEmpty(), qPrintable(e.dialogos.todas().join(u'\n')));
    QCOMPARE(estornadas, quantas);
    const QStringList falhas = inconsistencias(primeira, quantas, suite::nomeTerminalLocal());
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
    QVERIFY(!transacaoAberta());
}

QTEST_GUILESS_MAIN(TestEstornoPesagem)
#include "test_estorno_pesagem.moc"
