/*
 * Parses leading spaces, one optional sign and at least one ASCII digit, with nothing after;
 * StrToInt throws where TryStrToInt returns false.
 */
#include "platform/Convert.h"

#include "platform/Error.h"

#include <limits>

namespace tockel {

bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 number = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        number = number * 10 + (c.unicode() - '0');
        // Capping at INT_MAX + 1 keeps qint64 from overflowing on long inputs yet lets
        // "-2147483648" through; "2147483648" passes here and fails the range check.
        if (number > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    // value is left untouched on every false return.
    value = int(number);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace tockel
