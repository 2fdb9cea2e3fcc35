#pragma once

// Marks a function run for every statement, row or field change. The
// compiler keeps such functions together in the library, so that running a
// statement touches few lines of code: the engine's own code between two
// calls then stays in the processor's instruction cache, which is most of
// what a short statement costs beyond the engine's work.
#define VELKO_HOT_PATH [[gnu::hot]]
