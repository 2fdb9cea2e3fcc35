#pragma once

#include "shell/forms/TF_Global_Form5.h"

class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QToolButton;

namespace station {

// The station's "Configurações" form: tare, automatic weighing and direction.
// The screen creates it and resets its automatic-weighing choice when shown;
// nothing of the station reads it. Both toolbar buttons only close it.
class TF_PesagemDIFConfiguracao : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_PesagemDIFConfiguracao(QWidget *parent = nullptr);

    QDoubleSpinBox *rxTara;
    QGroupBox *rgPesagemAutomatica;
    QRadioButton *rbAutomaticaSim, *rbAutomaticaNao;
    QGroupBox *rgPesagem;
    QRadioButton *rbEntrada, *rbSaida;
    QToolButton *SpeedButton1;
    QToolButton *B_Sair;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace station
