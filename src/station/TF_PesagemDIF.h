#pragma once

#include <QDialog>

// The DIF weighing station screen.
class TF_PesagemDIF : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesagemDIF(QWidget *parent = nullptr);
    ~TF_PesagemDIF() override;

protected:
    void FormCreate();
};
