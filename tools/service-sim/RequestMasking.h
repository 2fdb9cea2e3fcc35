#pragma once

#include "HttpFraming.h"

#include <QJsonObject>

namespace servicesim {

// Whether a header, form field, query item or JSON key names a secret:
// a password, a token, a secret, a credential (case ignored).
bool isSecretName(const QString &name);

// The request as written to the record file and shown on the control port:
// method, path, headers and body with every secret's value replaced by
// "***" wherever it appears - headers, the query string, form fields and
// JSON keys at any depth.
QJsonObject maskedRequest(const RecordedRequest &r);

} // namespace servicesim
