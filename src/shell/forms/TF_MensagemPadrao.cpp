/*
 * Shows a large red message and waits for an answer. ExibeMensagemPadrao prepares the box and runs
 * it; on showing, the box may play a sound and then processes pending events so that it is painted
 * at once. An answer can therefore arrive before the modal loop has started, and showEvent and
 * done share a flag to postpone it.
 */
#include "TF_MensagemPadrao.h"

#include "SomErro.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>

// The customised window flags leave a title bar without a close button.
TF_MensagemPadrao::TF_MensagemPadrao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(710, 295);

    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setFrameShape(QFrame::Panel);
    pnlMsg->setFrameShadow(QFrame::Sunken);
    pnlMsg->setLineWidth(3);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlMsg);

    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    // Plain text keeps markup characters in a message from being interpreted.
    lblMsg->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    lblMsg->setFont(f);
    QPalette pal = lblMsg->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(pal);

    btnOk = new QPushButton(QStringLiteral("Ok"), pnlMsg);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnSim = new QPushButton(QStringLiteral("&Sim"), pnlMsg);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnNao = new QPushButton(QStringLiteral("&Não"), pnlMsg);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Sim and Não end the box with QMessageBox codes, while Ok ends it with QDialog::Accepted, so
    // a caller of exec() must compare with the matching set.
    connect(btnSim, &QPushButton::clicked, this, [this] { done(int(QMessageBox::Yes)); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(int(QMessageBox::No)); });

    auto *inner = new QVBoxLayout(pnlMsg);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->addWidget(lblMsg, 1);
    auto *buttons = new QHBoxLayout;
    // Equal stretches on both sides centre whichever buttons are visible, as hidden ones take no
    // room in the layout.
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnSim);
    buttons->addWidget(btnNao);
    buttons->addStretch(1);
    inner->addLayout(buttons);
}

void TF_MensagemPadrao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they must not play the sound again.
    if (!event->spontaneous()) {
        m_mostrando = true;
        FormShow();
        m_mostrando = false;
    }
}

void TF_MensagemPadrao::done(int result)
{
    // An answer that arrives while the box paints itself (pending work runs
    // then) comes before exec() has started its loop: ending the box now
    // would leave that loop waiting on a hidden box. It ends once the loop runs.
    if (m_mostrando) {
        // The queued call is delivered by the next event loop that runs, and is dropped if the box
        // is destroyed first.
        QMetaObject::invokeMethod(this, [this, result] { QDialog::done(result); }, Qt::QueuedConnection);
        return;
    }
    QDialog::done(result);
}

// User input is held back while events are processed, but timers and queued calls do run, which is
// how done can be reached from here.
void TF_MensagemPadrao::FormShow()
{
    if (DisparaSomErro)
        TocaSomErro();
    // Paint at once, before the caller's work goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ExibeMensagemPadrao(const QString &text, int fontSize, bool sound)
{
    auto form = std::make_unique<TF_MensagemPadrao>();
    QFont f = form->lblMsg->font();
    // A size of zero or less keeps the label's own size: 20 gives 20 points, 0 leaves the font as
    // the constructor set it.
    f.setPointSize(fontSize > 0 ? fontSize : f.pointSize());
    form->lblMsg->setFont(f);
    form->lblMsg->setText(text.trimmed());
    // Has to be set before exec(), because FormShow reads it while the box is being shown.
    form->DisparaSomErro = sound;
    form->btnOk->show();
    form->btnSim->hide();
    form->btnNao->hide();
    form->exec();
}
