/*
 * Plays a working day at the weighing station without an operator. PlantDay::run clicks the
 * station's own widgets, has SimulatedPlant scan badges and load the scale, and reads the suite's
 * database to learn what was really registered. Waiting goes through espera, which keeps Qt's
 * event loop running so that the screen, the connection signals and the timer that answers dialogs
 * go on working. The options choose the carcasses at which an outage or a reversal happens.
 * Problems gather in m_erros while the day goes on, and run moves them into the Summary at its
 * end.
 */
#include "PlantDay.h"

#include "SimulatedPlant.h"

#include "db/ConnectionWatch.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

// Finds a widget of the screen by object name and type. The result is null when the screen is
// null, the name is absent or the widget has another type, so callers check it before use.
template <typename T>
T *componente(QWidget *tela, const char *nome)
{
    return tela ? tela->findChild<T *>(QLatin1String(nome)) : nullptr;
}

// The visible texts of a dialog that is not a message box.
QString textosDe(QWidget *w)
{
    QStringList textos;
    for (const QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().trimmed().isEmpty())
            textos << l->text().trimmed();
    return textos.join(u' ');
}

} // namespace

QString PlantDay::Summary::toText() const
{
    QStringList linhas{QStringLiteral("halves registered: %1").arg(halvesRegistered),
                       QStringLiteral("halves reversed: %1").arg(halvesReversed),
                       QStringLiteral("labels printed: %1").arg(labelsPrinted),
                       QStringLiteral("reports sent: %1").arg(reportsSent),
                       QStringLiteral("reports failed: %1").arg(reportsFailed),
                       QStringLiteral("suite server lost: %1 time(s), %2 ms without it; halves in the database: %3")
                           .arg(suiteOutages)
                           .arg(suiteDownMs)
                           .arg(halvesInDatabase),
                       QStringLiteral("labels reprinted: %1").arg(labelsReprinted),
                       QStringLiteral("reports sent again: %1").arg(reportsResent),
                       QStringLiteral("errors: %1").arg(errors.size())};
    // Notices are listed apart and do not count in the errors figure above.
    for (const QString &n : notices)
        linhas << QStringLiteral("  while the service was down: ") + n;
    for (const QString &e : errors)
        linhas << QStringLiteral("  error: ") + e;
    return linhas.join(u'\n');
}

QString PlantDay::Summary::toJson() const
{
    const QJsonObject o{{QStringLiteral("halvesRegistered"), halvesRegistered},
                        {QStringLiteral("halvesReversed"), halvesReversed},
                        {QStringLiteral("labelsPrinted"), labelsPrinted},
                        {QStringLiteral("reportsSent"), reportsSent},
                        {QStringLiteral("reportsFailed"), reportsFailed},
                        {QStringLiteral("suiteOutages"), suiteOutages},
                        {QStringLiteral("suiteDownMs"), suiteDownMs},
                        {QStringLiteral("halvesInDatabase"), halvesInDatabase},
                        {QStringLiteral("labelsReprinted"), labelsReprinted},
                        {QStringLiteral("reportsResent"), reportsResent},
                        {QStringLiteral("notices"), QJsonArray::fromStringList(notices)},
                        {QStringLiteral("errors"), QJsonArray::fromStringList(errors)}};
    return QString::fromUtf8(QJsonDocument(o).toJson());
}

PlantDay::PlantDay(SimulatedPlant &plant, db::Database &banco, Options options, QObject *parent)
    : QObject(parent), m_plant(plant), m_banco(banco), m_options(std::move(options))
{
}

// Polls the condition while the event loop runs. The condition is tested before the deadline, so
// one that already holds succeeds without waiting. It runs again after each round of events and a
// 5 ms sleep, so it must be cheap enough to repeat and have no side effects; several callers pass
// a database query.
bool PlantDay::espera(const std::function<bool()> &condicao, int ms)
{
    const QDeadlineTimer limite(ms);
    while (!condicao()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The condition never holds, so the full time passes with events still handled. A plain sleep
// would freeze the station's screen and timers.
void PlantDay::pausa(int ms)
{
    espera([] { return false; }, ms);
}

// The station's boxes are answered as an operator who wants the day to go
// on: Yes to its questions (the reversal asks one), OK to everything else.
// What a box said is kept: while the service is down a box about it is
// expected, otherwise it is an error of the day.
void PlantDay::respondeDialogos()
{
    // Handles one box per timer tick; a box that appears behind it gets its turn on a later tick.
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    QString texto;
    if (auto *caixa = qobject_cast<QMessageBox *>(w)) {
        texto = caixa->text();
        const bool pergunta = caixa->icon() == QMessageBox::Question;
        // A question answered with Yes belongs to the normal course of the day, so its text is not
        // kept.
        if (QAbstractButton *sim = caixa->button(QMessageBox::Yes); sim && pergunta) {
            sim->click();
            return;
        }
        if (QAbstractButton *ok = caixa->button(QMessageBox::Ok))
            ok->click();
        else
            caixa->reject();
    } else {
        // The text is read before the dialog is closed, while its labels are certain to exist.
        texto = textosDe(w);
        w->close();
    }
    if (m_servicoFora)
        m_avisosServico << texto;
    else
        m_erros << texto;
}

QList<PlantDay::Carcaca> PlantDay::carcacasEmEspera(int quantas)
{
    // Carcasses of the newest slaughter day that no station has weighed yet,
    // in slaughter order, with a plain badge.
    db::Query q(m_banco.alias());
    // Takes only carcasses with all four classification flags at 0 or null, so both halves are
    // still to be weighed.
    q.setSql(QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.CRACHA FROM VELKO_PEC.REGISTRO_ABATE R "
                            "WHERE R.DATA_ABATE = (SELECT MAX(DATA_ABATE) FROM VELKO_PEC.REGISTRO_ABATE) "
                            "AND COALESCE(R.CLASSIFICADO, 0) = 0 AND COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 0 "
                            "AND COALESCE(R.CLASSIFICADO_DIF, 0) = 0 AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = 0 "
                            "AND R.ID_CARCACA_PESAGEM IS NULL "
                            "ORDER BY R.SEQUENCIA_ABATE"));
    q.open();
    QList<Carcaca> lista;
    for (; !q.eof() && lista.size() < quantas; q.next()) {
        const QString cracha = q.fieldByName(QStringLiteral("CRACHA")).asString();
        // A plain badge has four characters and reads as a positive number: "0042" passes, "0000"
        // and "12A4" do not. Skipped rows do not count towards quantas, and the list can end up
        // shorter than asked.
        if (cracha.size() == 4 && cracha.toInt() > 0)
            lista.append({q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asString(), cracha});
    }
    return lista;
}

// Half A and half B have a flag each. A missing row or a lost connection reads as 0 and so gives
// false, which lets espera poll this through an outage. False therefore means not seen as
// registered, not proof that it is missing.
bool PlantDay::metadeRegistrada(const QString &id, bool bandaB)
{
    return valorDaCarcaca(bandaB ? QStringLiteral("SELECT COALESCE(CLASSIFICADO_DIF_BANDA_B, 0) FROM VELKO_PEC.REGISTRO_ABATE "
                                                  "WHERE ID_REGISTRO_ABATE = :id")
                                 : QStringLiteral("SELECT COALESCE(CLASSIFICADO_DIF, 0) FROM VELKO_PEC.REGISTRO_ABATE "
                                                  "WHERE ID_REGISTRO_ABATE = :id"),
                          id)
               .toInt()
           == 1;
}

// Gives the weight the suite stored, not the one sent to the scale; 0 when there is no row or the
// connection is lost.
double PlantDay::pesoRegistrado(const QString &id, bool bandaB)
{
    return valorDaCarcaca(bandaB ? QStringLiteral("SELECT PESO_BANDA2_SAIDA FROM VELKO_PEC.REGISTRO_ABATE_DIF "
                                                  "WHERE ID_REGISTRO_ABATE = :id")
                                 : QStringLiteral("SELECT PESO_BANDA1_SAIDA FROM VELKO_PEC.REGISTRO_ABATE_DIF "
                                                  "WHERE ID_REGISTRO_ABATE = :id"),
                          id)
        .toDouble();
}

QVariant PlantDay::valorDaCarcaca(const QString &sql, const QString &id)
{
    return primeiroValor(sql, QStringLiteral("id"), id);
}

QVariant PlantDay::primeiroValor(const QString &sql, const QString &parametro, const QVariant &valor)
{
    try {
        db::Query q(m_banco.alias());
        q.setSql(sql);
        if (valor.typeId() == QMetaType::QString)
            q.paramByName(parametro).setString(valor.toString());
        else if (!parametro.isEmpty())
            q.paramByName(parametro).setInteger(valor.toLongLong());
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0).value();
    } catch (const db::DatabaseError &e) {
        // Only a lost connection is expected during the day; any other database error goes on to
        // the caller.
        if (!e.connectionLost())
            throw;
        return {};
    }
}

// Counts reports, not log entries: one that was accepted twice counts once here and twice in
// relatoriosEnviados. The bound is exclusive, so a value taken from ultimoLog beforehand leaves
// out everything already logged.
int PlantDay::relatoriosEntregues(qint64 desde)
{
    return primeiroValor(QStringLiteral("SELECT COUNT(DISTINCT IDENTIFICADOR) AS N FROM VELKO_MAT.INTEGRACAO_LOG "
                                        "WHERE ID_INTEGRACAO_LOG > :n AND SITUACAO = 'Executada'"),
                         QStringLiteral("n"), desde)
        .toInt();
}

int PlantDay::relatoriosEnviados(qint64 desde)
{
    return primeiroValor(QStringLiteral("SELECT COUNT(*) AS N FROM VELKO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG > :n "
                                        "AND SITUACAO = 'Executada'"),
                         QStringLiteral("n"), desde)
        .toInt();
}

// Marks a point in the log: entries made later have a higher ID. An empty log gives 0.
qint64 PlantDay::ultimoLog()
{
    return primeiroValor(QStringLiteral("SELECT COALESCE(MAX(ID_INTEGRACAO_LOG), 0) AS N FROM VELKO_MAT.INTEGRACAO_LOG"))
        .toLongLong();
}

// Reports of the day that the integration log shows as failed and never as
// delivered (a report is logged once per attempt, under its identifier).
int PlantDay::relatoriosFalhos(qint64 desde)
{
    // If a report fails in entry 10 and is accepted in entry 12 under the same identifier, it is
    // not counted. The same bound is passed under two names, one for the outer query and one for
    // the inner.
    try {
        db::Query q(m_banco.alias());
        q.setSql(QStringLiteral("SELECT COUNT(DISTINCT F.IDENTIFICADOR) AS N FROM VELKO_MAT.INTEGRACAO_LOG F "
                                "WHERE F.ID_INTEGRACAO_LOG > :desde AND F.SITUACAO <> 'Executada' "
                                "AND NOT EXISTS (SELECT 1 FROM VELKO_MAT.INTEGRACAO_LOG E WHERE E.ID_INTEGRACAO_LOG > :desde2 "
                                "AND E.SITUACAO = 'Executada' AND E.IDENTIFICADOR = F.IDENTIFICADOR)"));
        q.paramByName(QStringLiteral("desde")).setInteger(desde);
        q.paramByName(QStringLiteral("desde2")).setInteger(desde);
        q.open();
        return int(q.fieldByName(QStringLiteral("N")).asInteger());
    } catch (const db::DatabaseError &e) {
        if (!e.connectionLost())
            throw;
        return 0;
    }
}

// Compares the log with the screen before acting. Failed reports in the log with no visible button
// are an error; no failed reports mean there is nothing to send again.
void PlantDay::reenviaEmEspera(Summary &summary)
{
    auto *emEspera = componente<QAbstractButton>(m_tela, "btnRelatoriosEmEspera");
    const int falhos = relatoriosFalhos(m_logInicio);
    if (!emEspera) {
        m_erros << QStringLiteral("the station screen lacks its reports-waiting action");
        return;
    }
    // The count shows while reports wait; the day's outage left some.
    if (falhos > 0 && !emEspera->isVisible()) {
        m_erros << QStringLiteral("%1 reports failed and the station shows none waiting").arg(falhos);
        return;
    }
    if (falhos == 0)
        return;
    const qint64 antes = ultimoLog();
    emEspera->click();
    // The button disappears once no report waits any longer, which is the sign that the resend is
    // finished.
    if (!espera([emEspera] { return emEspera->isHidden(); }, 15000))
        m_erros << QStringLiteral("reports still waiting after they were sent again");
    // Counting from the mark taken just before the click leaves out the deliveries made earlier in
    // the day.
    summary.reportsResent = relatoriosEnviados(antes);
    emit progresso(QStringLiteral("reports sent again: %1 accepted, %2 still failed")
                       .arg(summary.reportsResent)
                       .arg(relatoriosFalhos(m_logInicio)));
}

void PlantDay::reimprimeUltima(Summary &summary)
{
    auto *reimprimir = componente<QAbstractButton>(m_tela, "btnReimprimir");
    if (!reimprimir) {
        m_erros << QStringLiteral("the station screen lacks its reprint action");
        return;
    }
    // Read before the click, so that a label printed at once still shows as an increase.
    const int antes = m_plant.labelsPrinted();
    reimprimir->click();
    if (espera([&] { return m_plant.labelsPrinted() > antes; }, 20000)) {
        ++summary.labelsReprinted;
        emit progresso(QStringLiteral("label reprinted; labels printed so far %1").arg(m_plant.labelsPrinted()));
    } else
        m_erros << QStringLiteral("the reprinted label did not reach the printer");
}

// Returns false only when the day cannot begin, because the screen does not open or lacks its main
// controls. Any later trouble still gives true, so the caller has to look at summary.errors as
// well.
bool PlantDay::run(Summary &summary)
{
    // Taken before the first weighing; the day's report figures count from this entry on.
    const qint64 logAntes = ultimoLog();
    m_logInicio = logAntes;
    if (!espera(
            [this] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("F_PesagemDIF") && w->isVisible())
                        m_tela = w;
                return m_tela != nullptr;
            },
            20000)) {
        summary.errors << QStringLiteral("the station screen did not open");
        return false;
    }
    // A timer answers the boxes because a modal box runs its own event loop inside espera: run
    // stands still until the box closes, while the timer keeps firing.
    QTimer dialogos;
    connect(&dialogos, &QTimer::timeout, this, &PlantDay::respondeDialogos);
    dialogos.start(25);

    // Time allowed for one weighing, in milliseconds: 7600 at a timeScale of 1, 3800 at 0.5.
    const int tempoPesagemMs = int((1 + 0.6 + 3 + 1 + 2) * 1000 * m_options.timeScale);
    auto *iniciar = componente<QAbstractButton>(m_tela, "btnIniciarPesagem");
    auto *etiqueta = componente<QLineEdit>(m_tela, "edtEtiqueta");
    auto *seqAbate = componente<QLabel>(m_tela, "lblSeqAbate");
    auto *ocorrencia = componente<QComboBox>(m_tela, "cmbOcorrencia");
    auto *adicionar = componente<QAbstractButton>(m_tela, "btnAdicionarOcorrencia");
    auto *estornar = componente<QAbstractButton>(m_tela, "btnEstornar");
    // Only these three are required. Without the occurrence controls or the reversal button, their
    // steps are skipped.
    if (!iniciar || !etiqueta || !seqAbate) {
        summary.errors << QStringLiteral("the station screen lacks its weighing controls");
        return false;
    }
    iniciar->click();
    pausa(500);

    // The station's own watch on the suite's server says when it lost it and for how long.
    if (db::ConnectionWatch *vigia = db::ConnectionWatch::of(QStringLiteral("Data_Base"))) {
        // The handlers write straight into summary, so suiteOutages can rise during any espera
        // below. The loop compares its value before and after a wait to tell an outage from a
        // plain failure.
        connect(vigia, &db::ConnectionWatch::lost, this, [&summary] { ++summary.suiteOutages; });
        connect(vigia, &db::ConnectionWatch::restored, this, [&summary](qint64 ms) { summary.suiteDownMs += ms; });
    }
    // Declared outside the loop because the restart can outlast the carcass that begins it; its
    // outcome is checked after the last one.
    std::unique_ptr<QProcess> reinicio;

    const QList<Carcaca> carcacas = carcacasEmEspera(m_options.carcasses);
    if (carcacas.size() < m_options.carcasses)
        m_erros << QStringLiteral("only %1 carcasses wait to be weighed").arg(carcacas.size());
    int registradas = 0;
    for (int i = 0; i < carcacas.size(); ++i) {
        const Carcaca &c = carcacas[i];
        // The options name carcasses by index from 0, so an index outside the list makes the step
        // not happen.
        if (i == m_options.outageCarcass) {
            QString porque;
            if (m_plant.setServiceDown(true, &porque))
                m_servicoFora = true;
            else
                m_erros << QStringLiteral("the service could not be taken down: ") + porque;
        }
        const qint64 logCarcaca = ultimoLog();
        QStringList metades;
        for (const bool bandaB : {false, true}) {
            const QChar banda = bandaB ? u'B' : u'A';
            // Starts with the worst outcome and is overwritten as the half gets further: "A not
            // identified", "A not registered", "A 231.5 kg". Leaving early keeps the last stage
            // reached.
            metades << QStringLiteral("%1 not identified").arg(banda);
            const int perdasAntes = summary.suiteOutages;
            const auto identificado = [&] { return etiqueta->text().trimmed() == c.cracha && !seqAbate->text().isEmpty(); };
            m_plant.scanBadge(c.cracha);
            // A badge read while the suite's server was away is read again,
            // as the operator would once the station says it is back.
            if (!espera(identificado, 5000) && summary.suiteOutages > perdasAntes)
                m_plant.scanBadge(c.cracha);
            if (!espera(identificado, 15000)) {
                m_erros << QStringLiteral("badge %1 was not identified").arg(c.cracha);
                continue;
            }
            pausa(200);
            // The carcasses with index 1, 4, 7 and so on get an occurrence on each half. Entry 0
            // of the list is never chosen, hence the need for more than one entry.
            if (ocorrencia && adicionar && i % 3 == 1 && ocorrencia->count() > 1) {
                // Half A takes entry 1 and half B entry 2. With only two entries the remainder is
                // 0 for both, so B takes entry 1 as well.
                ocorrencia->setCurrentIndex(1 + (bandaB ? 1 : 0) % (ocorrencia->count() - 1));
                adicionar->click();
            }
            // Weights differ per carcass and half, so they can be told apart in the output: index
            // 0 gives 231.5 and 227.5, index 2 gives 244.5 and 240.5.
            const double peso = 231.5 + 6.5 * i - (bandaB ? 4.0 : 0.0);
            if (i == m_options.suiteOutageCarcass && !bandaB && !m_options.suiteOutage.isEmpty()) {
                // The suite's server restarts as the half goes on the scale.
                reinicio = std::make_unique<QProcess>();
                // The first item is the program and the rest its arguments. start does not wait,
                // so the restart runs while the half is being weighed.
                reinicio->setProgram(m_options.suiteOutage.first());
                reinicio->setArguments(m_options.suiteOutage.mid(1));
                reinicio->start();
            }
            const int perdasNaMetade = summary.suiteOutages;
            m_plant.scale(QStringLiteral("weigh %1").arg(peso, 0, 'f', 1));
            metades.last() = QStringLiteral("%1 not registered").arg(banda);
            // A half lifted while the station was without the suite is put back
            // once it is there again (bounded: the half is put back twice at most).
            bool registrada = false;
            for (int vez = 0; vez < 3 && !registrada; ++vez) {
                // At a timeScale of 1 the first wait lasts up to 11600 ms, the weighing plus 4
                // seconds of margin.
                registrada = espera([&] { return metadeRegistrada(c.id, bandaB); }, vez == 0 ? tempoPesagemMs + 4000 : 15000);
                // Without a new outage, putting the half back makes no sense; the longer wait
                // after the loop takes over.
                if (registrada || summary.suiteOutages == perdasNaMetade)
                    break;
                espera([&] {
                    // Without a watch there is nothing to wait for, so that counts as connected.
                    db::ConnectionWatch *v = db::ConnectionWatch::of(QStringLiteral("Data_Base"));
                    return !v || v->connected();
                }, 20000);
                // The registration may have gone through around the outage without being readable
                // until now. Weighing again without this check could register the half a second
                // time.
                if ((registrada = metadeRegistrada(c.id, bandaB)))
                    break;
                m_plant.scale(QStringLiteral("weigh %1").arg(peso, 0, 'f', 1));
            }
            if (!registrada && summary.suiteOutages == perdasNaMetade)
                registrada = espera([&] { return metadeRegistrada(c.id, bandaB); }, 30000 - tempoPesagemMs - 4000);
            if (registrada) {
                ++registradas;
                metades.last() = QStringLiteral("%1 %2 kg").arg(banda).arg(pesoRegistrado(c.id, bandaB), 0, 'f', 1);
            } else
                m_erros << QStringLiteral("half %1 of badge %2 (%3 kg) was not registered")
                               .arg(bandaB ? u'B' : u'A')
                               .arg(c.cracha)
                               .arg(peso, 0, 'f', 1);
            // The half is taken off: the station is armed again once the
            // scale shows less than the minimum.
            pausa(tempoPesagemMs);
        }
        if (i == m_options.outageCarcass && m_servicoFora) {
            QString porque;
            if (!m_plant.setServiceDown(false, &porque))
                m_erros << QStringLiteral("the service could not be brought back: ") + porque;
            // Boxes still coming up from the outage are answered during this pause. The flag is
            // cleared only afterwards, so they are kept as notices.
            pausa(300);
            m_servicoFora = false;
        }
        if (i == m_options.reversalCarcass && estornar) {
            estornar->click();
            // The reversal is expected to undo half B, the one weighed last, whose entry is also
            // the last in metades.
            if (espera([&] { return !metadeRegistrada(c.id, true); }, 15000)) {
                ++summary.halvesReversed;
                metades.last() += QStringLiteral(" (reversed)");
            } else
                m_erros << QStringLiteral("the reversal of badge %1 did not undo its second half").arg(c.cracha);
            pausa(300);
            // The reversal leaves the weighing stopped: the operator starts it again.
            if (iniciar->text() != QCoreApplication::translate("station::TF_PesagemDIF", "&Parar Pesagem")) {
                iniciar->click();
                pausa(500);
            }
        }
        // The report figures count from this carcass's own log mark, while the label figure covers
        // the whole day.
        emit progresso(QStringLiteral("carcass %1/%2 badge %3: %4; labels printed so far %5; reports delivered %6, failed %7")
                           .arg(i + 1)
                           .arg(carcacas.size())
                           .arg(c.cracha, metades.join(QStringLiteral(", ")))
                           .arg(m_plant.labelsPrinted())
                           .arg(relatoriosEntregues(logCarcaca))
                           .arg(relatoriosFalhos(logCarcaca)));
        // Taken at the middle carcass: index 2 of five, index 0 of one.
        if (i == carcacas.size() / 2 && !m_options.screenshot.isEmpty()) {
            if (!m_tela->grab().save(m_options.screenshot, "PNG"))
                m_erros << QStringLiteral("the screenshot could not be saved to ") + m_options.screenshot;
        }
    }

    // Label jobs and reports still on their way.
    // Done once the printer has had nothing new for a moment (bounded).
    auto esperaImpressora = [this] {
        const QDeadlineTimer limite(20000);
        // Starting at -1 forces at least one round. With 8 labels at first and 10 after the pause,
        // a second pause follows, and the wait ends when the count is still 10.
        for (int antes = -1; m_plant.labelsPrinted() != antes && !limite.hasExpired();) {
            antes = m_plant.labelsPrinted();
            pausa(1500);
        }
    };
    esperaImpressora();
    if (reinicio) {
        espera([&] { return reinicio->state() == QProcess::NotRunning; }, 60000);
        // Still running after a minute, a crash and a non-zero exit code all count as a failed
        // restart.
        if (reinicio->state() != QProcess::NotRunning || reinicio->exitStatus() != QProcess::NormalExit
            || reinicio->exitCode() != 0)
            m_erros << QStringLiteral("the suite server's restart failed: ")
                           + QString::fromLocal8Bit(reinicio->readAllStandardError()).trimmed();
        else if (summary.suiteOutages == 0)
            m_erros << QStringLiteral("the suite server restarted but the station never noticed");
    }
    // The operator's actions at the end of the day, with the suite server back.
    reenviaEmEspera(summary);
    reimprimeUltima(summary);
    esperaImpressora();
    // The same button starts and stops the weighing; here it stops it. The dialog timer ends only
    // after the pause, so that a box raised by stopping is still answered.
    iniciar->click();
    pausa(300);
    dialogos.stop();

    // Nothing lost, nothing doubled: the suite holds exactly the halves the day counts.
    int naBase = 0;
    // Reads each half again from the database instead of trusting the loop's own count. With five
    // carcasses and one reversal, 10 registered less 1 reversed must match 9 found here.
    for (const Carcaca &c : carcacas)
        for (const bool bandaB : {false, true})
            naBase += metadeRegistrada(c.id, bandaB) ? 1 : 0;
    summary.halvesInDatabase = naBase;

    summary.halvesRegistered = registradas - summary.halvesReversed;
    summary.labelsPrinted = m_plant.labelsPrinted();
    summary.reportsSent = relatoriosEnviados(logAntes);
    // Asked after the resend, so only reports that were never accepted remain.
    summary.reportsFailed = relatoriosFalhos(logAntes);
    summary.notices += m_avisosServico;
    if (summary.halvesInDatabase != summary.halvesRegistered)
        m_erros << QStringLiteral("the suite holds %1 halves of the day's carcasses, the day counts %2")
                       .arg(summary.halvesInDatabase)
                       .arg(summary.halvesRegistered);
    // Added last, because the comparison just above can still contribute an error.
    summary.errors += m_erros;
    return true;
}
