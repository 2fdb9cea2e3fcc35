// The weighing screen's devices: the scale and its reading loop, the badge
// scanner, the scale's port setup. The loop decides (LacoPesagem); the screen
// wires the devices to it and shows what it reports.
#include "TF_PesagemDIF.h"

#include "DialogoPortaSerial.h"
#include "FluxoPesagemDIF.h"
#include "LacoPesagem.h"
#include "PainelPeso.h"
#include "peripherals/ConfiguracaoPorta.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/LeitorCracha.h"
#include "peripherals/SerialPort.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace station {

void TF_PesagemDIF::ligaDispositivos()
{
    m_leitorBalanca = std::make_unique<peripherals::LeitorBalanca>();
    m_leitorCracha = std::make_unique<peripherals::LeitorCracha>();
    m_laco = std::make_unique<LacoPesagem>(*m_fluxo, *m_leitorBalanca);
    LacoPesagem &laco = *m_laco;
    connect(&laco, &LacoPesagem::exibe, this, &TF_PesagemDIF::mostraPeso);
    connect(&laco, &LacoPesagem::mensagem, this, &TF_PesagemDIF::mostrarMensagem);
    connect(&laco, &LacoPesagem::erro, this, [this](const QString &texto) { erro(texto); });
    // The link back: the weight shown no longer says "no reading" until the
    // next reading says what it is.
    connect(&laco, &LacoPesagem::ligacaoAlterada, this, [this](bool ligada) {
        if (ligada)
            mostraEstado(ExibicaoPeso{});
    });
    // A device's warning waits for the event loop: shown from inside the
    // screen's construction or show (the scanner opens there), its dialog
    // would run a nested loop in which the screen can be closed under the
    // device still opening. A screen closed meanwhile shows nothing.
    const auto avisa = [this](const QString &texto) {
        if (isVisible())
            shell::advertencia(texto);
    };
    connect(m_leitorBalanca.get(), &peripherals::LeitorBalanca::advertencia, this, avisa, Qt::QueuedConnection);
    connect(m_leitorCracha.get(), &peripherals::LeitorCracha::advertencia, this, avisa, Qt::QueuedConnection);
    connect(m_leitorCracha.get(), &peripherals::LeitorCracha::etiqueta, this,
            [this](const QString &tag) { shell::guarded([&] { ComDataPacketLeitorPacket(tag); }); });
    connect(ckbLeituraManual, &QCheckBox::clicked, this, [this] { shell::guarded([this] { ckbLeituraManualClick(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { shell::guarded([this] { SpeedButton3Click(); }); });
}

void TF_PesagemDIF::mostraPeso(const ExibicaoPeso &e)
{
    if (e.temPeso) {
        lblPesoBruto->setText(e.textoBruto());
        lblTara->setText(e.textoTara());
        Label22->setText(e.textoLiquido());
    }
    if (e.cor != ExibicaoPeso::Cor::Mantem)
        mostraEstado(e);
}

void TF_PesagemDIF::mostraEstado(const ExibicaoPeso &e)
{
    // The state in its colour and in a word: colour alone is not enough.
    const QColor cor(QRgb(PainelPeso::corLiquido(e.cor)));
    for (QLabel *l : {Label22, lblEstadoPeso}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, cor);
        l->setPalette(p);
    }
    m_corEstado = int(e.cor);
    m_estadoComPeso = e.temPeso;
    lblEstadoPeso->setText(PainelPeso::estado(e));
}

bool TF_PesagemDIF::pesando() const
{
    return btnIniciarPesagem->text() == tr("&Parar Pesagem");
}

void TF_PesagemDIF::btnIniciarPesagemClick()
{
    mostrarMensagem(false, QString());
    if (!pesando()) {
        AtivaBalanca(true);
        btnIniciarPesagem->setText(tr("&Parar Pesagem"));
        pnlIniciar->setStyleSheet(QStringLiteral("#pnlIniciar { background: #b22222; }"));
    } else {
        AtivaBalanca(false);
        btnIniciarPesagem->setText(tr("&Iniciar Pesagem"));
        pnlIniciar->setStyleSheet(QStringLiteral("#pnlIniciar { background: #2e8b57; }"));
    }
}

void TF_PesagemDIF::AtivaBalanca(bool ativa)
{
    // Starting arms the loop and pauses it until a tag is accepted when the tag
    // edit is blank; stopping disarms and pauses it.
    if (ativa)
        m_laco->inicia(edtEtiqueta->text().trimmed().isEmpty());
    else
        m_laco->para();
}

void TF_PesagemDIF::AbreLeitor()
{
    // Opened once: the manual-entry switch may have opened it already.
    if (parametroPeriferico.TipoLeitor == QLatin1String("S") && !m_leitorCracha->aberto())
        m_leitorCracha->abre();
}

void TF_PesagemDIF::ckbLeituraManualClick()
{
    const bool manual = ckbLeituraManual->isChecked();
    QPalette p = edtEtiqueta->palette();
    p.setColor(QPalette::Base, palette().color(manual ? QPalette::Base : QPalette::Button));
    edtEtiqueta->setPalette(p);
    edtEtiqueta->setReadOnly(!manual);
    if (manual) {
        edtEtiqueta->clear();
        m_leitorCracha->fecha();
    } else if (!m_leitorCracha->aberto()) {
        m_leitorCracha->abre();
    }
    edtEtiqueta->setFocus(Qt::OtherFocusReason);
}

void TF_PesagemDIF::ComDataPacketLeitorPacket(const QString &texto)
{
    // The reader drops NULs while this runs and clears its buffers afterwards.
    m_fluxo->CodBarra = texto.trimmed();
    if (m_fluxo->CodBarra.isEmpty())
        return;
    ProcessaEtiquetaLida();
    // On to the next control; the tag's identification has run already.
    setOnExit(edtEtiqueta, {});
    focusNextChild();
    setOnExit(edtEtiqueta, [this] { edtEtiquetaExit(); });
}

void TF_PesagemDIF::ProcessaEtiquetaLida()
{
    const QString tag = m_fluxo->CodBarra.trimmed();
    if (tag.isEmpty())
        return;
    edtEtiqueta->setText(tag);
    edtEtiquetaExit();
}

void TF_PesagemDIF::SpeedButton3Click()
{
    if (parametroPeriferico.balancaComunicacao != QLatin1String("S"))
        return;
    peripherals::SerialPort *porta = m_leitorBalanca->portaSerial();
    DialogoPortaSerial dialogo(*porta, this);
    dialogo.exec();
    // Stored whatever the operator chose.
    peripherals::GravaConfiguracaoPorta(porta, QString(), QStringLiteral("PORT.INI"));
}

} // namespace station
