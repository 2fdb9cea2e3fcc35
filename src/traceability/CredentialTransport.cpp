#include "CredentialTransport.h"

#include "TraceabilityError.h"

#include <QSettings>

namespace traceability {

void exigeTlsParaCredenciais(const QUrl &destino, const QString &origem, const QString &endereco)
{
    if (destino.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return;
    // Read at each request, as the API rows are: a changed setting counts at once.
    if (QSettings().value(QLatin1String(kPermiteHttpSemTls), false).toBool())
        return;
    // A user and password written into the address stay out of the text.
    const QString mostrado = QUrl(endereco.trimmed()).adjusted(QUrl::RemoveUserInfo).toString();
    throw TraceabilityError(QStringLiteral("Credenciais não enviadas: %1 é %2, sem TLS. Cadastre o endereço com https:// "
                                           "ou, somente em bancada de testes, ative a configuração da instalação %3.")
                                .arg(origem, mostrado, QLatin1String(kPermiteHttpSemTls)));
}

} // namespace traceability
