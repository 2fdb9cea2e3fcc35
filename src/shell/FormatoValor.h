#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace shell {

// The date-time form the module writes without a mask: day/month/year, then
// the time on a 24-hour clock with seconds ("17/12/2026 14:06:52").
inline const QString kFormatoDataHora = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// A value (of a statement's column or a parameter) as the module writes it in
// a text without a mask, such as a label's placeholder or a message:
// - null: nothing;
// - a date: dd/mm/yyyy (kFormatoDataCurta);
// - a date-time: kFormatoDataHora, or the date alone when its time is
//   midnight, since the suite keeps days in date-time columns and parameters
//   (a slaughter date prints "17/12/2026", not "17/12/2026 00:00:00");
// - a number with a fraction: FloatToStr (the locale's decimal point, the
//   module's one rounding rule), so 230.3 is "230,3" in Portuguese and 252.0 is "252";
// - a whole number: its digits, without thousands separator;
// - anything else: its text, unchanged.
QString ValorComoTexto(const QVariant &valor, const QLocale &locale = QLocale());

} // namespace shell
