#pragma once

#include "labels/InterfaceEtiqueta.h"

#include <QStringList>
#include <functional>

namespace testing_support {

// The label generator's screen side that writes down what it was asked to
// show, one line each, and whether it was asked on the user-interface thread.
class TelaGravada final : public labels::InterfaceEtiqueta {
public:
    void mostraMensagem(const QString &texto, int tamanhoFonte, bool somErro) override;
    void iniciaStatus(QStatusBar *barra, const QString &texto) override;
    void atualizaStatus(QStatusBar *barra, const QString &texto) override;
    void iniciaBarraProgresso(QProgressBar *barra, int maximo) override;
    void avancaBarraProgresso(QProgressBar *barra) override;
    void mostraConfirmacao(QWidget *painel) override;
    void ocultaConfirmacao(QWidget *painel) override;

    QStringList eventos;
    bool foraDaTela = false;
    // Runs while a message is "open" (the generator's thread waits meanwhile).
    std::function<void()> enquantoMensagemAberta;
    // Runs after each event is written down, with it (the generator's thread waits meanwhile).
    std::function<void(const QString &evento)> aoGravar;

private:
    void grava(const QString &evento);
};

} // namespace testing_support
