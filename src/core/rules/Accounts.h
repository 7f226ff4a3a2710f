#pragma once

#include "core/rules/CompletionFilter.h"
#include "core/rules/RuleKeys.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace tallyfox {

// The account list under "Accounts": the finance program's accounts with their type words, as
// imported or edited. Answers an account's type for the QIF account header and serves the main
// window's account field: the names of the accounts of the run's kind, with completion that
// either allows only listed names or any name. The filtered names and the any-name flag are
// the store's own state, set by the session and read by the field; the list itself is read
// from `gPrefs` at every call.
class Accounts {
public:
    static constexpr qsizetype NotFound = -1;

    bool exists() const;

    // The "Type" of the first account whose "Name" is exactly `name`; "" when none is.
    QString typeForAccount(const QString& name) const;

    // Rebuilds the filtered names for a run kind: 0 bank ("Bank"), 1 credit card ("CCard"),
    // 2 investment ("Port"), 3 bank or credit card, 4 unknown (none). `forComboBox` is the
    // field's current text; the answer is true when that text names an account left out, and
    // the field must then be emptied. The field also drops its list selection.
    [[nodiscard]] bool comboBoxIncludeOnly(qint64 kind, const QString& forComboBox);
    const QStringList& filteredNames() const { return m_filteredNames; }

    // Whether the field takes any name, or only listed ones.
    void allowAnyName(bool allow) { m_allowAnyName = allow; }
    bool allowsAnyName() const { return m_allowAnyName; }

    QVariantList getAccountsArray() const; // empty when there is no list
    void setAccountsArray(const QVariantList& list);

    // Data source over the filtered names.
    qsizetype numberOfItems() const { return m_filteredNames.size(); }
    QString objectValueForItemAtIndex(qsizetype index) const;         // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const; // exact; NotFound otherwise
    // The first filtered name, in list order, that begins with `typed` without regard to case.
    std::optional<QString> completedString(const QString& typed) const;
    // Every text as typed with any name allowed; otherwise only completions of filtered names.
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection) const;

private:
    QStringList m_filteredNames;
    bool m_allowAnyName = false;
};

} // namespace tallyfox
