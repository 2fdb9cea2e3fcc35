/*
 * Defines the logging category that the header declares for its users.
 */
#include "LogPerifericos.h"

Q_LOGGING_CATEGORY(logPerifericos, "velko.peripherals")
