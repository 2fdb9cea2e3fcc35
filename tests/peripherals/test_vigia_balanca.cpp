#include "TerminalDaBalanca.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/VigiaBalanca.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace peripherals;

// The watch on the scale's link against a scale on a loopback socket.
class TestVigiaBalanca : public QObject {
    Q_OBJECT
private slots:
    void perdidaReabertaEVolta();
    void silencio();
};

namespace {

const QByteArray kTexto("\x02" "E002455\r");

TParametrizacaoPeriferico tcp(quint16 porta)
{
    TParametrizacaoPeriferico p = terminalDaBalanca();
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = QStringLiteral("127.0.0.1");
    p.balancaIpPorta = qint16(porta);
    return p;
}

// The station's side runs on this thread too: the wait lets its events run.
std::unique_ptr<QTcpSocket> aceita(QTcpServer &servidor)
{
    if (!QTest::qWaitFor([&servidor] { return servidor.hasPendingConnections(); }, 5000))
        return nullptr;
    return std::unique_ptr<QTcpSocket>(servidor.nextPendingConnection());
}

void envia(QTcpSocket &par, const QByteArray &texto)
{
    par.write(texto);
    par.flush();
}

} // namespace

// The scale hangs up: the link is lost once and reopened quietly; it is back
// with the first text of the new connection, which the watch hears before
// a receiver connected to the reader after it takes its reading. Stopped, it
// closes the scale and reports nothing more.
void TestVigiaBalanca::perdidaReabertaEVolta()
{
    QTcpServer servidor;
    QVERIFY(servidor.listen(QHostAddress::LocalHost));
    LeitorBalanca leitor;
    VigiaBalanca vigia(leitor);
    vigia.setIntervaloReconexaoMs(100);
    QStringList ordem;
    connect(&vigia, &VigiaBalanca::ligacaoAlterada, this, [&ordem](bool ligada, const QString &motivo) {
        ordem << (ligada ? QStringLiteral("volta") : QStringLiteral("perde: ") + motivo);
    });
    connect(&leitor, &LeitorBalanca::leitura, this, [&ordem, &vigia](const LeituraBalanca &l) {
        ordem << QStringLiteral("leitura %1%2").arg(l.peso).arg(vigia.perdida() ? QStringLiteral(" perdida") : QString());
    });
    QSignalSpy abertas(&vigia, &VigiaBalanca::aberta);
    QSignalSpy interrupcoes(&vigia, &VigiaBalanca::interrompida);
    QSignalSpy avisos(&leitor, &LeitorBalanca::advertencia);
    leitor.configura(tcp(servidor.serverPort()));
    vigia.inicia();
    QVERIFY(vigia.ativa());
    std::unique_ptr<QTcpSocket> par = aceita(servidor);
    QVERIFY(par);
    QTRY_COMPARE_WITH_TIMEOUT(abertas.size(), 1, 5000);
    envia(*par, kTexto);
    QTRY_COMPARE_WITH_TIMEOUT(ordem, QStringList{QStringLiteral("leitura 245.5")}, 5000);

    // Hung up, and nobody answers for a while: lost once, whatever the retries.
    servidor.pauseAccepting();
    par->disconnectFromHost();
    par.reset();
    QTRY_VERIFY_WITH_TIMEOUT(vigia.perdida(), 5000);
    QTest::qWait(400);
    QCOMPARE(ordem.size(), 2);
    QVERIFY2(QStringList({QStringLiteral("perde: a ligação falhou"), QStringLiteral("perde: ligação encerrada")})
                 .contains(ordem.last()),
             qPrintable(ordem.last()));
    QVERIFY(!interrupcoes.isEmpty());

    // Answering again: connected, but back only with a text.
    servidor.resumeAccepting();
    par = aceita(servidor);
    QVERIFY(par);
    QTRY_VERIFY_WITH_TIMEOUT(abertas.size() >= 2, 5000);
    QVERIFY(vigia.perdida());
    envia(*par, kTexto);
    QTRY_COMPARE_WITH_TIMEOUT(ordem.size(), 4, 5000);
    QCOMPARE(ordem.at(2), QStringLiteral("volta"));
    QCOMPARE(ordem.at(3), QStringLiteral("leitura 245.5"));
    QCOMPARE(avisos.size(), 0);   // the retries are quiet

    vigia.para();
    QVERIFY(!vigia.ativa());
    QVERIFY(!leitor.aberta());
    QTest::qWait(300);
    QCOMPARE(ordem.size(), 4);
}

// No text for the silence's term: lost with its reason, and the scale opened
// again until it speaks.
void TestVigiaBalanca::silencio()
{
    QTcpServer servidor;
    QVERIFY(servidor.listen(QHostAddress::LocalHost));
    LeitorBalanca leitor;
    VigiaBalanca vigia(leitor);
    vigia.setPrazoSilencioMs(1000);
    vigia.setIntervaloReconexaoMs(200);
    QSignalSpy ligacao(&vigia, &VigiaBalanca::ligacaoAlterada);
    QSignalSpy interrupcoes(&vigia, &VigiaBalanca::interrompida);
    leitor.configura(tcp(servidor.serverPort()));
    vigia.inicia();
    std::unique_ptr<QTcpSocket> par = aceita(servidor);
    QVERIFY(par);
    QTRY_COMPARE_WITH_TIMEOUT(ligacao.size(), 1, 5000);
    QCOMPARE(ligacao.at(0).at(0).toBool(), false);
    QCOMPARE(ligacao.at(0).at(1).toString(), QStringLiteral("a balança não envia leituras há 1.0 s"));
    QVERIFY(interrupcoes.at(0).at(0).toString().isEmpty());   // a silence has no system text
    // The reopening closes the silent connection and connects again.
    std::unique_ptr<QTcpSocket> outro = aceita(servidor);
    QVERIFY(outro);
    envia(*outro, kTexto);
    QTRY_COMPARE_WITH_TIMEOUT(ligacao.size(), 2, 5000);
    QCOMPARE(ligacao.at(1).at(0).toBool(), true);
    QVERIFY(!vigia.perdida());
    vigia.para();
}

QTEST_GUILESS_MAIN(TestVigiaBalanca)
#include "test_vigia_balanca.moc"
