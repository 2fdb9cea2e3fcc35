#pragma once

#include <QByteArray>
#include <QString>

class QCommandLineParser;
class QCoreApplication;
class QFile;

// Checks of the simulators' command-line values: a bad value is refused with
// its reason instead of silently becoming 0, a random port or a wrapped one.

// `text` as a whole number from `min` to `max` (decimal digits, an optional
// leading '-'); false with the reason in `error` otherwise.
bool wholeNumber(const QString &text, qint64 min, qint64 max, qint64 &out, QString *error = nullptr);

// Reads a small regular file whole. Devices, pipes and folders are refused
// (reading /dev/urandom would never end), so is a file over `maxBytes`.
bool readSmallFile(const QString &path, qint64 maxBytes, QByteArray &out, QString *error = nullptr);

// The option's value as a whole number from `min` to `max`; otherwise the tool
// ends with exit code 2 and the reason on stderr.
qint64 wholeNumberOption(const QCommandLineParser &p, const QString &name, qint64 min, qint64 max);

// Parses the command line as QCommandLineParser::process does, but a bad or
// unknown option, or more positional arguments than `maxPositional` (-1: any
// number), ends the tool with exit code 2 and the reason on stderr. --help
// prints the help and ends with 0.
void processOptions(QCommandLineParser &p, const QCoreApplication &app, int maxPositional = 0);

// The tool ends with the process that started it, however that one ends
// (SIGTERM, SIGINT, a crash): a simulator never outlives its host. Where the
// system cannot tell (not Linux), nothing is done.
void endWithParent();

// Opens `path` for appending records: a new file is created readable by its
// owner only; an existing one keeps its mode and must be a regular file (a
// device, a pipe or a folder is refused, and nothing about it changes).
bool openRecordFile(QFile &file, const QString &path, QString *error = nullptr);
