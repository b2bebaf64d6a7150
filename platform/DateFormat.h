// The system's short date form, as every window shows dates: day, month and year in the order and
// with the separator of the locale, always two-digit day and month and a four-digit year.
#pragma once

#include <QDateTime>
#include <QString>

namespace tockel {

// "dd/MM/yyyy" in the locale's order and separator; "dd/MM/yyyy" when the locale's form names its
// months or days.
QString shortDateFormat();
// The short date followed by the time to the second.
QString shortDateTimeFormat();
QString shortDateTimeText(const QDateTime &value);

} // namespace tockel
