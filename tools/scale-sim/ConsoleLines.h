#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

// What the simulators print for the programs that drive them: one line each
// on stdout, flushed at once; a fatal error on stderr with the tool's name.
inline void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

[[noreturn]] inline void fail(const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), why.toLocal8Bit().constData());
    std::exit(2);
}
