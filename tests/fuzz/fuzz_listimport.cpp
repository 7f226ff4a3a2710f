// Feeds arbitrary bytes, read as Mac OS Roman text and split into lines as the intake splits
// them, to the list importer. The first byte scripts the user's answers: two bits per alert,
// giving YES, NO, another button or a closed alert. Checks what the importer promises: a result
// of -1 or a sum of the four bits, an index within the lines, only accepted lists replaced
// (in the stores' form), and nothing stored when the lists are damaged.

#include "FuzzSupport.h"

#include "core/ports/Prompts.h"
#include "core/base/MacRoman.h"
#include "core/invest/SecurityKeys.h"
#include "core/listimport/ImportQuickenExport.h"
#include "core/rules/RuleKeys.h"
#include "core/scan/find.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace tallyfox;

namespace {

class FuzzedAnswers final : public Prompts {
public:
    unsigned script = 0;
    int asked = 0;
    int questions = 0;
    int yes = 0; // bits of the lists answered YES, in the order accounts, categories, securities

    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override
    {
        if (message != ImportQuickenExport::alertTitle || informativeText.isEmpty())
            std::abort();
        static constexpr int answers[] = {0, 1, 2, -1};
        const int answer = answers[(script >> (2 * (asked % 4))) & 3u];
        ++asked;
        if (!buttons.isEmpty()) {
            if (buttons != QStringList{ImportQuickenExport::yesButton, ImportQuickenExport::noButton})
                std::abort();
            if (answer == 0) {
                if (informativeText.contains(u"ACCOUNTS"))
                    yes |= ImportQuickenExport::AccountsReplaced;
                else if (informativeText.contains(u"CATEGORIES"))
                    yes |= ImportQuickenExport::CategoriesReplaced;
                else if (informativeText.contains(u"SECURITIES"))
                    yes |= ImportQuickenExport::SecuritiesReplaced;
                else
                    std::abort();
            }
            ++questions;
        }
        return answer;
    }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState&) override { std::abort(); }
    CancelSheetAnswer cancelSheet() override { std::abort(); }
    void informationalSheet(const QString&, const QString&) override { std::abort(); }
};

FuzzedAnswers user;

bool isTextRecord(const QVariant& value, const QString& first, const QString& second)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap record = value.toMap();
    return record.size() == 2 && record.value(first).typeId() == QMetaType::QString &&
           record.value(second).typeId() == QMetaType::QString;
}

// The list under `key` as the import stores it: records of two texts, or non-empty texts.
bool inStoresForm(const QString& key)
{
    const QVariant value = gPrefs->objectForKey(key);
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant& entry : value.toList()) {
        if (key == listKey::accounts && !isTextRecord(entry, acct::name, acct::type))
            return false;
        if (key == listKey::securities && !isTextRecord(entry, security::name, security::symbol))
            return false;
        if (key == listKey::categories &&
            (entry.typeId() != QMetaType::QString || entry.toString().isEmpty()))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every run writes the store.
    fuzz::useOwnStore(/*inMemory=*/true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    user.script = data[0];
    user.asked = 0;
    user.questions = 0;
    user.yes = 0;

    // Lists the user already has; the import must leave alone what it does not replace.
    const QVariantList ownAccounts{
        QVariantMap{{acct::name, QStringLiteral("Own")}, {acct::type, acct::bankType}}};
    const QVariantList ownCategories{QStringLiteral("Own")};
    const QVariantList ownSecurities{
        QVariantMap{{security::name, QStringLiteral("Own")}, {security::symbol, QStringLiteral("OWN")}}};
    gPrefs->setObject(ownAccounts, listKey::accounts);
    gPrefs->setObject(ownCategories, listKey::categories);
    gPrefs->setObject(ownSecurities, listKey::securities);

    const QString text =
        fromMacRoman(QByteArrayView(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    QStringList lines;
    findLines(text, &lines); // as the intake splits them

    constexpr qsizetype unset = -7;
    qsizetype index = unset;
    const int result =
        ImportQuickenExport().process(lines, &index, QStringLiteral("File \"fuzz.qif\""), user);

    fuzz::require(index == unset || (index >= 0 && index <= lines.size()));
    if (index != unset && index < lines.size())
        fuzz::require(lines.at(index) == QStringLiteral("!Account")); // only an account header stops the scan
    if (result == ImportQuickenExport::Damaged) {
        fuzz::require(user.questions == 0);
        fuzz::require(gPrefs->objectForKey(listKey::accounts).toList() == ownAccounts);
        fuzz::require(gPrefs->objectForKey(listKey::categories).toList() == ownCategories);
        fuzz::require(gPrefs->objectForKey(listKey::securities).toList() == ownSecurities);
        return 0;
    }
    fuzz::require(result >= 0 && result <= 15);
    fuzz::require(index != unset);
    fuzz::require((result & 7) == user.yes);
    fuzz::require(user.questions <= 3);
    if (result & ImportQuickenExport::AccountsReplaced)
        fuzz::require(inStoresForm(listKey::accounts));
    else
        fuzz::require(gPrefs->objectForKey(listKey::accounts).toList() == ownAccounts);
    if (result & ImportQuickenExport::CategoriesReplaced)
        fuzz::require(inStoresForm(listKey::categories));
    else
        fuzz::require(gPrefs->objectForKey(listKey::categories).toList() == ownCategories);
    if (result & ImportQuickenExport::SecuritiesReplaced)
        fuzz::require(inStoresForm(listKey::securities));
    else
        fuzz::require(gPrefs->objectForKey(listKey::securities).toList() == ownSecurities);
    return 0;
}
