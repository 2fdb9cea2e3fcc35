#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QSerialPort;

namespace station {

// The setup box of a serial port: port, speed, data bits, parity, stop bits
// and flow control. OK applies the choice to the port (it takes effect when
// the port is next opened, or at once when it is open); Cancel leaves it.
class DialogoPortaSerial : public QDialog {
    Q_OBJECT
public:
    explicit DialogoPortaSerial(QSerialPort &porta, QWidget *parent = nullptr);

    QComboBox *cmbPorta;
    QComboBox *cmbVelocidade;
    QComboBox *cmbBitsDados;
    QComboBox *cmbParidade;
    QComboBox *cmbBitsParada;
    QComboBox *cmbControleFluxo;
    QDialogButtonBox *botoes;

    void aplica();

private:
    QSerialPort &m_porta;
};

} // namespace station
