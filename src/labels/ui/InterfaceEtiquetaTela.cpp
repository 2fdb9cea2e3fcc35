/*
 * Carries out a label job's screen requests directly on the Qt widgets passed in with each call;
 * the class adds no state of its own, so one shared instance can serve every job.
 */
#include "InterfaceEtiquetaTela.h"

#include "shell/forms/TF_MensagemPadrao.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace labels {

void InterfaceEtiquetaTela::mostraMensagem(const QString &texto, int tamanhoFonte, bool somErro)
{
    ExibeMensagemPadrao(texto, tamanhoFonte, somErro);
}

// removeWidget only hides a panel and takes it out of the layout; the panel stays a child of the
// bar and is not deleted.
void InterfaceEtiquetaTela::iniciaStatus(QStatusBar *barra, const QString &texto)
{
    // One simple text: the panels the screen put on the bar go away.
    for (QWidget *painel : barra->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (painel->parentWidget() == barra && !painel->inherits("QSizeGrip"))
            barra->removeWidget(painel);
    barra->showMessage(texto);
}

void InterfaceEtiquetaTela::atualizaStatus(QStatusBar *barra, const QString &texto)
{
    barra->showMessage(texto);
}

void InterfaceEtiquetaTela::iniciaBarraProgresso(QProgressBar *barra, int maximo)
{
    barra->setMaximum(maximo);
    barra->setValue(0);
}

void InterfaceEtiquetaTela::avancaBarraProgresso(QProgressBar *barra)
{
    barra->setValue(barra->value() + 1);
}

void InterfaceEtiquetaTela::mostraConfirmacao(QWidget *painel)
{
    painel->setVisible(true);
    // Paints at once instead of waiting for the event loop, so the panel appears even if the
    // caller keeps this thread busy next.
    painel->repaint();
}

void InterfaceEtiquetaTela::ocultaConfirmacao(QWidget *painel)
{
    painel->setVisible(false);
}

InterfaceEtiquetaTela &InterfaceEtiquetaTela::instancia()
{
    static InterfaceEtiquetaTela tela;
    return tela;
}

} // namespace labels
