#include "core/listimport/ImportQuickenExport.h"

#include "core/base/TextEncoding.h"
#include "core/base/MessageText.h"
#include "core/invest/SecurityKeys.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"

#include <QVariantList>
#include <QVariantMap>

#include <optional>

using namespace Qt::StringLiterals;

namespace tallyfox {

const QString ImportQuickenExport::alertTitle = u"QIF List Import"_s;
const QString ImportQuickenExport::pricesMessage =
    u"%@ contains a list of securities prices which cannot be imported.  This might be because of a bug in "
    u"Quicken 2006 which, in some releases, swapped the \"Securities\" and \"Security Prices\" checkboxes in "
    u"the Export dialog.  So, if you are running Quicken 2006, try exporting the Security Prices and see if "
    u"Tallyfox accepts this file as Securities."_s;
const QString ImportQuickenExport::accountsQuestion =
    u"%@ contains a list of ACCOUNTS.  Do you want Tallyfox to replace the accounts it uses with this list?"_s;
const QString ImportQuickenExport::categoriesQuestion =
    u"%@ contains a list of CATEGORIES.  Do you want Tallyfox to replace the categories it uses with this "
    u"list?"_s;
const QString ImportQuickenExport::securitiesQuestion =
    u"%@ contains a list of SECURITIES.  Do you want Tallyfox to replace the securities it uses with this "
    u"list?"_s;
const QString ImportQuickenExport::damagedMessage =
    u"%@ appears to be an unsupported or corrupted QIF export; it cannot be imported."_s;
const QString ImportQuickenExport::yesButton = u"YES"_s;
const QString ImportQuickenExport::noButton = u"NO"_s;

namespace {

// The header lines of the finance program's exports, compared exactly.
constexpr QByteArrayView optionAutoSwitch = "!Option:AutoSwitch"; // an account list follows
constexpr QByteArrayView clearAutoSwitch = "!Clear:AutoSwitch";   // the account list is over
constexpr QByteArrayView typeCategories = "!Type:Cat";
constexpr QByteArrayView typeSecurities = "!Type:Security";
constexpr QByteArrayView typePrices = "!Type:Prices";
constexpr QByteArrayView accountHeader = "!Account";
constexpr QByteArrayView typePrefix = "!Type:";

enum class Section { None, Accounts, Categories, Securities };

// The line without its field letter.
QString rest(QByteArrayView line, TextEncoding encoding)
{
    return decodeText(line.sliced(1), encoding);
}

// Asks one YES/NO question; only the first button means yes.
bool userAccepts(Prompts& prompts, const QString& question, const QString& source)
{
    return prompts.alert(ImportQuickenExport::alertTitle, formatWithArgument(question, source),
                         {ImportQuickenExport::yesButton, ImportQuickenExport::noButton}) == 0;
}

// Puts an accepted list in the store; the caller writes the store once at the end.
bool replaceList(const QVariantList& list, const QString& key)
{
    if (!gPrefs)
        return false;
    gPrefs->setObject(list, key);
    return true;
}

} // namespace

int ImportQuickenExport::process(const QStringList& lines, qsizetype* indexPtr, const QString& fromSource,
                                 Prompts& prompts) const
{
    return process(TextLines::fromList(lines), indexPtr, fromSource, prompts);
}

int ImportQuickenExport::process(const TextLines& lines, qsizetype* indexPtr, const QString& fromSource,
                                 Prompts& prompts) const
{
    Section section = Section::None;
    bool headerStartsTransactions = true;
    bool recordComplete = true;
    QString pendingName;
    std::optional<QVariantList> accounts;
    std::optional<QVariantList> categories;
    std::optional<QVariantList> securities;

    qsizetype stop = 0;
    for (; stop < lines.size(); ++stop) {
        // Outside a list only a header line (all begin with "!") changes anything, and a record
        // is complete there, so the lines of a transaction file are passed over at a glance.
        if (section == Section::None) {
            stop = lines.nextLineStartingWith('!', stop);
            if (stop >= lines.size())
                break;
        }
        const QByteArrayView line = lines.at(stop);

        // Every header that ends a section or starts a new list: a record still waiting for its
        // type or symbol there would otherwise be completed by a line of another list.
        if ((line == optionAutoSwitch || line.startsWith(typePrefix)) && !recordComplete)
            return Damaged;

        if (line == optionAutoSwitch) {
            accounts = QVariantList();
            section = Section::Accounts;
            headerStartsTransactions = false;
        } else if (line == clearAutoSwitch) {
            headerStartsTransactions = true;
        } else if (line == typeCategories) {
            categories = QVariantList();
            section = Section::Categories;
        } else if (line == typeSecurities) {
            securities = QVariantList();
            section = Section::Securities;
        } else if (line == typePrices) {
            prompts.alert(alertTitle, formatWithArgument(pricesMessage, fromSource));
            section = Section::None;
        } else if (line == accountHeader && headerStartsTransactions) {
            break;
        } else if (line.startsWith(typePrefix)) {
            section = Section::None; // a section of another kind: its lines are passed over
        } else if (section == Section::Accounts || section == Section::Securities) {
            const char valueLetter = section == Section::Accounts ? 'T' : 'S';
            if (line.startsWith('N')) {
                if (!recordComplete)
                    return Damaged; // a name after a name that has no type or symbol yet
                pendingName = rest(line, m_textEncoding);
                recordComplete = false;
            } else if (line.startsWith(valueLetter)) {
                if (recordComplete)
                    return Damaged; // a type or symbol without a name
                if (section == Section::Accounts)
                    accounts->append(
                        QVariantMap{{acct::name, pendingName}, {acct::type, rest(line, m_textEncoding)}});
                else
                    securities->append(QVariantMap{{security::name, pendingName},
                                                   {security::symbol, rest(line, m_textEncoding)}});
                recordComplete = true;
            }
        } else if (section == Section::Categories) {
            // The category list holds no empty entry; an empty name line adds nothing.
            if (line.startsWith('N') && line.size() > 1)
                categories->append(rest(line, m_textEncoding));
        }
    }

    if (indexPtr)
        *indexPtr = stop;
    if (!recordComplete)
        return Damaged; // a name left without its type or symbol

    int result = section != Section::None ? StoppedInsideList : 0;
    if (accounts && userAccepts(prompts, accountsQuestion, fromSource) &&
        replaceList(*accounts, listKey::accounts))
        result += AccountsReplaced;
    if (categories && userAccepts(prompts, categoriesQuestion, fromSource) &&
        replaceList(*categories, listKey::categories))
        result += CategoriesReplaced;
    if (securities && userAccepts(prompts, securitiesQuestion, fromSource) &&
        replaceList(*securities, listKey::securities))
        result += SecuritiesReplaced;
    if (gPrefs)
        gPrefs->synchronize();
    return result;
}

} // namespace tallyfox
