/*
 * Shows a serial port's current settings in combo boxes and writes the choices back on OK. The
 * constructor fills each list and selects the port's present value; aplica reads the boxes and
 * sets the port. The fixed choices carry their numeric setting as item data, which is what gets
 * selected and read back, whereas port and speed can be typed and are read as text.
 */
#include "DialogoPortaSerial.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace station {

namespace {

QComboBox *lista(QWidget *pai, const char *nome, const QList<std::pair<QString, int>> &itens, int atual)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    for (const auto &[texto, valor] : itens)
        c->addItem(texto, valor);
    // A value missing from the list makes findData return -1, which leaves nothing selected.
    c->setCurrentIndex(c->findData(atual));
    return c;
}

} // namespace

// Only a reference to the port is kept, so the port must outlive the dialog.
DialogoPortaSerial::DialogoPortaSerial(QSerialPort &porta, QWidget *parent) : QDialog(parent), m_porta(porta)
{
    setObjectName(QStringLiteral("DialogoPortaSerial"));
    setWindowTitle(tr("Configuração da porta %1").arg(porta.objectName()));
    auto *l = new QFormLayout(this);
    cmbPorta = new QComboBox(this);
    cmbPorta->setObjectName(QStringLiteral("cmbPorta"));
    cmbPorta->setEditable(true);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        cmbPorta->addItem(info.systemLocation());
    // Being editable, the box shows this text even when no item matches: the port may be named
    // "ttyS0" while the list holds "/dev/ttyS0". It also replaces the first item, which adding
    // items had made current.
    cmbPorta->setCurrentText(porta.portName());
    QList<std::pair<QString, int>> velocidades;
    for (int v : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200})
        velocidades.append({QString::number(v), v});
    cmbVelocidade = lista(this, "cmbVelocidade", velocidades, porta.baudRate());
    // Allows speeds outside the list. A port already at such a speed starts with this box blank,
    // and OK then keeps its speed, since aplica ignores a blank.
    cmbVelocidade->setEditable(true);
    cmbBitsDados = lista(this, "cmbBitsDados", {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}, porta.dataBits());
    // The labels are translated, so the choice is identified by the enum value stored with each
    // one.
    cmbParidade = lista(this, "cmbParidade",
                        {{tr("Nenhuma"), QSerialPort::NoParity}, {tr("Par"), QSerialPort::EvenParity},
                         {tr("Ímpar"), QSerialPort::OddParity}, {tr("Marca"), QSerialPort::MarkParity},
                         {tr("Espaço"), QSerialPort::SpaceParity}},
                        porta.parity());
    cmbBitsParada = lista(this, "cmbBitsParada",
                          {{"1", QSerialPort::OneStop}, {"1,5", QSerialPort::OneAndHalfStop}, {"2", QSerialPort::TwoStop}},
                          porta.stopBits());
    cmbControleFluxo = lista(this, "cmbControleFluxo",
                             {{tr("Nenhum"), QSerialPort::NoFlowControl}, {tr("Hardware"), QSerialPort::HardwareControl},
                              {tr("Software"), QSerialPort::SoftwareControl}},
                             porta.flowControl());
    l->addRow(tr("Porta"), cmbPorta);
    l->addRow(tr("Velocidade"), cmbVelocidade);
    l->addRow(tr("Bits de dados"), cmbBitsDados);
    l->addRow(tr("Paridade"), cmbParidade);
    l->addRow(tr("Bits de parada"), cmbBitsParada);
    l->addRow(tr("Controle de fluxo"), cmbControleFluxo);
    botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    l->addRow(botoes);
    // The settings are applied before accept() ends the dialog, so code that resumes after exec()
    // finds the port already configured.
    connect(botoes, &QDialogButtonBox::accepted, this, [this] {
        aplica();
        accept();
    });
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void DialogoPortaSerial::aplica()
{
    m_porta.setPortName(cmbPorta->currentText().trimmed());
    bool ok = false;
    const int velocidade = cmbVelocidade->currentText().toInt(&ok);
    // Text that is no whole number above zero leaves the speed as it was: "250000" is set, while
    // "abc", "0" and a blank are skipped.
    if (ok && velocidade > 0)
        m_porta.setBaudRate(velocidade);
    // The item data is read, not the position or the label: "8" is at index 3 but carries 8. The
    // same holds for the stop bits, where "1,5" carries OneAndHalfStop, a value that neither its
    // text nor its index gives.
    m_porta.setDataBits(static_cast<QSerialPort::DataBits>(cmbBitsDados->currentData().toInt()));
    m_porta.setParity(static_cast<QSerialPort::Parity>(cmbParidade->currentData().toInt()));
    m_porta.setStopBits(static_cast<QSerialPort::StopBits>(cmbBitsParada->currentData().toInt()));
    m_porta.setFlowControl(static_cast<QSerialPort::FlowControl>(cmbControleFluxo->currentData().toInt()));
}

} // namespace station
