#pragma once

#include "core/ports/Prompts.h"
#include "core/rules/StringListStore.h"

#include <QString>
#include <QVariantList>

namespace tallyfox {

// The category list under "Categories": categories (Food, Auto:Fuel), transfers with a class
// ([Savings]/Trip), and at the end one transfer entry per known account ([Savings]), the latter
// rebuilt from the account list by `updateAccounts`. The part before the per-account entries
// is kept sorted without regard to case. The store adds categories for the dialogues (refusing
// transfers to unknown accounts with an alert), and is the data source and typing filter of
// the category fields and cells. Reads and writes `gPrefs` at every call; the only state it
// keeps is its fields' remembered typed text.
class Categories : public StringListStore {
public:
    Categories();

    // The alert that refuses a transfer category; the informative text is the format
    // `addCategory` passes, filled with the category.
    static const QString badCategoryMessage;     // "%1": the category
    static const QString unknownTransferAccount; // "%1": the category

    // Index of the entry exactly equal to `category`; -1 when absent, -2 for an empty text.
    qsizetype indexOfCategory(const QString& category) const;

    // True when the category is already an entry or is empty; otherwise `doAddCategory` with
    // the message about unknown transfer accounts, and its answer.
    bool addCategory(const QString& category, Prompts* prompts);
    // Adds a new category in order. A transfer ("[" ...) is taken only with a class and when
    // its bracketed account is an entry; otherwise the alert "Bad Category" is shown with
    // `bracketErrorMsg` ("%1": the category) through `prompts` (none: no alert) and the answer
    // is false.
    bool doAddCategory(const QString& category, const QString& bracketErrorMsg, Prompts* prompts);

    // Rebuilds the transfer entries from the account list: keeps transfers with a class whose
    // account exists, drops the old per-account entries and appends one per account, in the
    // accounts' order. Run at start-up, after a list import and after the account editor.
    void updateAccounts();

    QVariantList getCategoriesArray() const { return list(); } // empty when there is no list
    void setCategoriesArray(const QVariantList& list) { store(list); }
};

} // namespace tallyfox
