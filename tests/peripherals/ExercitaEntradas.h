#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// Arbitrary bytes turned into work for the scale interpreter and the packet
// splitter, with the properties that must hold whatever the input. Shared by
// the libFuzzer targets and the bounded random test. Each returns an empty
// text when every property held, else what broke.

// The first bytes set up a TBalanca; the rest are texts separated by 0xFF,
// given to processarString and geraStringLeitura.
QString exercitaBalanca(const uint8_t *data, size_t size);

// The first bytes choose start and stop strings; the rest is a stream fed
// whole and in pieces: the same packets must come out.
QString exercitaSeparador(const uint8_t *data, size_t size);
