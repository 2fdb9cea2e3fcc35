/*
 * Turns an error into something the operator can read, in one modal dialog. Both Translate
 * overloads end in the text one, which either translates the message and shows it or, for an
 * accounting inconsistency, records the rows, shows them in a report form and clears them. If
 * either path throws, the raw message is shown instead and the cause goes to the log. The
 * technical text is kept beside the displayed one, so both can be copied from the memo's menu.
 */
#include "TF_Erro.h"

#include "TF_ProcessarContabilizacaoInconsistencia.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "shell/TraducaoErro.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// The database object and the queries use the same alias, because the transaction opened during
// the cleanup has to cover the statements the queries run.
const QString kAlias = QStringLiteral("Data_Base");

// The fill covers the whole pixmap, which starts out uninitialised. A one-pixel pen draws a
// rectangle one pixel wider and higher than its size, so the frame is shrunk by one: for 479 x 208
// it is drawn as 478 x 207, which keeps the right and bottom edges inside.
QPixmap background(const QSize &size)
{
    QPixmap p(size);
    QPainter painter(&p);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
    g.setColorAt(1, QColor(0xD8, 0xDF, 0xEA));
    painter.fillRect(p.rect(), g);
    painter.setPen(QColor(0x8A, 0x96, 0xA8));
    painter.drawRect(p.rect().adjusted(0, 0, -1, -1));
    return p;
}

void runStatement(db::Query &q, const QString &sql)
{
    q.setSql(sql);
    q.execSql();
}

} // namespace

// Image1 is created first so that it lies beneath the other children. The positions are fixed and
// share margins: the memo ends at 76 + 387 = 463 and the button at 383 + 80 = 463, both 16 pixels
// from the right edge of 479. A change of size has to move them together.
TF_Erro::TF_Erro(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(background(size()));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 12, 48, 48);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(76, 12, 387, 146);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("background: transparent;"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setGeometry(383, 168, 80, 28);
    connect(SpeedButton1, &QPushButton::clicked, this, &TF_Erro::SpeedButton1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Return and Enter close the dialog even while the memo has the focus: the action is added to
    // the dialog itself, and its shortcut context takes in the child widgets.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Fechar1);
    connect(Copiarinformaestcnicas1, &QAction::triggered, this, &TF_Erro::Copiarinformaestcnicas1Click);
    connect(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });
}

// A database error supplies its own message text; for other exceptions what() is read as UTF-8.
void TF_Erro::Translate(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const db::DatabaseError *>(&e))
        Translate(dbError->message());
    else
        Translate(QString::fromUtf8(e.what()));
}

void TF_Erro::Translate(const QString &message)
{
    // The marker may stand anywhere in the message but must match in case: a text with
    // "ctb_online" would go to ordinary translation.
    if (!message.contains(QLatin1String("CTB_ONLINE"))) {
        mostraMensagem(message);
        return;
    }
    try {
        inconsistenciaContabil();
    } catch (const std::exception &cause) {
        showTechnical(message, "the accounting inconsistency report failed", cause);
    }
}

void TF_Erro::mostraMensagem(const QString &message)
{
    // Stored before the translation is tried, so the technical text belongs to this error whatever
    // happens next.
    sMensagemTecnica = message;
    QString texto;
    try {
        texto = TraduzMensagemErro(message);
    } catch (const std::exception &cause) {
        showTechnical(message, "the message could not be translated", cause);
        return;
    }
    // A message the package does not know is better shown as it is than not at all.
    Memo1->setPlainText(texto.trimmed().isEmpty() ? message : texto);
    exibe();
}

// Blocks until the operator closes the dialog, except when it is already visible: then it returns
// at once and the loop already running carries on with the new text.
void TF_Erro::exibe()
{
    // An error while the dialog is already up replaces its text; a second
    // modal loop on the same dialog is not possible.
    if (isVisible()) {
        raise();
        return;
    }
    exec();
}

void TF_Erro::showTechnical(const QString &message, const char *why, const std::exception &cause)
{
    // The cause is only logged; the operator sees the message that started it all.
    qWarning("%s: %s", why, cause.what());
    sMensagemTecnica = message;
    Memo1->setPlainText(message);
    exibe();
}

void TF_Erro::inconsistenciaContabil()
{
    db::Database &d = db::Database::byAlias(kAlias);
    const db::Dialect &dialect = d.dialect();
    {
        db::Query q(kAlias);
        runStatement(q, dialect.callStatement(QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia")));
    }
    // The inconsistencies are cleared whatever happens with the report.
    auto limpa = [&] {
        // Only a transaction started here is committed or rolled back here. Inside a caller's
        // transaction the two statements join it, and its outcome stays with the caller.
        const bool own = !d.inTransaction();
        if (own)
            d.startTransaction();
        try {
            db::Query q(kAlias);
            runStatement(q, dialect.callStatement(QStringLiteral("VELKO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia")));
            runStatement(q, QStringLiteral("DELETE FROM VELKO_FIS.INCONSISTENCIA_CONTABILIZACAO"));
            if (own)
                d.commit();
        } catch (...) {
            // A failed commit may already have ended the transaction, so its state is checked
            // again before the rollback.
            if (own && d.inTransaction())
                d.rollback();
            throw;
        }
    };
    try {
        // The form lives inside the try block, so it is destroyed before the cleanup runs, on
        // success and on failure alike.
        TF_ProcessarContabilizacaoInconsistencia relatorio(this);
        relatorio.Q_Inconsistencia.open();
        if (!relatorio.Q_Inconsistencia.isEmpty())
            relatorio.exec();
    } catch (...) {
        try {
            limpa();
        } catch (const std::exception &e) {
            // A cleanup failure is logged and not passed on, so that the report's own exception is
            // the one rethrown below.
            qWarning("clearing the accounting inconsistencies failed: %s", e.what());
        }
        throw;
    }
    // With no report error to protect, a failure here does reach Translate, which then shows the
    // original message.
    limpa();
}

void TF_Erro::SpeedButton1Click()
{
    done(QDialog::Accepted);
}

QString TF_Erro::informacoesTecnicas() const
{
    return QStringList{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                       QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica}
        .join(u'\n');
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QApplication::clipboard()->setText(informacoesTecnicas());
}
