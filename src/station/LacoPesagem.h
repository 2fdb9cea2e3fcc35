#pragma once

#include "FormatoPeso.h"
#include "ParametrosPesagem.h"
#include "peripherals/LeitorBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "peripherals/VigiaBalanca.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <optional>

class QTimer;

namespace station {

class FluxoPesagemDIF;

// What the weight display shows; formatted only when it is shown.
struct ExibicaoPeso {
    enum class Cor { Mantem, Verde, Amarelo, Vermelho };
    bool temPeso = false;   // false: only the colour changes
    double bruto = 0;
    double tara = 0;
    double liquido = 0;
    Cor cor = Cor::Mantem;  // colour of the net figure

    QString textoBruto() const { return FormataPeso(bruto); }                            // "Bruto", "0000.0"
    QString textoTara() const { return QStringLiteral("-") + FormataPeso(tara, 1); }     // "Tara", "-" "0.0"
    QString textoLiquido() const { return FormataPeso(liquido); }                        // "Líquido", "0000.0"
};

// The station's scale reading loop, without widgets: every text of the scale
// (through peripherals::LeitorBalanca, which interprets it) is corrected,
// rounded to the scale's interval, netted and shown, and the first stable net
// weight above the minimum while the loop is armed goes to the workflow's
// registration. Two flags drive it: the workflow's pausa_leitura (texts only
// refresh the display) and the loop's own arming (one registration per
// arming, armed again when the scale shows less than the minimum).
//
// What it weighs with (tare, minimum, the plant's corrections, the carcass's
// sex) comes from the workflow as one ParametrosPesagem value each time a
// carcass is accepted; the loop reads no dataset.
//
// The link is watched by peripherals::VigiaBalanca: a loss is shown on the
// status line and the weight display, and a registration needs a stable
// reading taken from texts received since the link was last (re)established:
// enough of them to make the verdict on their own (the repetitions the
// terminal asks for, plus one), so a reading from before an interruption is
// never registered.
//
// The display and the status line follow the texts at most once per pass of
// the event loop (a burst of texts is shown once, with the newest reading);
// before a registration they are shown at once.
class LacoPesagem : public QObject {
    Q_OBJECT
public:
    LacoPesagem(FluxoPesagemDIF &fluxo, peripherals::LeitorBalanca &balanca, QObject *parent = nullptr);
    ~LacoPesagem() override;

    // The terminal's parameters (interpreter settings under routine "G",
    // interval, decimals, the pause between texts).
    void configura(const peripherals::TParametrizacaoPeriferico &parametros);

    // Weighing started: armed, the scale opened and watched; paused until a
    // tag is accepted when the tag edit is blank.
    void inicia(bool etiquetaVazia);
    // Weighing stopped: disarmed, paused, the scale closed.
    void para();
    bool ativa() const { return m_vigia.ativa(); }
    bool ligada() const { return m_vigia.ativa() && !m_vigia.perdida(); }
    peripherals::VigiaBalanca &vigia() { return m_vigia; }

    // What the carcass accepted last is weighed with.
    void setPesagem(const ParametrosPesagem &pesagem) { m_pesagem = pesagem; }
    const ParametrosPesagem &pesagem() const { return m_pesagem; }
    // Armed: the next stable net weight above the minimum is handed over.
    bool armada() const { return m_armada; }
    void setArmada(bool armada) { m_armada = armada; }

    // One interpreted scale text (what LeitorBalanca reports), as the loop
    // takes it; also the way to drive the loop without a device.
    void LeituraGenerica(const peripherals::LeituraBalanca &leitura);
    // A text that arrived while paused.
    void textoEmPausa();

    // The weight after the corrections and the interval, for a gross weight G.
    double pesoCorrigido(double G) const;

    // Shows now what waits for the next pass of the event loop.
    void mostraPendente();
    bool exibicaoPendente() const { return m_exibicao.has_value() || m_status != Status::Nenhum; }

signals:
    void exibe(const ExibicaoPeso &exibicao);
    // Status line: red when erro, else yellow.
    void mensagem(bool erro, const QString &texto);
    // The loop's failure for the operator's error box.
    void erro(const QString &texto);
    // A net weight is handed to the registration, and the registration returned.
    void registrando(double peso);
    void registrado(double peso);
    // The link to the scale was lost (with the reason) or is back.
    void ligacaoAlterada(bool ligada, const QString &motivo);

private:
    enum class Status { Nenhum, Estabilizando, Aguardando };
    void trata(const peripherals::LeituraBalanca &leitura);
    // The one place that decides whether this reading (W: corrected) hands a
    // weight to the registration: armed, stable, taken from the present
    // link, above the minimum. Disarms when it does.
    std::optional<double> pesoATomar(const peripherals::LeituraBalanca &leitura, double W);
    void exibeDepois(const ExibicaoPeso &e, Status status);
    void interrompida(const QString &detalhe);
    void ligacao(bool ligada, const QString &motivo);
    ExibicaoPeso exibicao(double bruto, double liquido, ExibicaoPeso::Cor cor) const;

    FluxoPesagemDIF &m_fluxo;
    peripherals::LeitorBalanca &m_balanca;
    // Made before the loop connects to the reader: it hears each text first.
    peripherals::VigiaBalanca m_vigia;
    peripherals::TParametrizacaoPeriferico m_parametros;
    ParametrosPesagem m_pesagem;
    QTimer *m_espera;
    QTimer *m_mostra;
    QElapsedTimer m_ultimoTratado;
    std::optional<ExibicaoPeso> m_exibicao;
    Status m_status = Status::Nenhum;
    std::optional<peripherals::LeituraBalanca> m_pendente;
    int m_frescas = 0;          // texts processed since the link was (re)established
    bool m_armada = false;
    // A stable net weight kept until it is handed over or a stable text replaces it.
    double m_pesoGravar = 0;
};

} // namespace station
