/*
 * Turns each call on the label screen into one line of text in `eventos`, so a test can compare
 * the whole sequence. The public methods only format their line and hand it to `grava`, which
 * notes a call from a wrong thread, stores the line and then runs the test's hook. Widgets appear
 * by object name, so a test must name them first.
 */
#include "TelaGravada.h"

#include <QCoreApplication>
#include <QThread>
#include <QProgressBar>
#include <QStatusBar>

namespace testing_support {

namespace {
QString nome(const QObject *o)
{
    return o->objectName();
}
} // namespace

void TelaGravada::grava(const QString &evento)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        foraDaTela = true;
    eventos << evento;
    if (aoGravar)
        aoGravar(evento);
}

void TelaGravada::mostraMensagem(const QString &texto, int tamanhoFonte, bool somErro)
{
    // The text goes in last, so a "%1" inside it stays as it is. Size 9 with the error sound gives
    // "mensagem 9 1: ...".
    grava(QStringLiteral("mensagem %1 %2: %3").arg(tamanhoFonte).arg(somErro).arg(texto));
    if (enquantoMensagemAberta)
        enquantoMensagemAberta();
}

void TelaGravada::iniciaStatus(QStatusBar *barra, const QString &texto)
{
    grava(QStringLiteral("%1 inicia: %2").arg(nome(barra), texto));
}

void TelaGravada::atualizaStatus(QStatusBar *barra, const QString &texto)
{
    grava(QStringLiteral("%1: %2").arg(nome(barra), texto));
}

void TelaGravada::iniciaBarraProgresso(QProgressBar *barra, int maximo)
{
    grava(QStringLiteral("%1 maximo %2").arg(nome(barra)).arg(maximo));
}

void TelaGravada::avancaBarraProgresso(QProgressBar *barra)
{
    grava(QStringLiteral("%1 avanca").arg(nome(barra)));
}

void TelaGravada::mostraConfirmacao(QWidget *painel)
{
    grava(QStringLiteral("%1 mostra").arg(painel->objectName()));
}

void TelaGravada::ocultaConfirmacao(QWidget *painel)
{
    grava(QStringLiteral("%1 oculta").arg(painel->objectName()));
}

} // namespace testing_support
