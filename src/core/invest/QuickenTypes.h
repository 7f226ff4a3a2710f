#pragma once

#include <QList>
#include <QString>

namespace tallyfox {

// One output transaction type of the finance program: the action name its QIF reader knows, the
// name shown to the user, and which values the type needs and writes.
struct QuickenType {
    QString quickenName;
    QString displayName;
    bool amountRequired = false;
    bool sharesRequired = false;
    bool priceRequired = false;
    bool priceAllowed = false;
    bool securityRequired = false;

    // A price is written when there is one.
    bool writesPrice() const { return priceAllowed || priceRequired; }
};

// The type numbers whose meaning the converter relies on.
namespace quickentype {
inline constexpr int firstNeedingQuicken2003 = 18; // offered in the type menu only with "quicken2003"
inline constexpr int firstCash = 19;               // cash actions: the banking view, "!InvstBnk" blocks
inline constexpr int check = 22;                   // the confirmation shows a check number
inline constexpr int buyOrSell = 23;               // 1 for money leaving the account, else 0
inline constexpr int inOrOut = 24;                 // 5 for money leaving the account, else 4
inline constexpr int alwaysSkip = 100;             // a type text mapped to it is skipped silently
inline constexpr int assumePriceOfOne = 64;        // added to a mapping's number: the price is 1

// The type a mapping's number stands for, for a transaction whose amount was negative or not: the
// two sign-dependent choices resolved, every other number as it is.
inline int resolved(int type, bool amountWasNegative)
{
    if (type == buyOrSell)
        return amountWasNegative ? 1 : 0;
    if (type == inOrOut)
        return amountWasNegative ? 5 : 4;
    return type;
}
} // namespace quickentype

// The type table "ZuQuickenTypes" of the information property list, read once; a type is its
// index. An entry that is not a dictionary is a type with no name and no flags, so that the
// numbers after it keep their meaning.
const QList<QuickenType>& quickenTypes();
// The entry of a type number; nothing outside the table.
const QuickenType* quickenType(int type);

} // namespace tallyfox
