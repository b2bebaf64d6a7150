/*
 * One process-wide Seams object, made on first use and shared by all callers.
 */
#include "platform/Seams.h"

namespace tockel {

Seams &seams()
{
    static Seams instance;
    return instance;
}

} // namespace tockel
