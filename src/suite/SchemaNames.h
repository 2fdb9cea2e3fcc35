#pragma once

#include <QStringList>

namespace suite {

// The schemas of the suite, in creation order.
const QStringList &schemaNames();

} // namespace suite
