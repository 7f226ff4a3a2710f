/*
 * Builds the table of transaction types from the property list on the first call and hands out
 * references into it. Both functions share one function-local static, so a pointer from
 * quickenType stays valid until the program shuts down.
 */
#include "core/invest/QuickenTypes.h"

#include "core/base/InfoPlist.h"

#include <QVariantList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tallyfox {

const QList<QuickenType>& quickenTypes()
{
    static const QList<QuickenType> table = [] {
        QList<QuickenType> types;
        for (const QVariant& item : infoValue(u"ZuQuickenTypes"_s).toList()) {
            const QVariantMap entry = item.toMap();
            QuickenType type;
            type.quickenName = entry.value(u"QuickenName"_s).toString();
            type.displayName = entry.value(u"DisplayName"_s).toString();
            // The flags count by their presence.
            type.amountRequired = entry.contains(u"AmountRequired"_s);
            type.sharesRequired = entry.contains(u"SharesRequired"_s);
            type.priceRequired = entry.contains(u"PriceRequired"_s);
            type.priceAllowed = entry.contains(u"PriceAllowed"_s);
            type.securityRequired = entry.contains(u"SecurityRequired"_s);
            types.append(type);
        }
        return types;
    }();
    return table;
}

const QuickenType* quickenType(int type)
{
    const QList<QuickenType>& types = quickenTypes();
    // With a table of 30 entries, 29 is the last valid number; 30 and -1 give null, so a caller
    // must test the pointer before using it.
    if (type < 0 || type >= types.size())
        return nullptr;
    return &types.at(type);
}

} // namespace tallyfox
