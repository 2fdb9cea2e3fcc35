#include "LogEstacao.h"

Q_LOGGING_CATEGORY(logEstacao, "velko.station")
