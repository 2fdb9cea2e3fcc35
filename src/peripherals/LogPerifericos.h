#pragma once

#include <QLoggingCategory>

// The technical detail behind a device warning the operator reads in the
// station's own words ("velko.peripherals").
Q_DECLARE_LOGGING_CATEGORY(logPerifericos)
