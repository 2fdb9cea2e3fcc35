#pragma once

#include "labels/InterfaceEtiqueta.h"

namespace labels {

// The label generator on the station's widgets: messages in the standard
// message form, the counter in the status bar, the progress bar and the
// confirmation panel.
class InterfaceEtiquetaTela final : public InterfaceEtiqueta {
public:
    void mostraMensagem(const QString &texto, int tamanhoFonte, bool somErro) override;
    void iniciaStatus(QStatusBar *barra, const QString &texto) override;
    void atualizaStatus(QStatusBar *barra, const QString &texto) override;
    void iniciaBarraProgresso(QProgressBar *barra, int maximo) override;
    void avancaBarraProgresso(QProgressBar *barra) override;
    void mostraConfirmacao(QWidget *painel) override;
    void ocultaConfirmacao(QWidget *painel) override;

    // The instance the module installs for every label job.
    static InterfaceEtiquetaTela &instancia();
};

} // namespace labels
