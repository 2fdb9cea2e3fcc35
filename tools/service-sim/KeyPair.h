#pragma once

#include <QByteArray>
#include <QString>

namespace servicesim {

// Whether the PEM private key belongs to the PEM certificate (the key the
// certificate's public key pairs with); false with the reason otherwise.
bool keyMatchesCertificate(const QByteArray &certificatePem, const QByteArray &keyPem, QString *error = nullptr);

} // namespace servicesim
