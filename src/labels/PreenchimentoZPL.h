#pragma once

#include <QString>
#include <vector>

namespace labels {

// A ZPL template being filled with one label's values. A value is text to
// print: a ^ or ~ in it (the printer's command prefixes) would start a
// command, so the field data that carries one is hex-escaped (^FH) and those
// characters go as escapes (_5E, _7E). Labels whose values hold neither keep
// their bytes exactly as the template and the values spell them.
class PreenchimentoZPL {
public:
    explicit PreenchimentoZPL(const QString &modelo) : m_texto(modelo) {}

    // Whether the text holds marca exactly (case matters).
    bool contem(const QString &marca) const { return m_texto.contains(marca); }
    // Replaces every occurrence of marca, ignoring case, by valor, the value
    // of result column `coluna` (from 0). Text already filled in is searched too.
    void substitui(const QString &marca, const QString &valor, int coluna);

    // The label as it goes to the printer. False (and `coluna` the column)
    // when a value's ^ or ~ stands outside field data (^FD, ^FV), where no
    // escape makes it text.
    bool codifica(QString &saida, int &coluna) const;

private:
    QString m_texto;
    // Per character of m_texto: the column + 1 of a value's ^ or ~, else 0.
    // Empty while no value has held one.
    std::vector<int> m_origem;
};

} // namespace labels
