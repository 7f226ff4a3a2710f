/*
 * Serves one stored list of account records in two ways. Whole-list reads and writes and the type
 * lookup go straight to the store, while the account field works from names kept in memory.
 * comboBoxIncludeOnly must run first to fill those names; item access, completion and the typing
 * check then read only them and never the store.
 */
#include "core/rules/Accounts.h"

#include "core/rules/StoredList.h"

namespace tallyfox {

namespace {

bool kindTakesType(qint64 kind, const QString& type)
{
    switch (kind) {
    case 0:
        return type == acct::bankType;
    case 1:
        return type == acct::creditCardType;
    case 2:
        return type == acct::investmentType;
    case 3:
        return type == acct::bankType || type == acct::creditCardType;
    default:
        return false;
    }
}

} // namespace

bool Accounts::exists() const
{
    return storedlist::exists(listKey::accounts);
}

QString Accounts::typeForAccount(const QString& name) const
{
    const QVariantList accounts = storedlist::read(listKey::accounts);
    for (const QVariant& entry : accounts) {
        const QVariantMap account = entry.toMap();
        if (text(account, acct::name) == name)
            return text(account, acct::type);
    }
    return QString();
}

// Names are kept in stored order, which later decides which completion wins. A field text that
// names no stored account leaves the answer false, so free text is not cleared.
bool Accounts::comboBoxIncludeOnly(qint64 kind, const QString& forComboBox)
{
    m_filteredNames.clear();
    // With kind 4 the names stay empty and no clearing is asked for, whatever the field holds.
    if (kind == 4)
        return false;
    bool clearField = false;
    const QVariantList accounts = storedlist::read(listKey::accounts);
    for (const QVariant& entry : accounts) {
        const QVariantMap account = entry.toMap();
        const QString name = text(account, acct::name);
        if (kindTakesType(kind, text(account, acct::type)))
            m_filteredNames.append(name);
        else if (name == forComboBox)
            clearField = true;
    }
    return clearField;
}

QVariantList Accounts::getAccountsArray() const
{
    return storedlist::read(listKey::accounts);
}

// The filtered names are not rebuilt here; they keep the earlier list until comboBoxIncludeOnly
// runs again.
void Accounts::setAccountsArray(const QVariantList& list)
{
    storedlist::write(listKey::accounts, list);
}

QString Accounts::objectValueForItemAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_filteredNames.size())
        return QString();
    return m_filteredNames.at(index);
}

qsizetype Accounts::indexOfItemWithStringValue(const QString& value) const
{
    return m_filteredNames.indexOf(value);
}

std::optional<QString> Accounts::completedString(const QString& typed) const
{
    // An empty text begins every name, so it completes to the first one; nullopt means no name
    // matches or the list is empty.
    for (const QString& name : m_filteredNames) {
        if (name.startsWith(typed, Qt::CaseInsensitive))
            return name;
    }
    return std::nullopt;
}

PartialStringCheck Accounts::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                  const QString& original, TextRange originalSelection) const
{
    if (m_allowAnyName)
        return PartialStringCheck::accepted();
    return restrictiveCompletionFilter(completedString(proposed), proposed, proposedSelection, original,
                                       originalSelection);
}

} // namespace tallyfox
