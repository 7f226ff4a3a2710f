#pragma once

#include "core/rules/CompletionFilter.h"

#include <QString>

namespace tallyfox {

// The formatter of amount entry fields: an optional sign, digits, at most one "." and at most
// two digits after it. The partial forms met while typing (empty, a lone sign, a trailing ".")
// stand; anything else is refused.
class ZuDollarAmountFormatter {
public:
    static bool isValidAmountText(const QString& text);

    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection) const;
};

} // namespace tallyfox
