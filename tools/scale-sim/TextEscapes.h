#pragma once

#include <QByteArray>
#include <QString>

// Command-line texts with C escapes: \r \n \t \\ \xHH (one or two hex digits)
// and \NNN (octal), turned into the bytes they stand for.
QByteArray unescapeText(const QString &text);

// The reverse, for showing control characters on a terminal.
QString escapeText(const QByteArray &bytes);
