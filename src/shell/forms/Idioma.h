#pragma once

namespace shell {

// The module's language: 1 Portuguese (the texts as written), 2 Spanish,
// 3 English; any other index means 1. Installs the matching translator on the
// application, with Qt's own for its standard buttons and dialogs (Portuguese
// included), and retranslates every open form before returning.
void setLanguage(int idx);
// The active language index (1 until setLanguage chooses another).
int language();

} // namespace shell
