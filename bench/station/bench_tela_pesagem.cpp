// Opening the weighing screen on the demo database (created, shown, closed),
// per engine; the goal on SQLite is 300 ms. Runs offscreen.
#include "EstacaoGravada.h"
#include "TestSuiteDb.h"
#include "shell/DataModule_Library.h"
#include "shell/Mensagens.h"
#include "station/TF_PesagemDIF.h"
#include "suite/SuiteDatabase.h"
#include "BenchEngines.h"
#include "BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using station::TF_PesagemDIF;

namespace {

// No manual time is set, so the library's own clock covers the whole loop body, deletion included;
// the demo database, the data module and the services are built before it and stay out of the
// figure.
void BM_AbreTela(benchmark::State &state)
{
    testing_support::TestSuiteDb t(static_cast<db::Engine>(state.range(0)), true, QStringLiteral("Fixture"),
                                   QDate::currentDate());
    TDataModule_Library dm(QStringLiteral("/nonexistent"));
    dm.Database1.setSettings(suite::connectionSettings(t.target()));
    dm.Database1.params() = QStringList{QStringLiteral("DEFAULT COMPANY=1")};
    dm.Database1.open();
    int mensagens = 0;
    // Answers Ok to each message and counts it, so one raised while the screen opens marks the run
    // as failed. The handler captures a local by reference and is therefore replaced before the
    // function returns.
    shell::setMessageHandler([&](const shell::MessageRequest &) {
        ++mensagens;
        return QMessageBox::Ok;
    });
    ServicosGravados servicos;
    for (auto _ : state) {
        auto *tela = new TF_PesagemDIF(nullptr, &servicos);
        tela->show();
        // Handles the events that show() left pending, so their cost falls inside the measured
        // pass.
        QApplication::processEvents();
        tela->close();
        delete tela;
    }
    shell::setMessageHandler({});
    if (mensagens)
        state.SkipWithError("the screen showed a message");
}

BENCHMARK(BM_AbreTela)->Apply(bench_support::engines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench_support::run<QApplication>(argc, argv);
}
