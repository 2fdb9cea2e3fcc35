#pragma once

#include <QString>
#include <QUrl>

namespace traceability {

// The installation setting (QSettings) that lets passwords and tokens go over
// plain HTTP: for a test bench only; false when absent.
inline constexpr const char *kPermiteHttpSemTls = "Servicos/PermiteHttpSemTls";

// Throws TraceabilityError when a request carrying credentials (a login's
// password, an operation's token) would go to destino without TLS and the
// installation does not allow it. The text names the registration for the
// operator to correct: origem says where it is ("a URL da API ECOTRACE
// (VELKO_MAT.INTEGRACAO_API)"), endereco is the address registered there.
void exigeTlsParaCredenciais(const QUrl &destino, const QString &origem, const QString &endereco);

} // namespace traceability
