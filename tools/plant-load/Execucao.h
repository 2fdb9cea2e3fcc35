#pragma once

#include "Opcoes.h"

// A whole run: prepares the suite and the plan, runs the station processes,
// measures, checks, prints the table and the JSON line. Returns the exit code.
int executaCarga(const Opcoes &o);
