// Classic field layouts on both engines: the label file in the temporary
// folder, its lines, its way to a printer device node or through a private
// CUPS scheduler to a socket printer, and the carcass marked printed.
#include "DispositivoFifo.h"
#include "EtiquetasDb.h"
#include "ServidorImpressao.h"
#include "TelaGravada.h"

#include "db/Query.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "shell/U_Global_Library.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

using namespace labels;
using testing_support::DispositivoFifo;
using testing_support::EscalonadorCups;
using testing_support::EtiquetasDb;
using testing_support::executa;
using testing_support::ImpressoraSocket;
using testing_support::TelaGravada;

namespace {

// Why labels were not printed, as the generator logs them.
QMutex g_logMutex;
// Filled by the message handler and read by the tests, possibly from different threads, so it is
// touched only while `g_logMutex` is held. `init` empties it before each data row.
QStringList g_motivos;
// The handler that was active before the tests. Every message is passed on to it, and
// `cleanupTestCase` puts it back.
QtMessageHandler g_handlerAnterior = nullptr;

// Picks out of the log the reasons why a label was not printed. A message counts only if its
// category is "velko.labels" and it holds the marker; what follows the marker is kept, so "... not
// printed: 02-abc" is stored as "02-abc".
void capturaMotivos(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    static const QString marca = QStringLiteral(" not printed: ");
    if (contexto.category && qstrcmp(contexto.category, "velko.labels") == 0 && texto.contains(marca)) {
        QMutexLocker trava(&g_logMutex);
        g_motivos << texto.mid(texto.indexOf(marca) + marca.size());
    }
    // Runs for all messages, captured or not, so the test output stays complete. The lock has
    // already been released here, so the earlier handler never runs while it is held.
    g_handlerAnterior(tipo, contexto, texto);
}

// Hands out a copy taken under the lock, so a comparison works on a list that no longer changes.
QStringList motivos()
{
    QMutexLocker trava(&g_logMutex);
    return g_motivos;
}

// The reason expected last for failed labels. In `falhas_data` only the Unicode label cut short
// goes without it.
const QString kFalhaImpressao = QStringLiteral("04-Falha na impressão");
// What the screen records for a label that went through: the panel is shown, then hidden, with no
// message. The name "painel" is given to the widget in `initTestCase`.
const QStringList kConfirmada{QStringLiteral("painel mostra"), QStringLiteral("painel oculta")};

// "Ação" as UTF-16 little-endian bytes in hexadecimal.
const QString kAcaoHex = QStringLiteral("4100E700E3006F00");

} // namespace

// The print scheduler and its socket printer live for the whole run, while the temporary folder,
// the device node, the database and the recorded screen are made anew for each data row. A test
// describes a layout with `layoutClassico`, `registro` and `campo`, adjusts the job from `tarefa`,
// runs it with `imprime`, and then compares what arrived at the printer, what the screen recorded,
// what was logged and which files remain.
class TestClassico : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void carcacaDif_data() { comSobra(); }
    void carcacaDif();
    void registros_data();
    void registros();
    void campos_data();
    void campos();
    void unicode_data() { comSobra(); }
    void unicode();
    void numeroCaixaNaoSaiDaPasta_data() { testing_support::engineTable(); }
    void numeroCaixaNaoSaiDaPasta();
    void falhas_data();
    void falhas();
    void arquivoVazioContaComoImpresso_data() { testing_support::engineTable(); }
    void arquivoVazioContaComoImpresso();
    void marcaCarcacaImpressa_data();
    void marcaCarcacaImpressa();
    void spoolerRecusa_data();
    void spoolerRecusa();

private:
    // Each engine without and with a label file left over from an earlier label.
    static void comSobra();
    void criaSobra(const QByteArray &conteudo);
    TEtiqueta tarefa(double layout);
    void layoutClassico(int id, const QString &sql);
    void registro(int idLayout, int idRegistro, int ordem, bool fixo = false);
    // An omitted format or width is an invalid variant, which is stored as NULL.
    void campo(int idRegistro, int ordem, const QString &tipo, const QString &conteudo, const QVariant &formato = {},
               const QVariant &tamanho = {}, int elimina = 0);
    void imprime(const TEtiqueta &e);
    // Carcasses of company 1 in VELKO_PEC.REGISTRO_ABATE: id, slaughter date, badge, printed.
    void carcacas(const QList<std::tuple<int, QDate, QString, int>> &linhas);
    QString pastaVelko() const { return m_temporaria + QStringLiteral("/VELKO/"); }
    // Sorted by name, which `unicode` relies on to tell the two files apart. A folder that does
    // not exist gives an empty list.
    QStringList arquivos() const { return QDir(pastaVelko()).entryList(QDir::Files | QDir::System | QDir::Hidden); }

    std::unique_ptr<EscalonadorCups> m_cups;
    // Shared by all tests, so its job list keeps growing. A test must count from the number of
    // jobs it found at its start.
    ImpressoraSocket m_impressora;  // the default queue "Etiquetas"
    std::unique_ptr<QTemporaryDir> m_pasta;
    QString m_temporaria;
    std::unique_ptr<DispositivoFifo> m_lp;
    std::unique_ptr<EtiquetasDb> m_suite;
    TelaGravada m_tela;
    QWidget m_painel;
    // Key of the next field row. It can start at 1 again in `init` because each data row gets a
    // new database.
    int m_proximoCampo = 1;
};

// The message handler goes in first, so nothing logged later is missed. The queue must exist
// before it can be made the default one, and the spooler tests print to whatever queue is the
// default.
void TestClassico::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("velko.labels.info=true"));
    g_handlerAnterior = qInstallMessageHandler(capturaMotivos);
    m_cups = std::make_unique<EscalonadorCups>();
    QVERIFY2(m_cups->ativo(), qPrintable(m_cups->erro()));
    QVERIFY(m_cups->adicionaFila(QStringLiteral("Etiquetas"), m_impressora.uri()));
    QVERIFY(m_cups->filaPadrao(QStringLiteral("Etiquetas")));
    m_painel.setObjectName(QStringLiteral("painel"));
}

void TestClassico::cleanupTestCase()
{
    m_cups.reset();
    qInstallMessageHandler(g_handlerAnterior);
}

// Runs before each data row. The folder comes first because the device node is created inside it,
// and `TMPDIR` must be set before a job starts, since the label files' folder is looked for below
// it.
void TestClassico::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    m_temporaria = m_pasta->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temporaria));
    // The label files' folder goes under this test's own temporary folder.
    qputenv("TMPDIR", m_temporaria.toUtf8());
    m_lp = std::make_unique<DispositivoFifo>(m_pasta->filePath(QStringLiteral("lp0")));
    // A fresh object drops the recorded events, the thread flag and both hooks of the row before.
    m_tela = TelaGravada();
    m_proximoCampo = 1;
    {
        QMutexLocker trava(&g_logMutex);
        g_motivos.clear();
    }
    // The engine is read from the row's name, because the row's columns are fetched only in the
    // test body. Row names must therefore begin with the engine's name; one that does not begin
    // with "postgres" gets SQLite.
    const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
    if (tag.startsWith("postgres") && !testing_support::engineAvailable(db::Engine::PostgreSQL))
        return;  // VELKO_FETCH_ENGINE skips or fails the row
    m_suite = std::make_unique<EtiquetasDb>(tag.startsWith("postgres") ? db::Engine::PostgreSQL : db::Engine::SQLite);
}

// Waits up to 30 seconds for jobs still running, so that the database, the device node and the
// folder do not disappear under them. The node goes before the folder that holds it.
void TestClassico::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
    m_suite.reset();
    m_lp.reset();
    m_pasta.reset();
    qunsetenv("TMPDIR");
}

// Builds a job that prints one copy to this row's device node. The tests change only what their
// case needs, such as the port, the badge or the band. The panel is only pointed to and stays
// owned by the test object.
TEtiqueta TestClassico::tarefa(double layout)
{
    // The station's carcass label.
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.idCarcacaPesagem = 501.0;
    e.codigoEmpresa = 1;
    e.dataAbate = QDate(2026, 12, 14);
    e.cracha = QStringLiteral("0417");
    e.idLayoutImpressao = layout;
    e.portaImpressora = m_lp->caminho();
    e.banda = 1;
    e.pnlConfirmaPesagem = &m_painel;
    return e;
}

// Adds only the layout row with its select. Its lines and their contents come from `registro` and
// `campo`; a layout without them is the case of `arquivoVazioContaComoImpresso`.
void TestClassico::layoutClassico(int id, const QString &sql)
{
    m_suite->insereLayout(id, sql, QString(), QString(), QString(), 0);
}

void TestClassico::registro(int idLayout, int idRegistro, int ordem, bool fixo)
{
    executa(QStringLiteral("INSERT INTO VELKO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) "
                           "VALUES (:R, :L, :O, :F)"),
            {idRegistro, idLayout, ordem, fixo ? 1 : 0});
}

// Adds one field to a register, taking the next free key and a name built from it. An invalid
// format or width is replaced by a typed null, so the parameter still has a type when it is bound:
// `campo(801, 1, "C", "[", {}, 1)` stores a NULL format and the width 1.
void TestClassico::campo(int idRegistro, int ordem, const QString &tipo, const QString &conteudo, const QVariant &formato,
                         const QVariant &tamanho, int elimina)
{
    executa(QStringLiteral("INSERT INTO VELKO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, NOME, "
                           "TIPO, FORMATO, TAMANHO, CONTEUDO, ELIMINA_ESPACO_VAZIO) VALUES (:I, :R, :O, :N, :T, :F, :W, :C, :E)"),
            {m_proximoCampo, idRegistro, ordem, QStringLiteral("campo %1").arg(m_proximoCampo), tipo,
             formato.isValid() ? formato : QVariant(QMetaType(QMetaType::QString)),
             tamanho.isValid() ? tamanho : QVariant(QMetaType(QMetaType::Double)), conteudo, elimina});
    ++m_proximoCampo;
}

// Starts the job and returns once no job is left or 30 seconds have passed. The wait keeps the
// event loop turning, so calls that another thread sends to this one can run meanwhile.
void TestClassico::imprime(const TEtiqueta &e)
{
    TGeraEtiquetaTesteira::CriarEtq(e, false, &m_tela);
    QTRY_COMPARE_WITH_TIMEOUT(TGeraEtiquetaTesteira::jobsEmAndamento(), 0, 30000);
}

// The owner, the purchase order and the lot all get the key 1, and every carcass is put in that
// lot. The rows a carcass refers to are inserted before it. Call it once per test, because a
// second call would insert the same keys again.
void TestClassico::carcacas(const QList<std::tuple<int, QDate, QString, int>> &linhas)
{
    executa(QStringLiteral("INSERT INTO VELKO_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (1, 'Produtor')"));
    executa(QStringLiteral("INSERT INTO VELKO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_ENTIDADE_PROPRIETARIO) "
                           "VALUES (1, 1, 1)"));
    executa(QStringLiteral("INSERT INTO VELKO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, ID_ORDEM_COMPRA_GADO) VALUES (1, 1, 1)"));
    for (const auto &[id, dia, cracha, imprimiu] : linhas)
        executa(QStringLiteral("INSERT INTO VELKO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, "
                               "ID_LOTE_ABATE, CRACHA, IMPRIMIU) VALUES (:I, 1, :D, 1, :C, :P)"),
                {id, dia, cracha, imprimiu});
}

// Both rows carry the engine first in their name, as `init` needs. "sobra" tells the test to put a
// file under the label's usual name before printing.
void TestClassico::comSobra()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("sobra");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s", nome.constData()) << int(e) << false;
        QTest::addRow("%s leftover file", nome.constData()) << int(e) << true;
    }
}

// Makes the folder itself, since no job has run yet. The name is the one that a job with the box
// number "ISENTO" would take first.
void TestClassico::criaSobra(const QByteArray &conteudo)
{
    QVERIFY(QDir().mkpath(pastaVelko()));
    QFile antigo(pastaVelko() + QStringLiteral("etiqueta_ISENTO"));
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    QCOMPARE(antigo.write(conteudo), conteudo.size());
}

// Prints a carcass label of two registers with constants, a number and a date. The lot is 1 and
// the band 2, so BANDA is 3: the first register gives "0417 B3" and the second "D:14/12/2026". The
// second carcass must be left out by the badge in the select, and the field "data_abate" must be
// found although it is written in lower case.
void TestClassico::carcacaDif()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, sobra);
    carcacas({{1, QDate(2026, 12, 14), QStringLiteral("0417"), 0}, {2, QDate(2026, 12, 14), QStringLiteral("0418"), 0}});
    layoutClassico(50, QStringLiteral("SELECT R.CRACHA, R.ID_LOTE_ABATE + :BANDA AS BANDA, R.DATA_ABATE "
                                      "FROM VELKO_PEC.REGISTRO_ABATE R WHERE R.CRACHA = :CRACHA"));
    registro(50, 501, 1);
    campo(501, 1, QStringLiteral("V"), QStringLiteral("CRACHA"));
    campo(501, 2, QStringLiteral("C"), QStringLiteral(" B"));
    campo(501, 3, QStringLiteral("V"), QStringLiteral("BANDA"), QStringLiteral("FM0"));
    registro(50, 502, 2);
    campo(502, 1, QStringLiteral("C"), QStringLiteral("D:"));
    campo(502, 2, QStringLiteral("V"), QStringLiteral("data_abate"), QStringLiteral("dd/mm/yyyy"));
    if (sobra)
        criaSobra("antiga\r\n");

    TEtiqueta e = tarefa(50);
    e.banda = 2;
    imprime(e);
    // The registers reach the port joined, with one line end.
    QCOMPARE(m_lp->recebido(), QByteArray("0417 B3D:14/12/2026\r\n"));
    QCOMPARE(m_tela.eventos, kConfirmada);
    QCOMPARE(motivos(), QStringList());
    // One print stamps the use of the layout exactly once.
    QCOMPARE(m_suite->carimbos(50), 1);
    // The label file was deleted; a leftover one is left as it was.
    if (sobra) {
        // The job had to take another name, as this one was occupied, and that other file is gone
        // again.
        QCOMPARE(arquivos(), QStringList{QStringLiteral("etiqueta_ISENTO")});
        QFile antigo(pastaVelko() + QStringLiteral("etiqueta_ISENTO"));
        QVERIFY(antigo.open(QIODevice::ReadOnly));
        QCOMPARE(antigo.readAll(), QByteArray("antiga\r\n"));
    } else {
        QCOMPARE(arquivos(), QStringList());
    }
    // Only its owner can enter the folder it made.
    if (!sobra)
        QCOMPARE(QFileInfo(pastaVelko()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFileDevice::Permissions());
}

// Prints the same two registers per row through each kind of destination. With three rows and a
// port, the order is both registers of row 1, then of row 2, then of row 3, all in one line.
void TestClassico::registros_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("destino");  // the job's printer destination; "spool": the print spooler
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QByteArray>("recebido");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        auto linha = [&](const char *caso, const char *destino, int linhas, const QByteArray &recebido) {
            QTest::addRow("%s %s", nome.constData(), caso) << int(e) << QString::fromLatin1(destino) << linhas << recebido;
        };
        // A port gets the registers joined, with one line end.
        linha("port, one row", "lp0", 1, "A1B1C1D1\r\n");
        linha("port, three rows", "lp0", 3, "A1B1C1D1A2B2C2D2A3B3C3D3\r\n");
        // The spooler gets the file as it is: one line per register.
        linha("spooler, one row", "spool", 1, "A1B1\r\nC1D1\r\n");
        linha("spooler, three rows", "spool", 3, "A1B1\r\nC1D1\r\nA2B2\r\nC2D2\r\nA3B3\r\nC3D3\r\n");
        // The joined text as a raw job, and through the print-as-text device.
        linha("GENERIC", "generic", 1, "A1B1C1D1");
        linha("TSPRN", "TSPRN", 1, "A1B1C1D1\r\n");
    }
}

void TestClassico::registros()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, destino);
    QFETCH(int, linhas);
    QFETCH(QByteArray, recebido);
    QStringList selects;
    // Every "%1" takes the row number, so row 2 yields A2, B2, C2 and D2. The number is also
    // selected as N and sorted on, because a UNION ALL alone promises no order.
    for (int i = 1; i <= linhas; ++i)
        selects << QStringLiteral("SELECT %1 AS N, 'A%1' AS C1, 'B%1' AS C2, 'C%1' AS C3, 'D%1' AS C4 FROM DUAL").arg(i);
    layoutClassico(70, QStringLiteral("SELECT * FROM (%1) T ORDER BY N").arg(selects.join(QStringLiteral(" UNION ALL "))));
    registro(70, 701, 1);
    campo(701, 1, QStringLiteral("V"), QStringLiteral("C1"));
    campo(701, 2, QStringLiteral("V"), QStringLiteral("C2"));
    registro(70, 702, 2);
    campo(702, 1, QStringLiteral("V"), QStringLiteral("C3"));
    campo(702, 2, QStringLiteral("V"), QStringLiteral("C4"));

    // Jobs of earlier rows are still in the printer's list, so only the growth from here on
    // counts.
    const int antes = int(m_impressora.trabalhos().size());
    TEtiqueta e = tarefa(70);
    const bool porta = destino == QLatin1String("lp0");
    e.usaSpoolImpressora = destino == QLatin1String("spool");
    // "generic" and "TSPRN" take the place of the port's name and leave the spooler flag off, yet
    // their jobs are also expected at the socket printer.
    if (!porta && !e.usaSpoolImpressora)
        e.portaImpressora = destino;
    imprime(e);
    QCOMPARE(m_tela.eventos, kConfirmada);
    if (!porta) {
        // The job has already ended for the generator, but the scheduler may deliver it later, so
        // the test waits for it before reading the last one.
        QVERIFY(m_impressora.esperaTrabalhos(antes + 1));
        QCOMPARE(m_impressora.trabalhos().last(), recebido);
        // A label that goes to the spooler must not reach the device node as well.
        QCOMPARE(m_lp->recebido(), QByteArray());
    } else {
        QCOMPARE(m_lp->recebido(), recebido);
    }
    QCOMPARE(arquivos(), QStringList());
}

// Each row describes the middle field of a register of three and the whole line it must give. The
// values come from the single table row that `campos` inserts: ABC, 12.5, 2.675 and 14/12/2026
// 07:05:31.
void TestClassico::campos_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("fixo");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("conteudo");
    QTest::addColumn<QVariant>("formato");
    QTest::addColumn<QVariant>("tamanho");
    QTest::addColumn<int>("elimina");
    QTest::addColumn<QByteArray>("linha");
    const QVariant nenhum;
    const QString v = QStringLiteral("V"), c = QStringLiteral("C");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        auto linha = [&](const char *caso, bool fixo, const QString &tipo, const QString &conteudo, const QVariant &formato,
                         const QVariant &tamanho, int elimina, const char *esperada) {
            QTest::addRow("%s %s", nome.constData(), caso)
                << int(e) << fixo << tipo << conteudo << formato << tamanho << elimina << QByteArray(esperada);
        };
        // Between the constants "[" and "XY" (widths 1 and 2 in a fixed register).
        linha("fixed text padded", true, v, "TEXTO", nenhum, 10, 0, "[ABC       XY");
        // The trim flag wins over the fixed width: ABC is padded to 10 characters in the row
        // above, while here the seven blanks are gone.
        linha("fixed text trimmed", true, v, "TEXTO", nenhum, 10, 1, "[ABCXY");
        // A width smaller than the text cuts it, so ABC with width 2 leaves AB.
        linha("fixed text cut", true, v, "TEXTO", nenhum, 2, 0, "[ABXY");
        linha("text", false, v, "TEXTO", nenhum, nenhum, 0, "[ABCXY");
        linha("mask 9990D00 trimmed", false, v, "PESO", "9990D00", nenhum, 1, "[12,50XY");
        // The mask has seven positions and one more for the sign, so 12,50 is led by three blanks.
        // The trimmed row above shows the same number without them.
        linha("mask 9990D00", false, v, "PESO", "9990D00", nenhum, 0, "[   12,50XY");
        // In a fixed register the number loses the mask's leading blanks and is filled on the
        // right: five characters and three blanks make the width 8.
        linha("fixed number", true, v, "PESO", "9990D00", 8, 0, "[12,50   XY");
        // 2.675 must round up to 2,68. As a binary floating-point number it lies slightly below
        // that value and would give 2,67. FM drops the leading blanks.
        linha("rounding", false, v, "TARA", "FM990D00", nenhum, 0, "[2,68XY");
        // Without a mask the number leaves nothing at all in the line, and no error is expected.
        linha("number without a mask", false, v, "PESO", nenhum, nenhum, 0, "[XY");
        // The seconds of the stored time, 31, are dropped because the mask does not ask for them.
        linha("date and time", false, v, "DATA_ABATE", "dd/mm/yyyy hh24:mi", nenhum, 0, "[14/12/2026 07:05XY");
        linha("fixed date", true, v, "DATA_ABATE", "dd/mm/yyyy", 12, 0, "[14/12/2026  XY");
        linha("fixed constant", true, c, "AB", nenhum, 4, 0, "[AB  XY");
        // An empty constant is not padded to its width of 3; it vanishes from the line.
        linha("fixed empty constant", true, c, "", nenhum, 3, 0, "[XY");
        // Only the outer blanks are removed, the one between A and B stays.
        linha("constant trimmed", false, c, "  A B ", nenhum, nenhum, 1, "[A BXY");
        linha("constant with a quote", false, c, "O'Brien", nenhum, nenhum, 0, "[O'BrienXY");
    }
}

// Prints one table row through a register whose outer fields are constants, so that blanks at
// either edge of the tested field show up in the result.
void TestClassico::campos()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, fixo);
    QFETCH(QString, tipo);
    QFETCH(QString, conteudo);
    QFETCH(QVariant, formato);
    QFETCH(QVariant, tamanho);
    QFETCH(int, elimina);
    QFETCH(QByteArray, linha);
    // Columns of a table: the engines type them as the suite's server does.
    testing_support::execSql(QStringLiteral("CREATE TABLE VELKO_VEN.DADOS_ETIQUETA_TESTE (TEXTO VARCHAR(20), "
                                            "PESO NUMERIC(12,3), TARA NUMERIC(12,3), DATA TIMESTAMP)"));
    executa(QStringLiteral("INSERT INTO VELKO_VEN.DADOS_ETIQUETA_TESTE (TEXTO, PESO, TARA, DATA) VALUES (:T, :P, :A, :D)"),
            {QStringLiteral("ABC"), 12.5, 2.675, QDateTime(QDate(2026, 12, 14), QTime(7, 5, 31))});
    layoutClassico(80, QStringLiteral("SELECT TEXTO, PESO, TARA, DATA AS DATA_ABATE FROM VELKO_VEN.DADOS_ETIQUETA_TESTE "
                                      "WHERE TEXTO = :CRACHA"));
    registro(80, 801, 1, fixo);
    // The widths 1 and 2 of the two constants equal their lengths, so a fixed register neither
    // pads nor cuts them.
    campo(801, 1, QStringLiteral("C"), QStringLiteral("["), {}, 1);
    campo(801, 2, tipo, conteudo, formato, tamanho, elimina);
    campo(801, 3, QStringLiteral("C"), QStringLiteral("XY"), {}, 2);

    TEtiqueta e = tarefa(80);
    // The select finds its row by the badge, so the badge must be the value of TEXTO.
    e.cracha = QStringLiteral("ABC");
    imprime(e);
    QCOMPARE(m_tela.eventos, kConfirmada);
    QCOMPARE(m_lp->recebido(), linha + "\r\n");
}

// Prints a label with a field of type U, whose value arrives as hexadecimal digits and must come
// out as readable text in UTF-8. With a leftover file in place, the job must leave it alone and
// use a name with the date and time added.
void TestClassico::unicode()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, sobra);
    layoutClassico(60, QStringLiteral("SELECT :CRACHA AS TEXTO, :NUMERO_CAIXA AS CAIXA FROM DUAL"));
    registro(60, 601, 1);
    campo(601, 1, QStringLiteral("U"), QStringLiteral("TEXTO"));
    campo(601, 2, QStringLiteral("C"), QStringLiteral(" n\u00ba "));
    registro(60, 602, 2);
    campo(602, 1, QStringLiteral("V"), QStringLiteral("CAIXA"));
    if (sobra)
        criaSobra(QByteArray());

    TEtiqueta e = tarefa(60);
    e.cracha = kAcaoHex;
    imprime(e);
    QCOMPARE(m_tela.eventos, kConfirmada);
    // One text, no line breaks between the registers; the port adds its line end.
    QCOMPARE(m_lp->recebido(), QStringLiteral("A\u00e7\u00e3o n\u00ba ISENTO\r\n").toUtf8());
    QCOMPARE(motivos(), QStringList());
    // The label file stays in the folder, empty.
    const QStringList nomes = arquivos();
    QCOMPARE(nomes.size(), sobra ? 2 : 1);
    // The list is sorted by name, so the plain name comes first and the one with the timestamp
    // after it.
    const QString deste = sobra ? nomes.value(1) : nomes.value(0);
    if (sobra)
        QVERIFY2(QRegularExpression(QStringLiteral("^etiqueta_ISENTO\\d{6}_\\d\\d_\\d\\d_\\d\\d$")).match(deste).hasMatch(),
                 qPrintable(nomes.join(u' ')));
    else
        QCOMPARE(deste, QStringLiteral("etiqueta_ISENTO"));
    QCOMPARE(QFileInfo(pastaVelko() + deste).size(), 0);
}

// The box number is part of the file's name, so one with a path in it must not lead out of the
// folder. The slash becomes an underscore in the name only; the printed text keeps "../fora". A
// Unicode label is used because its file stays behind and its name can be checked.
void TestClassico::numeroCaixaNaoSaiDaPasta()
{
    VELKO_FETCH_ENGINE();
    layoutClassico(61, QStringLiteral("SELECT :CRACHA AS TEXTO, :NUMERO_CAIXA AS CAIXA FROM DUAL"));
    registro(61, 611, 1);
    campo(611, 1, QStringLiteral("U"), QStringLiteral("TEXTO"));
    campo(611, 2, QStringLiteral("V"), QStringLiteral("CAIXA"));
    TEtiqueta e = tarefa(61);
    e.cracha = kAcaoHex;
    e.numeroCaixa = QStringLiteral("../fora");
    imprime(e);
    QCOMPARE(m_lp->recebido(), QStringLiteral("A\u00e7\u00e3o../fora\r\n").toUtf8());
    // The Unicode label's file stays where the label files are.
    QCOMPARE(arquivos(), QStringList{QStringLiteral("etiqueta_.._fora")});
    // Nothing may have been created one level above the label folder.
    QCOMPARE(QDir(m_temporaria).entryList(QDir::Files), QStringList());
}

// Each row gives a failure, the screen messages and the logged reasons, in order. In the messages
// the first number is the font size and the second the error sound. The logged reasons begin with
// 02 when the select returns no rows and with 03 when building the label raises an error.
void TestClassico::falhas_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("eventos");
    QTest::addColumn<QStringList>("motivos");
    const QString erro = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r90 - Etiqueta 90!\r\r");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        // The case is both part of the row's name and a value that `falhas` compares to decide
        // what to break, so a text changed here must be changed there too.
        auto linha = [&](const char *caso, const QStringList &mensagens, const QStringList &razoes) {
            QTest::addRow("%s %s", nome.constData(), caso) << int(e) << QString::fromLatin1(caso) << mensagens << razoes;
        };
        const QString abortado = erro + QStringLiteral("Operation aborted");
        // Two messages are expected here: first the one about the inactive layout, then the
        // general one for the aborted operation. Only the second is logged.
        linha("inactive", {QStringLiteral("mensagem 20 1: O Layout Informado(90) encontra-se inativo! Por favor, verifique!"),
                           QStringLiteral("mensagem 9 1: ") + abortado},
              {QStringLiteral("03-") + abortado, kFalhaImpressao});
        const QString semColuna = erro + QStringLiteral("Field 'NAO_EXISTE' not found");
        linha("missing column", {QStringLiteral("mensagem 9 1: ") + semColuna}, {QStringLiteral("03-") + semColuna, kFalhaImpressao});
        const QString mascara = erro + QStringLiteral("ORA-01481: modelo de formato de número inválido");
        linha("refused mask", {QStringLiteral("mensagem 9 1: ") + mascara}, {QStringLiteral("03-") + mascara, kFalhaImpressao});
        // The first row is written, the second fails: no part of the label goes out.
        const QString segunda = erro + QStringLiteral("ORA-01821: formato de data não reconhecido");
        linha("error in the second row", {QStringLiteral("mensagem 9 1: ") + segunda},
              {QStringLiteral("03-") + segunda, kFalhaImpressao});
        // A Unicode label cut short is not sent either (its empty file stays).
        linha("Unicode label with an error in the second row", {QStringLiteral("mensagem 9 1: ") + segunda},
              {QStringLiteral("03-") + segunda});
        // The message lists the parameters that the select uses, with their values: the badge from
        // the column and the band from the condition that `falhas` adds, two in total.
        const QString semLinhas = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (90) ! Parametros: "
                                                 "CRACHA = 0417\rBANDA = 1\rTotal parametros: 2");
        linha("no rows", {QStringLiteral("mensagem 20 1: ") + semLinhas}, {QStringLiteral("02-") + semLinhas, kFalhaImpressao});
        // The label itself was built without error, so the message about the port is the only one
        // and the general reason is the only one logged.
        linha("port that does not open",
              {QStringLiteral("mensagem 20 1: Problemas ao abrir a porta /nao/existe/lp0 da impressora !")}, {kFalhaImpressao});
        // Eleven timestamped names taken within the same seconds.
        linha("every name taken", {QStringLiteral("mensagem 9 1: ") + abortado}, {QStringLiteral("03-") + abortado, kFalhaImpressao});
    }
}

// Starts from a layout that would print and spoils one thing according to the case. Whatever
// fails, the device node must receive nothing and the layout's use must still be stamped.
void TestClassico::falhas()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, caso);
    QFETCH(QStringList, eventos);
    QFETCH(QStringList, motivos);
    // The job's band is 1, so this condition is never met and the select returns no rows.
    const QString filtro = caso == QLatin1String("no rows") ? QStringLiteral(" WHERE :BANDA = 0") : QString();
    layoutClassico(90, QStringLiteral("SELECT :CRACHA AS CRACHA, 12.5 AS PESO FROM DUAL") + filtro);
    registro(90, 901, 1);
    const bool unicode = caso.startsWith(QLatin1String("Unicode"));
    campo(901, 1, unicode ? QStringLiteral("U") : QStringLiteral("V"),
          caso == QLatin1String("missing column") ? QStringLiteral("NAO_EXISTE") : QStringLiteral("CRACHA"));
    campo(901, 2, QStringLiteral("V"), QStringLiteral("PESO"),
          caso == QLatin1String("refused mask") ? QStringLiteral("99X9") : QStringLiteral("FM990D00"));
    if (caso.endsWith(QLatin1String("error in the second row"))) {
        // The first row's PESO is NULL, which the refused date format does not trouble; the second
        // holds a real date and fails. Sorting by N keeps them in this order.
        executa(QStringLiteral("UPDATE VELKO_VEN.LAYOUT_EXP SET SQL = :S WHERE ID_LAYOUT_EXP = 90"),
                {QStringLiteral("SELECT * FROM (SELECT 1 AS N, :CRACHA AS CRACHA, CAST(NULL AS TIMESTAMP) AS PESO FROM DUAL "
                                "UNION ALL SELECT 2, :CRACHA, :DATA_PRODUCAO FROM DUAL) T ORDER BY N")});
        // PESO is now a date, so the number mask given above is replaced by a date format that is
        // refused.
        executa(QStringLiteral("UPDATE VELKO_VEN.LAYOUT_EXP_CAMPO SET FORMATO = 'DD MON' WHERE CONTEUDO = 'PESO'"));
    }
    if (caso == QLatin1String("inactive"))
        executa(QStringLiteral("UPDATE VELKO_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 90"));
    // The files expected to remain at the end. It covers both those placed here beforehand and the
    // one that a Unicode label leaves.
    QStringList ocupados;
    if (caso == QLatin1String("every name taken")) {
        QVERIFY(QDir().mkpath(pastaVelko()));
        const QDateTime agora = QDateTime::currentDateTime();
        ocupados << QStringLiteral("etiqueta_ISENTO");
        // Occupies 33 timestamps, from two seconds ago to 30 seconds ahead, so that the job finds
        // its names taken even if it starts a little later.
        for (int s = -2; s <= 30; ++s)
            ocupados << QStringLiteral("etiqueta_ISENTO") + agora.addSecs(s).toString(QStringLiteral("ddMMyy_HH_mm_ss"));
        for (const QString &n : std::as_const(ocupados)) {
            QFile f(pastaVelko() + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    if (unicode)
        ocupados << QStringLiteral("etiqueta_ISENTO");

    TEtiqueta e = tarefa(90);
    if (unicode)
        e.cracha = kAcaoHex;
    // Feeds `:DATA_PRODUCAO`, the date in the second row of the failing select.
    e.dataProducao = QDateTime(QDate(2026, 12, 14), QTime(7, 5));
    if (caso == QLatin1String("port that does not open"))
        e.portaImpressora = QStringLiteral("/nao/existe/lp0");
    imprime(e);
    QCOMPARE(m_tela.eventos, eventos);
    // The local variable hides the function of the same name, hence the leading colons.
    QCOMPARE(::motivos(), motivos);
    QCOMPARE(m_lp->recebido(), QByteArray());
    // The layout's use is stamped whatever the outcome; no label file is left.
    QCOMPARE(m_suite->carimbos(90), 1);
    QStringList restantes = arquivos();
    restantes.sort();
    ocupados.sort();
    // Both lists are sorted the same way first. This also shows that a failed job deletes no file
    // that was there before it.
    QCOMPARE(restantes, ocupados);
}

// A label with nothing in it still counts as printed: the panel is shown and hidden, no reason is
// logged, and the port receives not even a line end.
void TestClassico::arquivoVazioContaComoImpresso()
{
    VELKO_FETCH_ENGINE();
    // Without fields the select is "SELECT NULL LINHA": one empty line.
    layoutClassico(91, QStringLiteral("SELECT :CRACHA AS CRACHA FROM DUAL"));
    imprime(tarefa(91));
    QCOMPARE(m_tela.eventos, kConfirmada);
    QCOMPARE(motivos(), QStringList());
    QCOMPARE(m_lp->recebido(), QByteArray());
    QCOMPARE(arquivos(), QStringList());
}

// A second copy is recorded only for a carcass already printed. If it was not, the request counts
// as its first printing: IMPRIMIU goes from 0 to 1, while SEGUNDA_VIA stays 0 and no user is
// entered.
void TestClassico::marcaCarcacaImpressa_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("segundaVia");
    QTest::addColumn<int>("imprimiuAntes");
    QTest::addColumn<bool>("portaFalha");
    QTest::addColumn<QVariantList>("esperado");  // IMPRIMIU, SEGUNDA_VIA, whether USUARIO_SEGUNDA_VIA is the user
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s printed", nome.constData()) << int(e) << false << 0 << false << QVariantList{1, 0, false};
        QTest::addRow("%s second copy of a printed one", nome.constData())
            << int(e) << true << 1 << false << QVariantList{1, 1, true};
        QTest::addRow("%s second copy of one not printed", nome.constData())
            << int(e) << true << 0 << false << QVariantList{1, 0, false};
        // Marked before the file is sent, whatever the sending yields.
        QTest::addRow("%s port fails", nome.constData()) << int(e) << false << 0 << true << QVariantList{1, 0, false};
    }
}

// Prints for one of three carcasses and checks that only that one is marked. The other two differ
// from it in a single point, the day or the badge, so a match on just one of them would show.
void TestClassico::marcaCarcacaImpressa()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, segundaVia);
    QFETCH(int, imprimiuAntes);
    QFETCH(bool, portaFalha);
    QFETCH(QVariantList, esperado);
    carcacas({{1, QDate(2026, 12, 14), QStringLiteral("0417"), imprimiuAntes},
              {2, QDate(2026, 12, 13), QStringLiteral("0417"), imprimiuAntes},    // another day
              {3, QDate(2026, 12, 14), QStringLiteral("0418"), imprimiuAntes}});  // another badge
    layoutClassico(92, QStringLiteral("SELECT :CRACHA AS CRACHA FROM DUAL"));
    registro(92, 921, 1);
    campo(921, 1, QStringLiteral("V"), QStringLiteral("CRACHA"));

    TEtiqueta e = tarefa(92);
    e.cracha = QStringLiteral("0417 B");  // the first four characters match
    e.setaImpressaoClassificacaoFinalRastreabilidade = true;
    e.seta2ViaImpressa = segundaVia;
    if (portaFalha)
        e.portaImpressora = QStringLiteral("/nao/existe/lp0");
    imprime(e);
    // Only the first event is compared. It is enough to tell a label that went through, which
    // shows the panel, from one whose port did not open.
    QCOMPARE(m_tela.eventos.isEmpty() ? QStringList() : m_tela.eventos.mid(0, 1),
             portaFalha ? QStringList{QStringLiteral("mensagem 20 1: Problemas ao abrir a porta /nao/existe/lp0 da impressora !")}
                        : kConfirmada.mid(0, 1));

    db::Query q;
    // Sorted by key, so the carcass that must be marked is the first row and the loop below sees
    // the two others.
    q.setSql(QStringLiteral("SELECT ID_REGISTRO_ABATE, IMPRIMIU, SEGUNDA_VIA, USUARIO_SEGUNDA_VIA FROM VELKO_PEC.REGISTRO_ABATE "
                            "ORDER BY ID_REGISTRO_ABATE"));
    q.open();
    QCOMPARE(q.field(1).asInteger(), esperado[0].toLongLong());
    QCOMPARE(q.field(2).asInteger(), esperado[1].toLongLong());
    QCOMPARE(q.field(3).asString(), esperado[2].toBool() ? RetornaUsuario() : QString());
    // These rows must keep the values they were inserted with.
    for (q.next(); !q.eof(); q.next()) {
        QCOMPARE(q.field(1).asInteger(), qlonglong(imprimiuAntes));
        QCOMPARE(q.field(2).asInteger(), 0);
    }
}

// For the refusing queue the text is only the beginning of the message, as an error number follows
// it.
void TestClassico::spoolerRecusa_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("semPadrao");
    QTest::addColumn<QString>("mensagem");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray nome = testing_support::engineName(e).toUtf8();
        QTest::addRow("%s no spooler", nome.constData())
            << int(e) << true
            << QStringLiteral("mensagem 9 1: Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou "
                              "use impressão diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!");
        QTest::addRow("%s queue refuses jobs", nome.constData())
            << int(e) << false
            << QStringLiteral("mensagem 9 1: Problemas ao adicionar a impressão na fila de Impressão!\r\rCódigo Técnico do Erro => ");
    }
}

// Prints through the spooler when no scheduler can be reached, and when the default queue takes no
// jobs. Both must give one message, one logged reason and no file left behind.
void TestClassico::spoolerRecusa()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, semPadrao);
    QFETCH(QString, mensagem);
    layoutClassico(93, QStringLiteral("SELECT :CRACHA AS CRACHA FROM DUAL"));
    registro(93, 931, 1);
    campo(931, 1, QStringLiteral("V"), QStringLiteral("CRACHA"));
    // The printer behind the refusing queue. It is there to show that no job gets through.
    ImpressoraSocket outra;
    if (semPadrao) {
        qputenv("CUPS_SERVER", "127.0.0.1:1");  // nothing listens there
    } else {
        QVERIFY(m_cups->adicionaFila(QStringLiteral("Recusa"), outra.uri()));
        QVERIFY(m_cups->recusaTrabalhos(QStringLiteral("Recusa")));
        QVERIFY(m_cups->filaPadrao(QStringLiteral("Recusa")));
    }
    TEtiqueta e = tarefa(93);
    e.usaSpoolImpressora = true;
    imprime(e);
    // Put back before the first comparison, because a failed one leaves the test at once and later
    // tests would print to the wrong server or queue.
    if (semPadrao)
        qputenv("CUPS_SERVER", m_cups->servidor().toUtf8());
    else
        QVERIFY(m_cups->filaPadrao(QStringLiteral("Etiquetas")));

    QCOMPARE(m_tela.eventos.size(), 1);
    const QString evento = m_tela.eventos.constFirst();
    QVERIFY2(evento.startsWith(mensagem), qPrintable(evento));
    if (!semPadrao) {
        bool numero = false;
        // All that follows the expected text must be a whole number above zero; any other text
        // after it makes the conversion fail.
        QVERIFY(evento.mid(mensagem.size()).toInt(&numero) > 0 && numero);
    }
    QCOMPARE(motivos(), QStringList{kFalhaImpressao});
    QCOMPARE(arquivos(), QStringList());
    QCOMPARE(outra.trabalhos().size(), 0);
}

// Creates the application object before the test object, which it must, as the test object holds a
// widget.
QTEST_MAIN(TestClassico)
#include "test_classico.moc"
