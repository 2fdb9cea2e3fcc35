#pragma once

#include <QByteArray>
#include <QString>

class QCommandLineParser;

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
