/*
 * Saves a serial port's settings to an INI section and reads them back. Both directions find the
 * section through the port's object name, so that name has to be the same when saving and when
 * loading. Settings travel as words such as "Even" or "Hardware", which the text helpers write and
 * the loader matches. Loading is tolerant: a value it does not recognise leaves that one setting
 * of the port untouched.
 */
#include "ConfiguracaoPorta.h"

#include "PastaTemporaria.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSettings>

namespace peripherals {

namespace {

// Ports without an object name all share the section "ComPort", so in one file the last of them
// saved replaces the settings of the others.
QString secao(const QObject *porta)
{
    const QString nome = porta->objectName();
    return nome.isEmpty() ? QStringLiteral("ComPort") : nome;
}

QString textoStopBits(QSerialPort::StopBits s)
{
    switch (s) {
    case QSerialPort::OneStop: return QStringLiteral("1");
    case QSerialPort::OneAndHalfStop: return QStringLiteral("1.5");
    case QSerialPort::TwoStop: return QStringLiteral("2");
    }
    // Reached only by a value outside the three enumerators; it is then stored as one stop bit.
    return QStringLiteral("1");
}

QString textoParidade(QSerialPort::Parity p)
{
    switch (p) {
    case QSerialPort::NoParity: return QStringLiteral("None");
    case QSerialPort::EvenParity: return QStringLiteral("Even");
    case QSerialPort::OddParity: return QStringLiteral("Odd");
    case QSerialPort::MarkParity: return QStringLiteral("Mark");
    case QSerialPort::SpaceParity: return QStringLiteral("Space");
    }
    return QStringLiteral("None");
}

QString textoFluxo(QSerialPort::FlowControl f)
{
    switch (f) {
    case QSerialPort::NoFlowControl: return QStringLiteral("None");
    case QSerialPort::HardwareControl: return QStringLiteral("Hardware");
    case QSerialPort::SoftwareControl: return QStringLiteral("Software");
    }
    return QStringLiteral("None");
}

} // namespace

// Only exact members of the table count: 9600 gives true, while 250000 gives false and is
// therefore saved as "Custom" with its number in a separate key.
bool velocidadePadrao(int baud)
{
    static const int padroes[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400,
                                  19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return std::find(std::begin(padroes), std::end(padroes), baud) != std::end(padroes);
}

void GravaConfiguracaoPorta(QObject *objeto, const QString &pasta, const QString &nomeArquivo)
{
    auto *porta = qobject_cast<QSerialPort *>(objeto);
    // The cast also gives null for a null object, so both cases end here without creating a file.
    if (!porta)
        return;
    try {
        // Trimming serves only the blank test; a folder that has other characters is used exactly
        // as given, outer spaces included.
        QString destino = pasta.trimmed().isEmpty() ? RetornaPastaTemporaria() : pasta;
        const QString arquivo = QDir(destino).filePath(nomeArquivo);
        QSettings ini(arquivo, QSettings::IniFormat);
        ini.beginGroup(secao(porta));
        ini.setValue(QStringLiteral("Port"), porta->portName());
        const int baud = int(porta->baudRate());
        if (velocidadePadrao(baud)) {
            ini.setValue(QStringLiteral("BaudRate"), QString::number(baud));
            // Removes the number left by an earlier custom speed, so the section never shows a
            // standard rate beside a stale custom one.
            ini.remove(QStringLiteral("CustomBaudRate"));
        } else {
            ini.setValue(QStringLiteral("BaudRate"), QStringLiteral("Custom"));
            ini.setValue(QStringLiteral("CustomBaudRate"), QString::number(baud));
        }
        ini.setValue(QStringLiteral("StopBits"), textoStopBits(porta->stopBits()));
        ini.setValue(QStringLiteral("DataBits"), QString::number(int(porta->dataBits())));
        ini.setValue(QStringLiteral("Parity"), textoParidade(porta->parity()));
        ini.setValue(QStringLiteral("FlowControl"), textoFluxo(porta->flowControl()));
        ini.endGroup();
        // Writes the pending changes to disk now and merges in what others have changed in the
        // file meanwhile.
        ini.sync();
    } catch (...) {
        // A settings file that cannot be written must not stop the port from closing.
    }
}

bool CarregaConfiguracaoPorta(QSerialPort *porta, const QString &arquivo)
{
    if (!porta || !QFileInfo::exists(arquivo))
        return false;
    QSettings ini(arquivo, QSettings::IniFormat);
    // Has to run before beginGroup, because childGroups lists the groups below the current one and
    // would no longer show the section itself.
    if (!ini.childGroups().contains(secao(porta)))
        return false;
    ini.beginGroup(secao(porta));
    // A missing key reads as an empty string, which fails the number conversions and matches none
    // of the words below, so the port keeps that setting.
    auto texto = [&ini](const char *chave) { return ini.value(QLatin1String(chave)).toString().trimmed(); };

    // The name has no such filter: without this test a missing key would overwrite the port's name
    // with an empty one.
    if (ini.contains(QStringLiteral("Port")))
        porta->setPortName(texto("Port"));
    bool ok = false;
    const QString baud = texto("BaudRate");
    // With BaudRate=Custom and CustomBaudRate=250000 the speed becomes 250000; with BaudRate=9600
    // the custom key is not read. Either conversion sets ok, which is false for text that is not a
    // number.
    const int velocidade = baud.compare(u"Custom", Qt::CaseInsensitive) == 0 ? texto("CustomBaudRate").toInt(&ok)
                                                                            : baud.toInt(&ok);
    if (ok && velocidade > 0)
        porta->setBaudRate(velocidade);
    const QString stop = texto("StopBits");
    if (stop == u"1")
        porta->setStopBits(QSerialPort::OneStop);
    else if (stop == u"1.5")
        porta->setStopBits(QSerialPort::OneAndHalfStop);
    else if (stop == u"2")
        porta->setStopBits(QSerialPort::TwoStop);
    // toInt sets ok afresh, so a failed speed does not affect the data bits. The range check keeps
    // the cast within the enumerators Data5 to Data8.
    const int dados = texto("DataBits").toInt(&ok);
    if (ok && dados >= 5 && dados <= 8)
        porta->setDataBits(QSerialPort::DataBits(dados));
    // Unlike "Custom" above, these words are matched with case: "even" leaves the parity as it
    // was.
    const QString paridade = texto("Parity");
    if (paridade == u"None")
        porta->setParity(QSerialPort::NoParity);
    else if (paridade == u"Even")
        porta->setParity(QSerialPort::EvenParity);
    else if (paridade == u"Odd")
        porta->setParity(QSerialPort::OddParity);
    else if (paridade == u"Mark")
        porta->setParity(QSerialPort::MarkParity);
    else if (paridade == u"Space")
        porta->setParity(QSerialPort::SpaceParity);
    const QString fluxo = texto("FlowControl");
    if (fluxo == u"None")
        porta->setFlowControl(QSerialPort::NoFlowControl);
    else if (fluxo == u"Hardware")
        porta->setFlowControl(QSerialPort::HardwareControl);
    else if (fluxo == u"Software")
        porta->setFlowControl(QSerialPort::SoftwareControl);
    ini.endGroup();
    // True says that the section was found, not that each of its values was accepted.
    return true;
}

} // namespace peripherals
