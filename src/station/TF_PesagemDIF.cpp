#include "TF_PesagemDIF.h"

TF_PesagemDIF::TF_PesagemDIF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesagemDIF"));
    setWindowTitle(QStringLiteral("Pesagem DIF"));
    FormCreate();
}

TF_PesagemDIF::~TF_PesagemDIF() = default;

void TF_PesagemDIF::FormCreate()
{
    resize(1024, 700);
}
