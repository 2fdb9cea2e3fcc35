/*
 * Plays an error sound without holding up the caller, with the system beep as fallback.
 * TocaSomErro takes the path from arquivoSomErro and, when it names a file, tries the players in
 * order until one starts; exceptions end at the beep too.
 */
#include "SomErro.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace shell {

QString arquivoSomErro()
{
    const QString env = qEnvironmentVariable("VELKO_SOM_ERRO");
    if (!env.isEmpty())
        return env;
    return QSettings().value(QStringLiteral("Mensagens/SomErro"), QStringLiteral("c:\\work\\Erro.wav")).toString();
}

} // namespace shell

shell::SomTocado TocaSomErro()
{
    try {
        const QString file = shell::arquivoSomErro();
        if (QFileInfo(file).isFile()) {
            // Each player gets the file as an argument of its own; no shell is involved.
            for (const char *player : {"paplay", "aplay"}) {
                const QString exe = QStandardPaths::findExecutable(QLatin1String(player));
                if (exe.isEmpty())
                    continue;
                // The "--" ends aplay's options, so a path that begins with a dash is still taken
                // as a file.
                const QStringList args = QLatin1String(player) == QLatin1String("aplay")
                                             ? QStringList{QStringLiteral("-q"), QStringLiteral("--"), file}
                                             : QStringList{file};
                // Success means that the player process started, not that the sound was heard.
                if (QProcess::startDetached(exe, args))
                    return shell::SomTocado::Arquivo;
            }
        }
    } catch (...) {
        // A sound is never worth a failure.
    }
    QApplication::beep();
    return shell::SomTocado::Bip;
}
