#include "EstacaoCarga.h"

#include "Evento.h"
#include "Plano.h"
#include "db/ConnectionWatch.h"
#include "db/Database.h"
#include "db/Query.h"
#include "station/DialogosEstacao.h"
#include "station/FluxoPesagemDIF.h"
#include "station/ServicosEstacao.h"
#include "suite/DemoData.h"
#include "suite/SuiteDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

using station::DialogosEstacao;
using station::FluxoPesagemDIF;
using station::ModeloPesagemDIF;
using station::ServicosEstacao;

namespace {

qint64 agoraNs() { return relogioNs(); }

void diz(const Evento &e)
{
    std::fputs((e.linha() + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

const QString kRecusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA!");
const QString kJaInformada = QStringLiteral("Ocorrência já informada para essa banda!");

// The operator: every question answered yes, every text kept until the step reads it.
struct DialogosCarga : DialogosEstacao {
    QStringList textos;
    void erro(const QString &texto) override { textos << texto; }
    void aviso(const QString &texto) override { textos << texto; }
    bool pergunta(const QString &) override { return true; }
    QStringList tira() { return std::exchange(textos, {}); }
};

// No outside service: reports and labels are not what this run measures.
struct ServicosCarga : ServicosEstacao {
    bool consultaClassificacaoAutomatica(ModeloPesagemDIF &, const QString &, int, const QDate &) override
    {
        return true;
    }
    void enviaClassificacaoRastreabilidade(ModeloPesagemDIF &, const QString &, bool) override {}
    void enviaPesoResgateRastreabilidade(ModeloPesagemDIF &, const QVariant &, const QVariant &, bool) override {}
    void imprimeEtiquetaCarcaca(ModeloPesagemDIF &, const QString &, double) override {}
};

// A badge tag that names its half (the thirteenth character).
QString etiqueta(const QString &cracha, const QString &banda) { return cracha + QStringLiteral("xxxxxxxx") + banda; }

class Estacao {
public:
    Estacao(const QString &terminal, FluxoPesagemDIF &fluxo, DialogosCarga &dialogos, db::ConnectionWatch &vigia)
        : m_terminal(terminal), m_fluxo(fluxo), m_dialogos(dialogos), m_vigia(vigia)
    {
        QObject::connect(&vigia, &db::ConnectionWatch::lost, [this] {
            m_perdidaNs = agoraNs();
            Evento e;
            e.kind = QStringLiteral("lost");
            e.station = m_terminal;
            e.startNs = m_perdidaNs;
            diz(e);
        });
        QObject::connect(&vigia, &db::ConnectionWatch::restored, [this] {
            Evento e;
            e.kind = QStringLiteral("restored");
            e.station = m_terminal;
            e.startNs = m_perdidaNs;
            e.endNs = agoraNs();
            diz(e);
        });
        QObject::connect(&fluxo, &FluxoPesagemDIF::travasObtidas, [this] { m_travas = agoraNs(); });
        QObject::connect(&fluxo, &FluxoPesagemDIF::pesagemGravada, [this](double, const QString &banda) {
            m_gravado = agoraNs();
            // The ordinal the registration wrote, as its weighing row holds it now.
            m_numero = int(m_fluxo.modelo()
                               .Q_GravaPesagem
                               .fieldByName(banda == QLatin1String("A") ? QStringLiteral("Número Carcaça1")
                                                                        : QStringLiteral("Número Carcaça2"))
                               .asInteger());
        });
    }

    // Lets the watch see the server's state (the station runs no event loop of its own).
    void atende() { QCoreApplication::processEvents(); }

    void executa(const ItemPlano &item)
    {
        atende();
        if (item.engano)
            leEngano(item);
        if (!item.invasao && m_perdidas.contains(item.carcaca)) {
            diz(evento(QStringLiteral("skipped"), item));
            return;
        }
        // A step the server's absence cut short is done again once it is
        // back, as the operator would (a half whose commit went unanswered is
        // looked up by the workflow first, and counts when it committed).
        QList<int> digitadas;
        qint64 entrega = 0;
        bool atravessou = false;
        for (int vez = 0;; ++vez) {
            m_fluxo.setEtiqueta(etiqueta(item.cracha, item.banda));
            if (!m_fluxo.identifica()) {
                if (vez < 3 && esperaServidor()) {
                    atravessou = true;
                    continue;
                }
                recusada(item, QStringLiteral("identification"));
                return;
            }
            if (vez == 0 && item.ocorrencia && digita(item.ocorrencia))
                digitadas << item.ocorrencia;
            entrega = agoraNs();
            m_travas = m_gravado = 0;
            m_numero = 0;
            m_fluxo.RegistraPesagemDIF(item.peso);
            if (!m_gravado && vez < 3 && esperaServidor()) {
                atravessou = true;
                if (m_gravado)
                    break;
                continue;
            }
            break;
        }
        if (!m_gravado) {
            recusada(item, QStringLiteral("registration"));
            return;
        }
        Evento e = evento(QStringLiteral("registered"), item);
        e.outage = atravessou;
        e.numeroCarcaca = m_numero;
        e.peso = item.peso;
        e.ocorrencias = digitadas;
        e.handoverNs = entrega;
        e.locksNs = m_travas;
        e.commitNs = m_gravado;
        diz(e);
        inesperados(&item);
        if (item.estorna)
            estorna(e);
        if (item.invasao && item.banda == QLatin1String("A")) {
            // The carcass is this station's now: its other half follows.
            ItemPlano b = item;
            b.banda = QStringLiteral("B");
            b.peso = item.peso + 1.5;
            b.ocorrencia = 0;
            b.estorna = false;
            b.engano = 0;
            executa(b);
        }
    }

private:
    Evento evento(const QString &kind, const ItemPlano &item) const
    {
        Evento e;
        e.kind = kind;
        e.station = m_terminal;
        e.carcaca = item.carcaca;
        e.banda = item.banda;
        e.lote = item.lote;
        e.invasao = item.invasao;
        return e;
    }

    // The operator reads the wrong badge first and types an occurrence for
    // it, then reads the right one: that carcass is never weighed.
    void leEngano(const ItemPlano &item)
    {
        m_fluxo.setEtiqueta(etiqueta(item.crachaEngano, QStringLiteral("A")));
        if (m_fluxo.identifica())
            digita(8);
        Evento e;
        e.kind = QStringLiteral("misread");
        e.station = m_terminal;
        e.carcaca = item.engano;
        e.banda = QStringLiteral("A");
        diz(e);
        inesperados();
    }

    // Types an occurrence; false when the list refused it as typed already.
    bool digita(int codigo)
    {
        m_fluxo.modelo().Q_Ocorrencia.locate({QStringLiteral("ID_OCORRENCIA_QUALIDADE")}, {codigo});
        m_fluxo.adicionaOcorrencia();
        const QStringList textos = m_dialogos.tira();
        bool recusou = false;
        for (const QString &t : textos) {
            if (t == kJaInformada)
                recusou = true;
            else
                m_dialogos.textos << t;
        }
        inesperados();
        return !recusou;
    }

    void recusada(const ItemPlano &item, const QString &etapa)
    {
        QStringList textos = m_dialogos.tira();
        QString recusa;
        for (qsizetype i = 0; i < textos.size(); ++i) {
            if (textos[i].startsWith(kRecusa)) {
                recusa = textos.takeAt(i);
                break;
            }
        }
        m_dialogos.textos = textos;
        if (!recusa.isEmpty()) {
            Evento e = evento(QStringLiteral("refused"), item);
            e.text = etapa + QStringLiteral(": ") + recusa;
            diz(e);
            // Whoever won half A weighs half B as well.
            if (item.banda == QLatin1String("A"))
                m_perdidas.insert(item.carcaca);
        } else {
            Evento e = evento(QStringLiteral("dialog"), item);
            e.text = etapa + QStringLiteral(" failed without a text");
            if (textos.isEmpty())
                diz(e);
        }
        inesperados(&item);
    }

    void estorna(const Evento &registro)
    {
        Evento e = registro;
        e.kind = QStringLiteral("reversed");
        e.ocorrencias.clear();
        e.outage = false;
        e.startNs = agoraNs();
        e.ok = m_fluxo.EstornaPesagem();
        e.endNs = agoraNs();
        if (!e.ok && esperaServidor()) {
            // A reversal whose commit went unanswered: the half says whether it happened.
            e.outage = true;
            e.ok = !metadeRegistrada(registro.carcaca, registro.banda);
            if (!e.ok) {
                e.ok = m_fluxo.EstornaPesagem();
                e.endNs = agoraNs();
            }
        }
        diz(e);
        inesperados();
    }

    // After a step failed: when the server was lost meanwhile, waits for it
    // to be back (the workflow has then looked up what was in doubt); false
    // when the failure was of another kind.
    bool esperaServidor()
    {
        atende();
        if (m_vigia.connected())
            return false;
        const QDeadlineTimer limite(120000);
        while (!m_vigia.connected() && !limite.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        // Texts about the outage are no operator's concern here: the events say it.
        m_dialogos.tira();
        return m_vigia.connected();
    }

    bool metadeRegistrada(qlonglong carcaca, const QString &banda)
    {
        db::Query q;
        q.setSql(banda == QLatin1String("A")
                     ? QStringLiteral("SELECT COALESCE(CLASSIFICADO_DIF, 0) FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :id")
                     : QStringLiteral("SELECT COALESCE(CLASSIFICADO_DIF_BANDA_B, 0) FROM VELKO_PEC.REGISTRO_ABATE "
                                      "WHERE ID_REGISTRO_ABATE = :id"));
        q.paramByName(QStringLiteral("id")).setInteger(carcaca);
        q.open();
        return !q.isEmpty() && q.field(0).asInteger() == 1;
    }

    // Any text left is one no operator of this run should see; item: the
    // half the station was at.
    void inesperados(const ItemPlano *item = nullptr)
    {
        for (const QString &t : m_dialogos.tira()) {
            Evento e;
            if (item)
                e = evento(QStringLiteral("dialog"), *item);
            e.kind = QStringLiteral("dialog");
            e.station = m_terminal;
            e.text = t;
            diz(e);
        }
    }

    QString m_terminal;
    FluxoPesagemDIF &m_fluxo;
    DialogosCarga &m_dialogos;
    db::ConnectionWatch &m_vigia;
    qint64 m_perdidaNs = 0;
    QSet<qlonglong> m_perdidas;   // own carcasses whose half A another station won
    qint64 m_travas = 0;
    qint64 m_gravado = 0;
    int m_numero = 0;
};

void falha(const QString &terminal, const QString &texto)
{
    Evento e;
    e.kind = QStringLiteral("error");
    e.station = terminal;
    e.text = texto;
    diz(e);
}

std::string linhaEntrada()
{
    std::string linha;
    std::getline(std::cin, linha);
    return linha;
}

} // namespace

int executaEstacao(const QStringList &a)
{
    if (a.size() != 7) {
        falha({}, QStringLiteral("station: expected 7 arguments"));
        return 2;
    }
    const QString terminal = a[3];
    suite::Target alvo;
    alvo.engine = a[0] == QLatin1String("postgres") ? db::Engine::PostgreSQL : db::Engine::SQLite;
    (alvo.engine == db::Engine::SQLite ? alvo.sqliteDir : alvo.pgConnInfo) = a[1];
    const QDate dia = QDate::fromString(a[2], Qt::ISODate);
    const qint64 atraso = a[4].toLongLong() * 1000000;
    const qint64 intervalo = a[5].toLongLong() * 1000000;
    const QList<ItemPlano> plano =
        itensDeJson(QJsonDocument::fromJson(QByteArray::fromStdString(linhaEntrada())).array());
    try {
        suite::installRoutines();
        db::Database banco(QStringLiteral("Data_Base"));
        banco.setSettings(suite::connectionSettings(alvo));
        banco.open();
        DialogosCarga dialogos;
        ServicosCarga servicos;
        // The station's own watch on its session, as the module keeps one.
        db::ConnectionWatch vigia(banco);
        FluxoPesagemDIF fluxo(dialogos, servicos);
        fluxo.setPausaConfirmacaoMs(a[6].toInt());
        if (!fluxo.cria(suite::demo::kCodigoEmpresa, QDateTime(dia, QTime(8, 0)))) {
            falha(terminal, QStringLiteral("the company has no storage address"));
            return 1;
        }
        fluxo.mostra(terminal, true);
        Estacao estacao(terminal, fluxo, dialogos, vigia);
        Evento pronto;
        pronto.kind = QStringLiteral("ready");
        pronto.station = terminal;
        diz(pronto);
        if (linhaEntrada() != "go")
            return 1;
        const qint64 inicio = agoraNs() + atraso;
        for (qsizetype i = 0; i < plano.size(); ++i) {
            // The line's pace: each half has its moment; a late one goes at once.
            for (qint64 espera; (espera = inicio + qint64(i) * intervalo - agoraNs()) > 0;) {
                estacao.atende();
                QThread::usleep(quint64(std::min<qint64>(espera, 50000000) / 1000));
            }
            estacao.executa(plano.at(i));
        }
    } catch (const std::exception &e) {
        falha(terminal, QString::fromUtf8(e.what()));
        return 1;
    }
    Evento fim;
    fim.kind = QStringLiteral("done");
    fim.station = terminal;
    diz(fim);
    return 0;
}
