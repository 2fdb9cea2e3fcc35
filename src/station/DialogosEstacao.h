#pragma once

#include <QString>

namespace station {

// How the station's workflow asks the operator and tells them about a problem.
// The screen answers with its modal dialogs; tests record the texts.
class DialogosEstacao {
public:
    virtual ~DialogosEstacao() = default;
    // Error dialog with an OK button.
    virtual void erro(const QString &texto) = 0;
    // Warning dialog with an OK button.
    virtual void aviso(const QString &texto) = 0;
    // Question with Yes and No; true for Yes.
    virtual bool pergunta(const QString &texto) = 0;
};

} // namespace station
