#pragma once

#include "labels/AvisoEtiqueta.h"

#include <QDateTime>
#include <QString>

namespace labels {

struct TEtiqueta;

// The checks a box label of a production line passes before it becomes stock
// and is printed, on the job's session. The first failure is shown and makes
// the label invalid; the checks after it need a valid label, except the
// return balance, which is shown whatever failed before.
class ValidacaoCaixa {
public:
    ValidacaoCaixa(const TEtiqueta &etiqueta, const QString &alias, AvisoEtiqueta aviso);

    // True when the job's current label passed every check.
    bool valida();

private:
    void falha(const QString &texto, int tamanhoFonte);
    // The production order, lot, product, quantity, weight and language checks.
    void validaOrdemLoteProduto();
    void validaSituacaoItem();
    void concluiOrdemGenerica();
    void validaIdioma();
    void validaRastreabilidade();
    void validaDataProducao(const QDateTime &agora);
    void validaRendimento();
    void validaSaldoRastreio();
    void validaSaldoRetorno();
    void validaOrdemIniciada();
    // The weight a label takes from stock: the return weight for a return label.
    double pesoDaEtiqueta() const;

    const TEtiqueta &m_etiqueta;
    QString m_alias;
    AvisoEtiqueta m_aviso;
    bool m_valida = true;
};

} // namespace labels
