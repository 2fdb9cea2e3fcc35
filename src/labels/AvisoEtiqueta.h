#pragma once

#include <QString>
#include <functional>

namespace labels {

// How a part of a label job tells the operator of a failure: the message form
// with the error sound, the text at tamanhoFonte points. Returns once the
// operator has confirmed; the job's labels made so far print meanwhile.
using AvisoEtiqueta = std::function<void(const QString &texto, int tamanhoFonte)>;

} // namespace labels
