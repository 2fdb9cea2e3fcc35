#pragma once

#include <QString>
#include <functional>

class QProgressBar;
class QStatusBar;
class QWidget;

namespace labels {

// What the label generator shows on the calling screen. Every method is called
// on the user-interface thread while the generator's thread waits for it to
// return; mostraMensagem returns only once the operator has confirmed.
class InterfaceEtiqueta {
public:
    virtual ~InterfaceEtiqueta() = default;
    virtual void mostraMensagem(const QString &texto, int tamanhoFonte, bool somErro) = 0;
    // Clears the bar's panels, switches it to one simple text and shows texto.
    virtual void iniciaStatus(QStatusBar *barra, const QString &texto) = 0;
    virtual void atualizaStatus(QStatusBar *barra, const QString &texto) = 0;
    virtual void iniciaBarraProgresso(QProgressBar *barra, int maximo) = 0;
    virtual void avancaBarraProgresso(QProgressBar *barra) = 0;
    virtual void mostraConfirmacao(QWidget *painel) = 0;
    virtual void ocultaConfirmacao(QWidget *painel) = 0;
};

// The screen side every new job uses unless it is given its own (not owned;
// null: messages go to the "velko.labels" log and widgets are left alone).
void definirInterfaceEtiqueta(InterfaceEtiqueta *interfaceTela);
InterfaceEtiqueta *interfaceEtiquetaPadrao();

// Runs f on the user-interface thread and waits until it has run; on that
// thread itself f runs at once. An exception of f is logged, never passed on.
void executaNaTela(const std::function<void()> &f);

} // namespace labels
