#pragma once

#include <QLoggingCategory>

// Diagnostic lines of label printing ("velko.labels").
Q_DECLARE_LOGGING_CATEGORY(logEtiquetas)
