/*
 * Runs the editing of a stored list: the list is loaded into a working copy, changed there through
 * the pointer that list() hands out, and stored whole when the window ends with code 1.
 * Descriptions pass through unchanged, categories are regrouped on the way out, and accounts gain
 * number fields that are taken off again before storing. beginEditing has to come first, since an
 * OK without it would store a copy that was never loaded.
 */
#include "core/rules/ListEditor.h"

#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/RuleKeys.h"

#include <QVariantMap>

namespace tallyfox {

void ListEditor::beginEditing()
{
    if (disableMenuItems)
        disableMenuItems();
    m_list = load();
}

void ListEditor::endEditing(int code)
{
    if (code == 1) {
        // Whatever the list's store changes with it goes to the file in one write.
        const ZuPrefs::WriteBatch batch(gPrefs);
        store(m_list);
    }
    // Cleared only after the store has taken it; a code other than 1 comes straight here, which
    // drops the edits.
    m_list.clear();
    if (enableMenuItems)
        enableMenuItems();
}

// ---- Descriptions ----

QList<ListTableColumn> EditDescriptions::columns() const
{
    return {{QStringLiteral("UniqueDescription"), QStringLiteral("Description"), {}}};
}

QVariantList EditDescriptions::load() const
{
    return Descriptions().getDescriptionsArray();
}

void EditDescriptions::store(const QVariantList& list)
{
    Descriptions().setDescriptionsArray(list);
}

// ---- Categories ----

namespace {

// A transfer to an account with no class: the entries the account list makes.
bool isAccountEntry(const QString& category)
{
    // "[Savings]" counts; "[Savings]/Trip" does not and stays among the typed categories.
    return category.startsWith(u'[') && !category.contains(u"]/");
}

} // namespace

QList<ListTableColumn> EditCategories::columns() const
{
    return {{QStringLiteral("UniqueCategory"), QStringLiteral("Category"), {}}};
}

std::optional<QString> EditCategories::addEntryError(const QVariant& entry)
{
    if (entry.toString().startsWith(u'['))
        return listeditortext::noTransferCategories;
    return std::nullopt;
}

ListTableDelegate EditCategories::delegate()
{
    ListTableDelegate d;
    // Only the check is set: without addEntry the table appends its own empty rows and removes
    // blank ones on OK.
    d.addEntryError = &EditCategories::addEntryError;
    return d;
}

QVariantList EditCategories::load() const
{
    return Categories().getCategoriesArray();
}

void EditCategories::store(const QVariantList& list)
{
    // The table sorts a typed category among all entries, and "[" sorts before the letters: one
    // that sorts after every other category would land behind the per-account entries, which
    // end the stored list.
    QVariantList categories;
    QVariantList accountEntries;
    categories.reserve(list.size());
    // Splits the list and keeps the order within each group: Food, [Bank], Zoo is stored as Food,
    // Zoo, [Bank].
    for (const QVariant& entry : list)
        (isAccountEntry(entry.toString()) ? accountEntries : categories).append(entry);
    categories.append(accountEntries);
    Categories().setCategoriesArray(categories);
}

// ---- Accounts ----

QList<ListTableColumn> EditAccounts::columns() const
{
    return {{QStringLiteral("UniqueName"), QStringLiteral("Name"), {}},
            {acct::typeNumber, QStringLiteral("Type"), listeditortext::accountTypes}};
}

QStringList EditAccounts::keys() const
{
    // In the order of the columns. The name comes first because the table sorts by the first key
    // and takes a record with an empty one as blank.
    return {acct::name, acct::typeNumber};
}

qint64 EditAccounts::typeNumberFor(const QString& type)
{
    if (type == acct::bankType)
        return 0;
    if (type == acct::creditCardType)
        return 1;
    // Two words share 2, so the number alone cannot give the word back; store compares it with the
    // opening number before it writes a word.
    if (type == acct::investmentType || type == acct::mutualFundType)
        return 2;
    return 3;
}

QString EditAccounts::typeForNumber(qint64 number)
{
    switch (number) {
    case 0:
        return acct::bankType;
    case 1:
        return acct::creditCardType;
    case 2:
        return acct::investmentType;
    default:
        return acct::otherAssetType;
    }
}

QVariantList EditAccounts::load() const
{
    QVariantList accounts = Accounts().getAccountsArray();
    for (QVariant& entry : accounts) {
        QVariantMap account = entry.toMap();
        const qint64 number = typeNumberFor(text(account, acct::type));
        account.insert(acct::typeNumber, number);
        account.insert(acct::originalTypeNumber, number);
        entry = account;
    }
    return accounts;
}

void EditAccounts::store(const QVariantList& list)
{
    QVariantList accounts;
    accounts.reserve(list.size());
    for (const QVariant& entry : list) {
        QVariantMap account = entry.toMap();
        // A new row's type is "": the first item, Bank.
        const QVariant shown = account.value(acct::typeNumber);
        const qint64 number = shown.toString().isEmpty() ? 0 : shown.toLongLong();
        const auto original = account.constFind(acct::originalTypeNumber);
        // A mutual fund account opens with 2 and keeps its word while 2 is shown; set to 0 it
        // becomes a bank account. A new row has no opening number, so it gets a word in any case.
        if (original == account.constEnd() || original->toLongLong() != number)
            account.insert(acct::type, typeForNumber(number));
        account.remove(acct::typeNumber);
        account.remove(acct::originalTypeNumber);
        accounts.append(account);
    }
    Accounts().setAccountsArray(accounts);
    // It is handed no list, so it has to follow the storing of the accounts.
    Categories().updateAccounts();
}

} // namespace tallyfox
