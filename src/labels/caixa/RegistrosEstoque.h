#pragma once

#include "labels/AvisoEtiqueta.h"

#include <QString>
#include <exception>

namespace labels {

struct TEtiqueta;

// The stock records of a job's current label on the job's session, and what
// a failure means for the job: a failed input lot or slaughter-lot link is
// shown, the label's records are undone with the reason's code and the job is
// aborted (AbortaEtiqueta); a shelf that cannot be taken only undoes the
// records, and the label still prints.
class RegistrosEstoque {
public:
    RegistrosEstoque(TEtiqueta &etiqueta, const QString &alias, AvisoEtiqueta aviso);

    QString geraNumeroCaixa();
    void gravaLoteEntrada();
    // Uses the label's slaughter-lot list, or leaves it for the next label
    // when it is empty.
    void gravaLotesAbate();
    // False when the shelf could not be taken (the records are then undone).
    bool ocupaPrateleira();
    // Undoes the current label's stock records; motivo starts with the
    // reason's two-digit code and a hyphen ("01-" to "06-").
    void cancela(const QString &motivo);

    // A second copy of the box label: the box's input lot flagged (1) or not
    // (0), and the copy recorded with its reason and the station.
    void marcaSegundaVia(int valor);
    void registraSegundaVia();

private:
    [[noreturn]] void falha(const QString &codigo, const std::exception &erro);

    TEtiqueta &m_etiqueta;
    QString m_alias;
    AvisoEtiqueta m_aviso;
};

} // namespace labels
