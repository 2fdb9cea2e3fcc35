#pragma once

#include <QString>
#include <functional>

namespace peripherals {

// Where a device routine sends a warning for the operator: the screen shows
// it in its ".:: Advertência ::." box, a test records it. An empty one sends
// the text to the log.
using AvisoDispositivo = std::function<void(const QString &texto)>;

} // namespace peripherals
