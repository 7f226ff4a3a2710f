#pragma once

#include "core/rules/AccountType.h"

#include <QString>

namespace tallyfox {

// The state of the open session that the menus, the converters and the output read: the input's
// account type (the filter of the account and output format lists), the account the input names
// itself, whether a session is open, and whether the application has just become active.
struct SessionState {
    qint64 type = UnknownType;
    QString account;
    bool processing = false;
    bool justActivated = false;
};

} // namespace tallyfox
