#pragma once

#include <QByteArray>

// How the simulated scale writes one reading: an optional start character, the
// stability indicator (or, in sequence mode, the weighing number and a blank),
// the weight with implied decimals, zero-padded, and an optional end character.
// Default: STX, 'E' stable / 'M' in motion, 6 digits with 1 decimal, CR:
// 245.5 kg stable is "\x02E002455\r".
struct ScaleFormat {
    int startChar = 2;     // 0: none
    int endChar = 13;      // 0: none
    char stableChar = 'E';
    char unstableChar = 'M';
    int weightLength = 6;
    int decimals = 1;
    bool sequenceMode = false;
    int sequenceDigits = 4;

    QByteArray text(double weight, bool stable, int sequence = 0) const;
};
