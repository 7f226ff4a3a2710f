#pragma once

#include <QtGlobal>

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

} // namespace tallyfox
