// processarString per scale text, for each way of deciding stability.
#include "peripherals/TBalanca.h"

#include <benchmark/benchmark.h>

#include <QString>

using peripherals::TBalanca;

namespace {

// Feeds one fixed text over and over to a single TBalanca and times the processing together with
// the read of the weight. The chosen mode is set up once before timing, so whatever the object
// keeps from one text is still there for the next. The label comes from its state after the last
// pass. A second benchmark times geraStringLeitura in the same way on one fixed piece.
enum class Modo { Indicador, Repeticao, Sequencia, Protocolo2 };

void configura(TBalanca &b, Modo modo)
{
    // Counting from 1 with \x02 as the first character, \x02E002455 has its E at position 2 and
    // the six digits 002455 at positions 3 to 8.
    b.setPosicaoCaracterEstabilizacao(2);
    b.setCaracterPesoEstavel(QStringLiteral("E"));
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(1);
    switch (modo) {
    case Modo::Indicador:
        b.setUtilizaEstabilizacaoBalanca(1);
        break;
    case Modo::Repeticao:
        b.setUtilizaEstabilizacaoBalanca(0);
        b.setQuantidadeVerificacoesPeso(2);
        break;
    case Modo::Sequencia:
        b.setUtilizaEstabilizacaoBalanca(1);
        b.setFormaEnvioPeso(1);
        b.setPosicaoInicioIndicadorPesagem(2);
        break;
    case Modo::Protocolo2:
        b.setUtilizaEstabilizacaoBalanca(1);
        b.setProtocoloCapturaPeso(2);
        break;
    }
}

void BM_processarString(benchmark::State &state, Modo modo, const char *texto)
{
    TBalanca b;
    configura(b, modo);
    // Built outside the loop so that the conversion from Latin-1 is not timed.
    const QVariant v(QString::fromLatin1(texto));
    for (auto _ : state) {
        b.processarString(v);
        benchmark::DoNotOptimize(b.Peso());
    }
    state.SetLabel(b.StringProcessada() ? "processed" : "rejected");
}

void BM_geraStringLeitura(benchmark::State &state)
{
    TBalanca b;
    b.setCaracterInicioString(2);
    b.setTamanhoBuffer(8);
    // Split after \x02 because a hex escape takes every hex digit that follows and would swallow
    // E002455.
    const QString pedaco = QStringLiteral("\x02" "E002455\r");
    for (auto _ : state)
        benchmark::DoNotOptimize(b.geraStringLeitura(pedaco));
}

} // namespace

BENCHMARK_CAPTURE(BM_processarString, indicador_estavel, Modo::Indicador, "\x02" "E002455\r");
BENCHMARK_CAPTURE(BM_processarString, indicador_em_movimento, Modo::Indicador, "\x02" "M001233\r");
BENCHMARK_CAPTURE(BM_processarString, indicador_campo_rejeitado, Modo::Indicador, "\x02" "E-0012A\r");
BENCHMARK_CAPTURE(BM_processarString, indicador_com_virgula, Modo::Indicador, "\x02" "E0245,5\r");
BENCHMARK_CAPTURE(BM_processarString, repeticao_mesmo_peso, Modo::Repeticao, "\x02" "E002455\r");
BENCHMARK_CAPTURE(BM_processarString, sequencia_mesmo_numero, Modo::Sequencia, "\x02" "0007 002455\r");
BENCHMARK_CAPTURE(BM_processarString, protocolo2_estavel, Modo::Protocolo2, "[245.5]");
BENCHMARK_CAPTURE(BM_processarString, protocolo2_em_movimento, Modo::Protocolo2, "[U245.5]");
BENCHMARK(BM_geraStringLeitura);

BENCHMARK_MAIN();
