#pragma once

#include <QLocale>
#include <QString>

namespace shell {

// A number as the suite's messages and labels write it without a mask: up to
// 15 significant digits, rounded by the module's one rule
// (shell::roundedSignificantDigits), no trailing zeros, no thousands
// separator, the locale's decimal point ("12", "0,25" in Portuguese);
// scientific below 1E-04 and from 1E15 on ("1E-05", "1.5E20").
QString FloatToStr(double value, const QLocale &locale = QLocale());

// A number through a numeric mask of the suite: '0' a digit always shown, '#'
// a digit shown when needed, a ',' in the integer part groups thousands with
// the locale's separator, the first '.' the locale's decimal point; any other
// character is copied where it stands ("0.000 Kg", "#,##0.000", "00000000").
// Rounded by the module's one rule (shell::roundedDecimalText).
QString FormatFloat(const QString &mask, double value, const QLocale &locale = QLocale());

} // namespace shell
