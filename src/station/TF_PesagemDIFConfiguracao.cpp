/*
 * Builds a small form in code and puts one of its choices back to a fixed value at each showing.
 * The constructor creates the toolbar buttons, the tare field and two radio groups, the groups
 * through one local helper. Showing then goes from showEvent to FormShow, which overrides a
 * default set at construction.
 */
#include "TF_PesagemDIFConfiguracao.h"

#include "shell/forms/ToolBarStrip.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace station {

namespace {

// Hands the two buttons back through a and b. Both are children of the new box, so Qt makes them
// exclusive within it and the two groups don't affect each other.
QGroupBox *grupo(QWidget *pai, const char *nome, const QString &titulo, QRadioButton *&a, const QString &textoA,
                 QRadioButton *&b, const QString &textoB, bool duasColunas)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(QLatin1String(nome));
    a = new QRadioButton(textoA, g);
    b = new QRadioButton(textoB, g);
    // The two layout types share no common pointer type for the conditional, hence the cast on one
    // branch.
    QBoxLayout *l = duasColunas ? static_cast<QBoxLayout *>(new QHBoxLayout(g)) : new QVBoxLayout(g);
    l->addWidget(a);
    l->addWidget(b);
    return g;
}

} // namespace

TF_PesagemDIFConfiguracao::TF_PesagemDIFConfiguracao(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesagemDIFConfiguracao"));
    setWindowTitle(tr("Configurações"));
    SpeedButton1 = shell::addToolButton(ToolBar1, QStringLiteral("SpeedButton1"), tr("&Confirmar"), QString());
    B_Sair = shell::addToolButton(ToolBar1, QStringLiteral("B_Sair"), tr("&Sair"), QString());
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::close);
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);

    QWidget *area = clientArea();
    auto *l = new QVBoxLayout(area);
    auto *linhaTara = new QFormLayout;
    rxTara = new QDoubleSpinBox(area);
    rxTara->setObjectName(QStringLiteral("rxTara"));
    rxTara->setDecimals(3);
    // Qt's default ceiling of 99.99 would cut a tare of 120 to 99.99.
    rxTara->setRange(0, 99999);
    linhaTara->addRow(tr("Tara"), rxTara);
    l->addLayout(linhaTara);
    rgPesagemAutomatica = grupo(area, "rgPesagemAutomatica", tr("Pesagem Automática"), rbAutomaticaSim, tr("Sim"),
                                rbAutomaticaNao, tr("Não"), true);
    rbAutomaticaNao->setChecked(true);
    rgPesagem = grupo(area, "rgPesagem", tr("Pesagem"), rbEntrada, tr("Entrada"), rbSaida, tr("Saída"), false);
    rbSaida->setChecked(true);
    l->addWidget(rgPesagemAutomatica);
    l->addWidget(rgPesagem);
    l->addStretch(1);
}

// Checking Sim also clears Não, so the constructor's Não never outlasts a showing; tare and
// direction are left as they were.
void TF_PesagemDIFConfiguracao::FormShow()
{
    rbAutomaticaSim->setChecked(true);
}

void TF_PesagemDIFConfiguracao::showEvent(QShowEvent *event)
{
    TF_Global_Form5::showEvent(event);
    FormShow();
}

} // namespace station
