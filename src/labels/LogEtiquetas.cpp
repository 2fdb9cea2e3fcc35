/*
 * Gives the logging category declared in the header its single definition.
 */
#include "LogEtiquetas.h"

Q_LOGGING_CATEGORY(logEtiquetas, "velko.labels")
