#pragma once

#include "db/Query.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace shell {

// Numeric display masks as the suite writes them: "##,###,##0.0", ",0",
// "Total:,0". '0' is a digit always shown, '#' one shown when needed, ',' in
// the integer part asks for the locale's group separator, '.' the locale's
// decimal point; text before and after the mask is copied.
QString formatNumber(double value, const QString &mask, const QLocale &locale = QLocale::system());

// A dataset value as a grid shows it: numbers through the column's mask (or
// plainly without one), dates as dd/MM/yyyy, date-times with the time when
// there is one.
QString formatValue(const QVariant &value, db::FieldType type, const QString &mask,
                    const QLocale &locale = QLocale::system());

} // namespace shell
