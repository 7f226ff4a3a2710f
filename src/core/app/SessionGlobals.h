#pragma once

#include <QString>

namespace tallyfox {

// The account type codes of an input; the same numbers filter the account list and the
// output format list.
enum AccountType : qint64 {
    BankType = 0,
    CreditCardType = 1,
    InvestmentType = 2,
    BankOrCreditCardType = 3, // QIF without a recognised type header
    UnknownType = 4,          // text without an input format yet
};

// The session's process-wide state, owned by the conversion session and read by the
// converters and output production.
extern qint64 gType;       // account type code of the input being converted
extern QString account;    // the input's own account name (from an OFX account id or a QIF header), or ""
extern bool gProcessing;   // a session is open: the editing menus are disabled
extern bool JustActivated; // the application has just become active (the clipboard scan is due)

// Back to the state at launch (tests).
void resetSessionGlobals();

} // namespace tallyfox
