#pragma once

#include <QString>

#include <cups/cups.h>

namespace labels {

// The functions of libcups the station calls. libcups is loaded the first
// time a label or a check reaches the print spooler, not when the station
// starts: it brings a TLS stack, Kerberos and Avahi with it, most of what a
// start would spend linking, and many stations print to a device instead.
#define VELKO_CUPS_FUNCTIONS(X)                                                                                        \
    X(cupsGetDests2) X(cupsGetDest) X(cupsFreeDests) X(cupsGetOption) X(cupsLastError) X(cupsLastErrorString)          \
    X(cupsCreateJob) X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsCancelJob2)              \
    X(cupsServer) X(cupsEncryption) X(ippPort) X(httpConnect2) X(httpWrite2) X(httpError) X(httpClose)

struct CupsLibrary {
#define VELKO_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    VELKO_CUPS_FUNCTIONS(VELKO_CUPS_MEMBER)
#undef VELKO_CUPS_MEMBER

    // Loads the library once per process; null when it cannot be, with why
    // (the library missing, or one of the functions) in erro.
    static const CupsLibrary *carrega(QString *erro = nullptr);
};

// The loaded library: only where carrega has succeeded before on the way.
const CupsLibrary &cups();

} // namespace labels
