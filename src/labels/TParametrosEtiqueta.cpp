/*
 * Keeps a label's parameter values in insertion order: both ways of adding end in the same append,
 * and an entry is found by its position or by a linear search that ignores the case of its name.
 */
#include "TParametrosEtiqueta.h"

#include <stdexcept>

namespace labels {

int TParametrosEtiquetaList::Add(std::unique_ptr<TParametrosEtiqueta> entrada)
{
    m_itens.push_back(std::move(entrada));
    return int(m_itens.size()) - 1;
}

int TParametrosEtiquetaList::Add(const QString &nome, TTipoDados tipo, const QVariant &valor)
{
    auto entrada = std::make_unique<TParametrosEtiqueta>();
    entrada->nome = nome;
    entrada->tipoDados = tipo;
    entrada->valor = valor;
    return Add(std::move(entrada));
}

TParametrosEtiqueta &TParametrosEtiquetaList::Get(int indice) const
{
    // Tested before the cast to size_t, which would turn a negative index into a huge one.
    if (indice < 0 || indice >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(indice) + ")");
    return *m_itens[size_t(indice)];
}

TParametrosEtiqueta *TParametrosEtiquetaList::GetParam(const QString &ParamName) const
{
    const QString procurado = ParamName.toUpper();
    for (const auto &item : m_itens)
        if (item->nome.toUpper() == procurado)
            return item.get();
    return nullptr;
}

QString idLayoutTexto(double idLayout)
{
    // With fifteen significant digits 1234567 is written as 1234567; the default of six would give
    // 1.23457e+06.
    return QString::number(idLayout, 'g', 15);
}

} // namespace labels
