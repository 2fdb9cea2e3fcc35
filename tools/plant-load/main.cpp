// plant-load: several DIF weighing stations on one suite database, measured
// and checked afterwards (see --help and README.md beside this file).
#include "EstacaoCarga.h"
#include "Execucao.h"
#include "Opcoes.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plant-load"));
    const QStringList argumentos = app.arguments();
    // The station processes are this program in its station mode.
    if (argumentos.size() > 1 && argumentos.at(1) == QLatin1String("--station"))
        return executaEstacao(argumentos.mid(2));
    Opcoes o;
    const QString erro = leOpcoes(argumentos, o);
    if (!erro.isEmpty()) {
        QTextStream(stderr) << "plant-load: " << erro << Qt::endl;
        return 2;
    }
    if (o.ajuda) {
        QTextStream(stdout) << textoAjuda();
        return 0;
    }
    return executaCarga(o);
}
