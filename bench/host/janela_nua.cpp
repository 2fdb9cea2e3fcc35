// The floor of the host's start: a Qt Widgets program that shows one window,
// says so as the host says it ("screens shown: 1") and ends.
#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget janela;
    janela.resize(1024, 768);
    janela.setWindowTitle(QStringLiteral("Pesagem DIF"));
    janela.show();
    std::fprintf(stdout, "screens shown: 1\n");
    std::fflush(stdout);
    return 0;
}
