/*
 * Accepts or refuses each edit of an amount field by scanning the whole proposed text once; no
 * state is kept between edits.
 */
#include "core/rules/ZuDollarAmountFormatter.h"

namespace tallyfox {

bool ZuDollarAmountFormatter::isValidAmountText(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    bool point = false;
    int decimals = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u'.') {
            if (point)
                return false;
            point = true;
        } else if (ch >= u'0' && ch <= u'9') {
            // Digits count only after the point, so "12.34" passes and "12.345" fails at the 5,
            // while the whole part has no length limit.
            if (point && ++decimals > 2)
                return false;
        } else {
            return false;
        }
    }
    // Reaching the end is enough, as no digit is required: "", "-" and "." all pass, so callers
    // cannot take true to mean a complete number.
    return true;
}

PartialStringCheck ZuDollarAmountFormatter::isPartialStringValid(const QString& proposed, TextRange,
                                                                 const QString& original,
                                                                 TextRange originalSelection) const
{
    if (isValidAmountText(proposed))
        return PartialStringCheck::accepted();
    return PartialStringCheck::refused(original, originalSelection);
}

} // namespace tallyfox
