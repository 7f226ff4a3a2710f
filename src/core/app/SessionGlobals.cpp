/*
 * Defines the session's shared values; the reset repeats their initial values, so change both
 * together.
 */
#include "core/app/SessionGlobals.h"

namespace tallyfox {

qint64 gType = UnknownType;
QString account;
bool gProcessing = false;
bool JustActivated = false;

void resetSessionGlobals()
{
    gType = UnknownType;
    account.clear();
    gProcessing = false;
    JustActivated = false;
}

} // namespace tallyfox
