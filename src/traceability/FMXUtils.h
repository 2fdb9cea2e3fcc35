#pragma once

#include <QString>

namespace traceability {

// Text helpers of the traceability client.
class TFMXUtils {
public:
    TFMXUtils() = delete;

    // Every UTF-16 code unit as upper-case hexadecimal, at least two digits each.
    static QString StringToHex(const QString &S);
    // One character per pair of hexadecimal digits (a final odd digit is
    // ignored); the first character is dropped and at most 100 are kept.
    static QString HexToString(const QString &H);
    // Turns every \u escape (four hexadecimal digits) back into its character;
    // throws TraceabilityError when the four characters are not hexadecimal.
    static QString ReplaceHexToString(const QString &H);
    // Removes every double quote.
    static QString ReplaceCommaText(const QString &ALista);
    // 7-bit ASCII: accents dropped, characters without an ASCII form become "?".
    static QString RemoveAcento(const QString &AInputString);
};

} // namespace traceability
