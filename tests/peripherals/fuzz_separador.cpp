// libFuzzer target: the packet splitter on arbitrary streams and delimiters.
#include "ExercitaEntradas.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString erro = exercitaSeparador(data, size);
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
        std::abort();
    }
    return 0;
}
