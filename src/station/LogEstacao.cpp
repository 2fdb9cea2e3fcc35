/*
 * Defines the station's logging category under the filter name velko.station.
 */
#include "LogEstacao.h"

namespace station {

Q_LOGGING_CATEGORY(logEstacao, "velko.station")

} // namespace station
