// libFuzzer target: processarString and geraStringLeitura on arbitrary texts.
#include "ExercitaEntradas.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString erro = exercitaBalanca(data, size);
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
        std::abort();
    }
    return 0;
}
