/*
 * Reduces the locale's short date format to a numeric one with a two-digit day and month and a
 * four-digit year. It falls back to dd/MM/yyyy when the format names months or days, holds other
 * characters, or is not ten characters long.
 */
#include "platform/DateFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace tockel {

QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression named(QStringLiteral("MMM|ddd|[^dMy/.\\- ]"));
    if (format.contains(named))
        return QStringLiteral("dd/MM/yyyy");
    // For example, d.M.yy widens to dd.MM.yyyy.
    format.replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("dd"));
    format.replace(QRegularExpression(QStringLiteral("M+")), QStringLiteral("MM"));
    format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format.size() == 10 ? format : QStringLiteral("dd/MM/yyyy");
}

QString shortDateTimeFormat()
{
    return shortDateFormat() + QStringLiteral(" HH:mm:ss");
}

QString shortDateTimeText(const QDateTime &value)
{
    // The C locale keeps the digits ASCII whatever the system's language.
    return QLocale::c().toString(value, shortDateTimeFormat());
}

} // namespace tockel
