// The local clock, behind an interface so that tests can set "now".
#pragma once

#include <QDateTime>

namespace tockel {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tockel
