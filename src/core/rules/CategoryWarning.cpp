/*
 * Turns a category text into at most one warning, and that warning into a label's state.
 */
#include "core/rules/CategoryWarning.h"

#include "core/rules/Categories.h"

namespace tallyfox {

std::optional<QString> categoryWarningFor(const QString& category)
{
    // Tested first, so Food: gets the colon warning even when it is not listed.
    if (category.endsWith(u':'))
        return categorywarning::endsWithColon;
    // indexOfCategory answers -2 for an empty text, which would otherwise pass as a new category.
    if (!category.isEmpty() && Categories().indexOfCategory(category) < 0)
        return categorywarning::newCategory;
    return std::nullopt;
}

TextControl categoryWarningLabel(const QString& category)
{
    TextControl label;
    const std::optional<QString> warning = categoryWarningFor(category);
    label.visible = warning.has_value();
    label.text = warning.value_or(QString());
    return label;
}

} // namespace tallyfox
