#pragma once

#include <QString>

namespace shell {

// Where the error sound lives: the environment variable VELKO_SOM_ERRO, else the
// setting "Mensagens/SomErro", else "c:\work\Erro.wav".
QString arquivoSomErro();

enum class SomTocado { Arquivo, Bip };

} // namespace shell

// Plays the error sound file when it exists (through the desktop's sound
// player, without waiting); otherwise, or when no player starts, the system
// beep. Failures are ignored. Returns what was done.
shell::SomTocado TocaSomErro();
