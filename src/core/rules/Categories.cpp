#include "core/rules/Categories.h"

#include "core/rules/RuleKeys.h"
#include "core/rules/StoredList.h"

#include <QHash>
#include <QSet>

namespace tallyfox {

const QString Categories::badCategoryMessage = QStringLiteral("Bad Category \"%1\"");
const QString Categories::unknownTransferAccount = QStringLiteral(
    "Categories starting with \"[\" represent an account transfer.\r\rIf you were intending to indicate an "
    "account transfer, the account represented by \"%1\"  is not in your list of accounts.  You cannot "
    "specify a transfer to an account that Tallyfox does not know about.  You should make sure this account "
    "is "
    "created in your financial software, then export your accounts from your financial software into a QIF "
    "file and import them into Tallyfox before processing this transaction.");

namespace {

bool isTransfer(const QString& category)
{
    return category.startsWith(u'[');
}

// Position of the "]/" that ends the account of a transfer with a class; -1 for none.
qsizetype classSeparator(const QString& category)
{
    return category.indexOf(u"]/");
}

// A per-account transfer entry: a bracketed name with no class.
bool isAccountEntry(const QString& category)
{
    return isTransfer(category) && classSeparator(category) < 0;
}

// Where the per-account transfer entries begin: the first of them, or the end of the list.
qsizetype accountEntriesStart(const QVariantList& list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (isAccountEntry(list.at(i).toString()))
            return i;
    }
    return list.size();
}

} // namespace

Categories::Categories() : StringListStore(listKey::categories) {}

qsizetype Categories::indexOfCategory(const QString& category) const
{
    if (category.isEmpty())
        return -2;
    // Every written transaction asks for its category, and the list seldom changes: the first
    // position of each entry is kept for the list as stored. The kept copy holds the list's
    // data, so the same data pointer means the same list; any change to the stored list gives
    // it new data and the positions are taken afresh.
    struct Positions {
        QVariantList list;
        QHash<QString, qsizetype> first;
    };
    static Positions positions;
    static storedlist::KeptList stored(listKey::categories);
    const QVariantList& entries = stored.current();
    if (!storedlist::sameList(positions.list, entries)) {
        positions.list = entries;
        positions.first.clear();
        positions.first.reserve(entries.size());
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
            positions.first.insert(entries.at(i).toString(), i);
    }
    return positions.first.value(category, -1);
}

bool Categories::addCategory(const QString& category, Prompts* prompts)
{
    if (category.isEmpty() || indexOfCategory(category) >= 0)
        return true;
    return doAddCategory(category, unknownTransferAccount, prompts);
}

bool Categories::doAddCategory(const QString& category, const QString& bracketErrorMsg, Prompts* prompts)
{
    QVariantList entries = list();
    if (isTransfer(category)) {
        const qsizetype separator = classSeparator(category);
        if (separator < 0 || storedlist::indexOfString(entries, category.left(separator + 1)) < 0) {
            if (prompts)
                prompts->alert(badCategoryMessage.arg(category), bracketErrorMsg.arg(category));
            return false;
        }
    }
    // New entries go into the sorted part only; the per-account entries after it stay last.
    const qsizetype end = accountEntriesStart(entries);
    entries.insert(storedlist::sortedInsertionIndex(entries, category, end), category);
    store(entries);
    return true;
}

void Categories::updateAccounts()
{
    const QVariantList categories = list();
    const QVariantList accounts = storedlist::read(listKey::accounts);
    QSet<QString> names;
    for (const QVariant& account : accounts)
        names.insert(account.toMap().value(acct::name).toString());

    QVariantList rebuilt;
    rebuilt.reserve(categories.size() + accounts.size());
    for (const QVariant& entry : categories) {
        const QString category = entry.toString();
        if (!isTransfer(category)) {
            rebuilt.append(entry);
            continue;
        }
        // Per-account entries, wherever they stand, are made anew below; a transfer with a class
        // stays while its account does. Everything else keeps its place.
        const qsizetype separator = classSeparator(category);
        if (separator >= 0 && names.contains(category.mid(1, separator - 1)))
            rebuilt.append(entry);
    }
    for (const QVariant& account : accounts)
        rebuilt.append(QString(u'[' + account.toMap().value(acct::name).toString() + u']'));
    store(rebuilt);
}

} // namespace tallyfox
