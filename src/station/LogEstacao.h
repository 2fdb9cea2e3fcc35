#pragma once

#include <QLoggingCategory>

namespace station {

// What the station leaves for the plant's IT: the technical detail behind a
// message the operator reads in the station's own words.
Q_DECLARE_LOGGING_CATEGORY(logEstacao)

} // namespace station
