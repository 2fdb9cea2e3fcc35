#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The large, centred, stay-on-top message box, optionally with the error sound.
class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget *parent = nullptr);

    QFrame *pnlMsg;
    QLabel *lblMsg;
    QPushButton *btnOk;
    QPushButton *btnSim;
    QPushButton *btnNao;
    // Play the error sound when shown.
    bool DisparaSomErro = false;

    void done(int result) override;

protected:
    void FormShow();
    void showEvent(QShowEvent *event) override;

private:
    bool m_mostrando = false;  // inside showEvent, before a modal loop runs
};

// Shows text (trimmed) in a TF_MensagemPadrao with the given font size and an
// OK button only; with sound, the error sound plays when it appears.
void ExibeMensagemPadrao(const QString &text, int fontSize, bool sound);
