#pragma once

#include <QList>
#include <QString>

namespace testing_support {

// The registrations the traceability tests use: company 1 with a punctuated
// CNPJ, the API "Ecotrace" (id 1, matched by upper-cased name) at baseUrl and
// the classification API (id 7) at baseUrl + "/ia", their resources (ids 11 to
// 18 and 21; the correlation as a full URL, the others as paths), and the
// weighing rows 501 and 502 that barcode replies refer to.
void seedTraceability(const QString &baseUrl, const QString &password, const QString &iaPassword);

struct LogRow {
    qint64 recurso = 0;
    QString identificador;
    qint64 chave = 0;
    QString situacao;
    QString envio;
    QString retorno;
    QString mensagem;
    QString dataHora;
};

// The integration log in insertion order.
QList<LogRow> logRows();

struct BarcodeRow {
    qint64 idCarcacaPesagem = 0;
    QString codigoBarra;
    QString dataAbate;
    QString sequencial;
    QString lote;
    QString tipoSelo;
    double pesoVivo = 0;
    double pesoCarcaca = -1;
    double pesoPagadoria = 0;
    QString lado;
};

QList<BarcodeRow> barcodeRows();

} // namespace testing_support
