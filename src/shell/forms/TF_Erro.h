#pragma once

#include <QDialog>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// The module's last-resort error dialog. Translate turns a technical message
// into the operator's text through the server's message package and shows it;
// an accounting inconsistency ("CTB_ONLINE") opens the inconsistency report
// instead. The technical text can be copied from the memo's popup menu.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Image2;
    QPlainTextEdit *Memo1;
    QPushButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;
    // The untranslated message of the last error shown.
    QString sMensagemTecnica;

    void Translate(const std::exception &e);
    void Translate(const QString &message);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();
    // The clipboard text of Copiarinformaestcnicas1Click.
    QString informacoesTecnicas() const;

private:
    void mostraMensagem(const QString &message);
    void exibe();
    void inconsistenciaContabil();
    void showTechnical(const QString &message, const char *why, const std::exception &cause);
};
