#pragma once

#include "LacoPesagem.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace station {

// The weight display's look, without widgets: a dark panel read from across
// the room, the figures in light colours and the net weight in the colour of
// its state (green stable, yellow in motion, red below the minimum), each
// chosen for a contrast of at least 4.5:1 on the panel, and the state said in
// a word too, so it is never told by colour alone. Colours are 0xRRGGBB.
class PainelPeso {
    Q_DECLARE_TR_FUNCTIONS(station::PainelPeso)
public:
    static constexpr unsigned fundo = 0x101418;
    static constexpr unsigned rotulo = 0xC8CDD2;   // captions, unit
    static constexpr unsigned figura = 0xF2F2F2;   // gross, tare; the net weight before any reading
    static constexpr unsigned verde = 0x00FF00;
    static constexpr unsigned amarelo = 0xFFFF00;
    static constexpr unsigned vermelho = 0xFF4D4D; // pure red gives only 4.6:1 here

    // Colour of the net figure and its state word for a display colour
    // (Mantem answers the neutral figure colour).
    static unsigned corLiquido(ExibicaoPeso::Cor cor);
    // The state word; a display without weight (the link lost) says so.
    static QString estado(const ExibicaoPeso &exibicao);
    // Every state word, in the active language.
    static QStringList estados();
    static QString unidade() { return QStringLiteral("kg"); }

    // Contrast ratio of two colours (WCAG 2: relative luminances L1 >= L2,
    // (L1 + 0.05) / (L2 + 0.05)), from 1 to 21.
    static double contraste(unsigned a, unsigned b);
    static double luminancia(unsigned rgb);
};

} // namespace station
