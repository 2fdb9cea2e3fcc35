#pragma once

// The least a registration of half A of a carcass without a weighing row
// costs on an engine: the statements it cannot do without, with plain texts
// of only the columns used, prepared once on a connection of their own
// through the engine's own client library, in the station's two exchanges
// with the server:
//   1. BEGIN; the carcass read again under its lock with the server's clock,
//      the session's user and the weighing's place in the order of all
//      weighings; the lot's row locked; the lot's next ordinal (past both
//      the count of its weighed halves and the highest ordinal they hold);
//      the carcass's DIF row; the weight class of the weight; the keys of
//      the DIF row and of the weighing row;
//   2. the DIF row, the weighing row, the carcass's half columns; COMMIT;
//      the occurrences waiting without a carcass; the list's row of the new
//      weighing row.
// Each exchange is a list of statements (Comando), so one more read or write
// is one more entry in a list and one more text.
#include "ConexaoBruta.h"

#include <QDate>
#include <QString>

namespace bench_support {

// What the floor knows of a carcass before it registers it, as the station
// knows it from the identification.
struct CarcacaPiso {
    qint64 idRegistro = 0;
    qint64 idLote = 0;
    qint64 idEspecie = 0;
    std::optional<qint64> idIdade;
};

class PisoRegistro {
public:
    PisoRegistro(const suite::Target &alvo, const QString &terminal, int codigoEmpresa);

    // Registers half A of the carcass with the weight; throws
    // std::runtime_error when something the station would refuse is found.
    void registra(const CarcacaPiso &carcaca, double peso);

private:
    enum Comando {
        Inicio,
        CarcacaTravada,
        LoteTravado,
        OrdinalDoLote,
        LinhaDIF,
        ClassePeso,
        ChaveDIF,
        ChavePesagem,
        InsereDIF,
        InserePesagem,
        GravaCarcaca,
        Confirma,
        Ocorrencias,
        LinhaLista,
    };
    void prepara(ConexaoBruta &c);

    std::unique_ptr<ConexaoBruta> m_conexao;
    QByteArray m_terminal;
    int m_empresa;
};

} // namespace bench_support
