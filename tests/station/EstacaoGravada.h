/*
 * Test doubles for the station's dialogs and outside services, which let a FluxoPesagemDIF run
 * without showing a window or reaching a service. Calls append text to lists in the order they are
 * made, and the public fields, set beforehand, steer the replies. The lists grow until the user
 * clears them, as the station process does after each operation.
 */
#pragma once

#include "station/DialogosEstacao.h"
#include "station/ModeloPesagemDIF.h"
#include "station/ReimpressaoEtiqueta.h"
#include "station/RelatoriosEmEspera.h"
#include "station/ServicosEstacao.h"

#include <QStringList>
#include <functional>
#include <stdexcept>

// Dialogs that record their texts and answer questions with a set reply.
struct DialogosGravados : station::DialogosEstacao {
    QStringList erros;
    QStringList avisos;
    QStringList perguntas;
    bool resposta = true;
    void erro(const QString &texto) override { erros << texto; }
    void aviso(const QString &texto) override { avisos << texto; }
    bool pergunta(const QString &texto) override
    {
        perguntas << texto;
        return resposta;
    }
    // Errors come before warnings whatever their real order. Questions are left out, so a reversal
    // that only asked for confirmation leaves this empty.
    QStringList todas() const { return erros + avisos; }
};

// Services that record each call; a report can be made to fail, and the
// automatic quality lookup answers with a set quality (or fails).
struct ServicosGravados : station::ServicosEstacao {
    QStringList chamadas;
    // Empty lets the report succeed; any other text becomes the message of the exception thrown.
    QString falhaRelatorio;
    QVariant qualidadeAutomatica;   // null: the lookup fails
    std::function<void()> aoRelatar; // runs while the classification is being reported
    bool consultaClassificacaoAutomatica(station::ModeloPesagemDIF &m, const QString &sequencia, int banda,
                                         const QDate &data) override
    {
        chamadas << QStringLiteral("consulta %1 %2 %3").arg(sequencia).arg(banda).arg(data.toString(Qt::ISODate));
        if (qualidadeAutomatica.isNull()) {
            m.Q_QualidadeCarcaca.close();
            return false;
        }
        // The answer travels through the model: the cursor moves to the set quality.
        m.Q_QualidadeCarcaca.locate({QStringLiteral("ID_QUALIDADE_CARCACA")}, {qualidadeAutomatica});
        return true;
    }
    void enviaClassificacaoRastreabilidade(station::ModeloPesagemDIF &, const QString &banda, bool) override
    {
        chamadas << QStringLiteral("classificacao %1").arg(banda);
        // The call is already recorded and the hook runs before the failure check, so a test can
        // act during a report that then fails.
        if (aoRelatar)
            aoRelatar();
        if (!falhaRelatorio.isEmpty())
            throw std::runtime_error(falhaRelatorio.toStdString());
    }
    void enviaPesoResgateRastreabilidade(station::ModeloPesagemDIF &, const QVariant &registro, const QVariant &lote,
                                         bool) override
    {
        chamadas << QStringLiteral("resgate %1 %2").arg(registro.toLongLong()).arg(lote.toLongLong());
    }
    void imprimeEtiquetaCarcaca(station::ModeloPesagemDIF &, const QString &banda, double idCarcacaPesagem) override
    {
        // The cast keeps the id in whole digits: as a double, 1234567 would be written
        // 1.23457e+06.
        chamadas << QStringLiteral("etiqueta %1 %2").arg(banda).arg(qlonglong(idCarcacaPesagem));
    }
    void reimprimeEtiquetaCarcaca(station::ModeloPesagemDIF &, const station::EtiquetaCarcaca &e) override
    {
        chamadas << QStringLiteral("reimprime %1 %2 %3").arg(e.banda, e.cracha).arg(qlonglong(e.idCarcacaPesagem));
    }
    // Answers a report sent again (null: refused).
    std::function<bool(const station::RelatorioEmEspera &)> aoReenviar;
    bool reenviaClassificacao(station::ModeloPesagemDIF &, const station::RelatorioEmEspera &r, bool) override
    {
        chamadas << QStringLiteral("reenvia %1 %2").arg(r.idRegistroAbate).arg(r.banda);
        // Testing the function first matters, since calling an empty one throws. A refused report
        // is recorded too.
        return aoReenviar && aoReenviar(r);
    }
};
