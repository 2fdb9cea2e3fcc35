// A station process for the interruption test: it registers and reverses
// weighings of a range of carcasses at random until it is killed. It prints
// "pronto" once ready, "ok" after each operation and "erro <text>" for any
// message other than the refusals expected on the way.
//
// Arguments: engine (sqlite|postgres), target (SQLite folder or libpq
// connection string), slaughter date (ISO), first carcass id, number of
// carcasses, terminal name, random seed.
#include "EstacaoGravada.h"
#include "db/Database.h"
#include "station/FluxoPesagemDIF.h"
#include "suite/SuiteDatabase.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

using station::FluxoPesagemDIF;

namespace {

void diz(const QString &linha)
{
    std::fputs((linha + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

bool esperada(const QString &texto)
{
    return texto.startsWith(QStringLiteral("OPERAÇÃO NÃO PERMITIDA!"))
           || texto.startsWith(QStringLiteral("Atenção! Não foi possível localizar pesagens"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8) {
        diz(QStringLiteral("erro argumentos"));
        return 2;
    }
    suite::Target alvo;
    alvo.engine = a[1] == QLatin1String("postgres") ? db::Engine::PostgreSQL : db::Engine::SQLite;
    (alvo.engine == db::Engine::SQLite ? alvo.sqliteDir : alvo.pgConnInfo) = a[2];
    const QDate dia = QDate::fromString(a[3], Qt::ISODate);
    const int primeira = a[4].toInt();
    const int quantas = a[5].toInt();
    QRandomGenerator sorteio(a[7].toUInt());
    try {
        suite::installRoutines();
        db::Database banco(QStringLiteral("Data_Base"));
        banco.setSettings(suite::connectionSettings(alvo));
        banco.open();
        DialogosGravados dialogos;
        ServicosGravados servicos;
        FluxoPesagemDIF fluxo(dialogos, servicos);
        // A short pause inside the registration's transaction: kills land there often.
        fluxo.setPausaConfirmacaoMs(20);
        if (!fluxo.cria(1, QDateTime(dia, QTime(8, 0)))) {
            diz(QStringLiteral("erro sem endereços"));
            return 2;
        }
        fluxo.mostra(a[6], true);
        diz(QStringLiteral("pronto"));
        for (;;) {
            if (sorteio.bounded(100) < 60) {
                const int id = primeira + int(sorteio.bounded(quantas));
                fluxo.setEtiqueta(QString::number(1000 + id));
                if (fluxo.identifica()) {
                    fluxo.modelo().Q_Ocorrencia.locate({QStringLiteral("ID_OCORRENCIA_QUALIDADE")},
                                                       {1 + int(sorteio.bounded(8))});
                    fluxo.adicionaOcorrencia();
                    fluxo.RegistraPesagemDIF(110 + sorteio.bounded(50));
                }
            } else {
                fluxo.EstornaPesagem();
            }
            for (const QString &texto : dialogos.todas())
                if (!esperada(texto))
                    diz(QStringLiteral("erro ") + texto);
            dialogos.erros.clear();
            dialogos.avisos.clear();
            servicos.chamadas.clear();
            diz(QStringLiteral("ok"));
        }
    } catch (const std::exception &e) {
        diz(QStringLiteral("erro ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
