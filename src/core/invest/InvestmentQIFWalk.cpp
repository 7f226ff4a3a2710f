// The investment walk: one transaction at a time, from the type and the security to the
// reconciled values and the checks, written at once or confirmed; the user's answers; the output.
#include "core/invest/InvestmentQIF.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/MessageText.h"
#include "core/base/Records.h"
#include "core/informat/Formats.h"
#include "core/invest/InvestDecimal.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/CancelConfirm.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Amounts.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"
#include "core/scan/AmountText.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

using namespace investdecimal;

bool isOn(const QString& option)
{
    return Preferences::isOn(option);
}

// A stored precision counts only as a whole number from 2 to 6: a missing value, a text that is no
// number or an 8 gives the fallback.
int precisionOr(const QString& key, int fallback)
{
    if (!gPrefs)
        return fallback;
    const QVariant value = gPrefs->objectForKey(key);
    bool ok = false;
    const int precision = value.toInt(&ok);
    return ok && precision >= 2 && precision <= 6 ? precision : fallback;
}

// Quotients of reconciliation carry a few decimals more than any field shows.
constexpr int quotientScale = 10;

// fromUnits takes units and a scale, so the cent is 1 unit at scale 2, that is 0.01. Its result is
// an optional, which is why hundred and cent are dereferenced where they are used.
const Decimal zero;
const std::optional<Decimal> one = Decimal::fromUnits(1, 0);
const std::optional<Decimal> hundred = Decimal::fromUnits(100, 0);
const std::optional<Decimal> cent = Decimal::fromUnits(1, 2);

bool positive(const std::optional<Decimal>& value)
{
    return value && !value->isZero() && !value->isNegative();
}

bool nonZero(const std::optional<Decimal>& value)
{
    return !value || !value->isZero(); // an unreadable value counts as given
}

// Capitals come only at the start and after white space: "ACME o'neil 3m" becomes "Acme O'neil
// 3m".
QString initialCaps(const QString& text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isLetter() && start)
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

// The menu position's type: 1 and 2 the sign-dependent choices, k ≥ 3 type k - 3.
std::optional<int> typeAtPosition(int position)
{
    // These positions mirror the order in which rebuildTypeMenu fills the menu: the heading at 0,
    // the two choices at 1 and 2, then the table, so position 5 is type 2. The two methods have to
    // change together.
    if (position == 1)
        return quickentype::buyOrSell;
    if (position == 2)
        return quickentype::inOrOut;
    if (position >= 3 && position - 3 < quickenTypes().size())
        return position - 3;
    return std::nullopt;
}

} // namespace

// ---- Starting and ending ----

void InvestmentQIF::processInstructionsAndAppendToString(QString* output, WalkDidEnd done)
{
    // The pointer is kept for the whole walk, across the user's answers, so the string has to
    // outlive it. New text is added behind what it already holds.
    m_output = output;
    m_done = std::move(done);
    m_written = 0;
    m_walking = true;
    m_index = -1;
    m_amountsPrecision = precisionOr(settings::amountsPrecision, settings::defaultAmountsPrecision);
    m_sharesPrecision = precisionOr(settings::sharesPrecision, settings::defaultSharesPrecision);
    m_pricesPrecision = precisionOr(settings::pricesPrecision, settings::defaultPricesPrecision);
    m_decimal = isOn(options::outputEuropeanAmounts) ? u',' : u'.';
    // This may run to the end of the list and call `done` before the method returns, so nothing
    // may follow that counts on a walk in progress.
    confirmNextTransaction();
}

// Takes up a walk that continuationData() put aside: transactions, output text, count and position
// come from the record, while the precisions and the decimal mark come from the present settings.
void InvestmentQIF::continueWith(const QVariantMap& data, QString* output, WalkDidEnd done)
{
    const InputFormatRecord saved = data.value(investcontinuation::format).toMap();
    const QString name = text(saved, informat::name);
    // The stored format is preferred to the saved copy, so mappings added in between count. The
    // copy is used, and stored again, only when the format is gone and the user agrees.
    std::optional<InputFormatRecord> format =
        saved.contains(informat::ofx) ? Formats().ofxFormat() : Formats().formatForName(name);
    if (!format) {
        const int answer = m_prompts.alert(investtext::formatNotFoundTitle,
                                           formatWithArgument(investtext::formatNotFoundText, name),
                                           {investtext::yesButton, investtext::noButton});
        // Answer 0 is the Yes button. On any other answer the output string is left untouched and
        // no walk begins.
        if (answer != 0) {
            if (done)
                done(0, std::nullopt);
            return;
        }
        Formats().addFormat(saved);
        format = saved;
    }
    m_format = *format;
    m_list = investrecord::fromRecords(data.value(investcontinuation::iqif).toList());
    m_output = output;
    *m_output = data.value(investcontinuation::fileAsString).toString();
    m_done = std::move(done);
    m_walking = true;
    m_amountsPrecision = precisionOr(settings::amountsPrecision, settings::defaultAmountsPrecision);
    m_sharesPrecision = precisionOr(settings::sharesPrecision, settings::defaultSharesPrecision);
    m_pricesPrecision = precisionOr(settings::pricesPrecision, settings::defaultPricesPrecision);
    m_decimal = isOn(options::outputEuropeanAmounts) ? u',' : u'.';
    m_written = data.value(investcontinuation::numberOfTransactionsAppended).toLongLong();
    // One less than the saved index, because confirmNextTransaction advances first: a saved 4
    // becomes 3 and transaction 4 is shown again. The clamp keeps a bad index within the list;
    // with an empty list it gives -1 and the walk ends at once.
    m_index = data.value(investcontinuation::currentTransactionIndex).toLongLong() - 1;
    m_index = std::clamp<qsizetype>(m_index, -1, m_list.size() - 1);
    confirmNextTransaction();
}

// The walk's state is settled before the callbacks run. m_done is moved to a local and cleared
// before the call, so that `done` may start another walk, which sets m_done anew, without losing
// it.
void InvestmentQIF::end(const std::optional<QVariantMap>& continuation)
{
    m_walking = false;
    m_waiting = Waiting::Nothing;
    m_state = InvestmentWindowState();
    if (onEnded)
        onEnded();
    WalkDidEnd done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(continuation ? 0 : m_written, continuation);
}

// The host's settings go in first, so an entry made here replaces one of theirs under the same
// key. The output so far is saved as text, together with the whole transaction list.
QVariantMap InvestmentQIF::continuationData() const
{
    QVariantMap data = m_host ? m_host->continuationSettings() : QVariantMap();
    data.insert(investcontinuation::iqif, investrecord::toRecords(m_list));
    data.insert(investcontinuation::format, m_format);
    data.insert(investcontinuation::fileAsString, m_output ? *m_output : QString());
    data.insert(investcontinuation::currentTransactionIndex, qint64(m_index));
    data.insert(investcontinuation::numberOfTransactionsAppended, m_written);
    return data;
}

// Hands control to the user: a set m_waiting makes the loop in confirmNextTransaction return. It
// is set before the callback, so that an answer given from within the callback finds the right
// state.
void InvestmentQIF::wait(Waiting waiting)
{
    m_waiting = waiting;
    if (onWaiting)
        onWaiting(m_state);
}

// ---- One transaction after the other ----

// Shows transaction after transaction until one waits for the user or the list ends. A loop,
// not a chain of calls: a long list written without a question never deepens the stack.
void InvestmentQIF::confirmNextTransaction()
{
    m_waiting = Waiting::Nothing;
    while (m_walking) {
        ++m_index;
        if (m_index >= m_list.size()) {
            end(std::nullopt);
            return;
        }
        m_state = InvestmentWindowState();
        m_state.okEnabled = true;
        m_ignoreTypeMapping = false;
        const InvestmentTransaction& t = m_list.at(m_index);
        // Without a date only the type is loaded; the walk waits until a date is edited in or the
        // transaction is skipped.
        if (!t.date) {
            m_working = Working();
            m_working.type = t.type;
            missingField(investtext::dateWord);
            return;
        }
        loadTransaction();
        processTransaction();
        if (m_waiting != Waiting::Nothing)
            return;
    }
}

// Copies the record into the working state, which edits and derivations then change. The record in
// m_list keeps what was read, so originalValues can still show it. An unreadable number becomes an
// empty optional.
void InvestmentQIF::loadTransaction()
{
    const InvestmentTransaction& t = m_list.at(m_index);
    m_working = {
        t.date.value_or(QString()), t.type, t.security, t.symbol, t.description, t.category, t.memo, t.check};
    m_amount = t.amount.isBad() ? std::nullopt : std::optional<Decimal>(t.amount.value);
    m_price = t.price.isBad() ? std::nullopt : std::optional<Decimal>(t.price.value);
    m_shares = t.shares.isBad() ? std::nullopt : std::optional<Decimal>(t.shares.value);
    m_amountWasNegative = t.amountWasNegative;
    m_sharesWereNegative = t.sharesWereNegative;
    m_assumeDollar = false;
    m_originalAmount.reset();
    m_originalShares.reset();
}

// Processes the current transaction from its working state; leaves m_waiting set when it waits,
// Nothing when it was written or is to be passed over.
void InvestmentQIF::processTransaction()
{
    m_waiting = Waiting::Nothing;
    m_state.view = InvestmentWindowState::View::None;
    m_state.redefineTypeShown = true;
    m_state.redefineSecurityShown = false;
    m_state.okShown = true;
    m_changedDate = m_working.date;
    m_state.dateText = m_working.date;
    m_state.dateStepperShown = true;

    // Has to come before the questions below: it derives a missing number and sets m_gotAmount and
    // m_gotShares, which decide what can be asked.
    displayAmounts();
    m_amountString = m_state.amountText;

    // The finance program's security: by symbol in the list, then by the format's mappings.
    std::optional<QString> found;
    // redefineSecurityShown is set only for a name that came from the format's mappings, as
    // redefineSecurity works on those. The security's own name is looked up only when the symbol
    // gave nothing.
    if (!m_working.symbol.isEmpty()) {
        found = m_securities.quickenSecurityForSymbol(m_working.symbol);
        if (!found) {
            found = m_securities.quickenSecurityFromMappingFor(m_working.symbol, m_format);
            if (found)
                m_state.redefineSecurityShown = true;
        }
    }
    m_security = m_working.security;
    if (!found && !m_security.isEmpty()) {
        found = m_securities.quickenSecurityFromMappingFor(m_security, m_format);
        if (found)
            m_state.redefineSecurityShown = true;
    }
    m_quickenSecurity = found.value_or(QString());

    m_state.typeText = m_working.type;
    if (!m_ignoreTypeMapping) {
        m_quickenType = getQuickenTypeAndAssumedSecurityFromFormatType(m_working.type, m_amountWasNegative);
        if (m_quickenType == quickentype::alwaysSkip)
            return; // passed over without a word
        if (m_quickenType) {
            haveType();
            return;
        }
    }
    if (m_format.contains(informat::ofx) && m_working.type == investtext::unknownOFXType)
        return;

    m_state.redefineTypeShown = false;
    m_state.redefineSecurityShown = false;
    if (!m_gotAmount && !m_gotShares) {
        m_state.okShown = false;
        m_state.view = InvestmentWindowState::View::CannotDefine;
        m_state.windowTitle = investtext::noAmountTitle;
        m_state.securityText.clear();
        wait(Waiting::Question);
        return;
    }
    // Offered when the price is still zero after displayAmounts, so it was neither read nor
    // derived from amount and shares.
    m_state.assumeDollarShown = m_price && m_price->isZero();
    m_state.assumeDollarSwitch = false;
    displaySecurity();
    m_assumeDollar = false;
    m_state.view = InvestmentWindowState::View::Type;
    m_state.editableTypeText = m_working.type;
    rebuildTypeMenu();
    m_state.okTitle = investtext::defineTypeButton;
    m_state.okEnabled = false;
    m_state.windowTitle = investtext::unknownTypeTitle;
    wait(Waiting::Question);
}

void InvestmentQIF::rebuildTypeMenu()
{
    m_state.typeMenuItems = {u"Choose a type"_s};
    m_state.typeMenuTags = {-1};
    const QList<QuickenType>& types = quickenTypes();
    // The two choices lead the menu under their own tags, and the table follows from type 0. The
    // position, not the tag, is what typeAtPosition reads back.
    for (int type : {quickentype::buyOrSell, quickentype::inOrOut}) {
        m_state.typeMenuItems.append(type < types.size() ? types.at(type).displayName : QString());
        m_state.typeMenuTags.append(type);
    }
    for (int type = 0; type < types.size(); ++type) {
        m_state.typeMenuItems.append(types.at(type).displayName);
        m_state.typeMenuTags.append(type);
    }
}

void InvestmentQIF::displayAmounts()
{
    // Completes amount, price and shares from one another. An amount of 1000 and 40 shares give a
    // price of 25; 1000 at 25 gives 40 shares. With all three, 1009.95 less 25 times 40 leaves a
    // fee of 9.95. The fee is negative when the amount is below the cost, as with 990.05.
    m_fees = zero;
    if (positive(m_amount)) {
        // nonZero() is true for unreadable shares too, so the second test of m_shares is what
        // permits the division.
        if (m_price && m_price->isZero() && nonZero(m_shares) && m_shares) {
            if (const std::optional<Decimal> p = dividedBy(*m_amount, *m_shares, quotientScale))
                m_price = p;
        } else if (positive(m_price)) {
            if (m_shares && m_shares->isZero()) {
                if (const std::optional<Decimal> n = dividedBy(*m_amount, *m_price, quotientScale))
                    m_shares = n;
            } else if (positive(m_shares)) {
                const std::optional<Decimal> cost = times(*m_price, *m_shares);
                const std::optional<Decimal> fees = cost ? minus(*m_amount, *cost) : std::nullopt;
                if (fees)
                    m_fees = *fees;
            }
        }
    }
    // The remaining gap: a price of 25 and 40 shares give an amount of 1000. The fee stays zero
    // here, since the block above was not entered.
    if (m_amount && m_amount->isZero() && m_price && m_shares && !m_price->isZero() && !m_shares->isZero()) {
        if (const std::optional<Decimal> a = times(*m_price, *m_shares))
            m_amount = a;
    }

    // The got flags set here are read later by processConfirmation and typeItemEnabled. An
    // unreadable value counts as got and shows the reader's error; zero counts as absent and shows
    // nothing.
    auto show = [this](const std::optional<Decimal>& value, const QString& error, int decimals, bool* got,
                       bool* shown, QString* text) {
        *got = nonZero(value);
        *shown = *got;
        if (!value)
            *text = error;
        else if (positive(value))
            *text = display(*value, decimals, m_decimal);
        else
            text->clear();
    };
    const InvestmentTransaction* t = m_index >= 0 && m_index < m_list.size() ? &m_list.at(m_index) : nullptr;
    show(m_amount, t ? t->amount.error : QString(), m_amountsPrecision, &m_gotAmount, &m_state.amountShown,
         &m_state.amountText);
    show(m_price, t ? t->price.error : QString(), m_pricesPrecision, &m_gotPrice, &m_state.priceShown,
         &m_state.priceText);
    show(m_shares, t ? t->shares.error : QString(), m_sharesPrecision, &m_gotShares, &m_state.sharesShown,
         &m_state.sharesText);
    // The threshold hides rounding remains. A quotient such as 100 / 3 is inexact, so when this
    // method runs again with all three values present, price times shares misses the amount by a
    // tiny fraction that is no commission.
    m_state.commissionShown = cent && m_fees.absolute() >= *cent;
    m_state.commissionText =
        m_state.commissionShown ? displaySigned(m_fees, m_amountsPrecision, m_decimal) : QString();
}

void InvestmentQIF::displaySecurity()
{
    m_state.securityShown = true;
    // The assumed security of the type mapping overrides the others and becomes m_security, the
    // name that processQuickenSecurity then looks up.
    if (!m_assumedSecurity.isEmpty()) {
        m_security = m_assumedSecurity;
        m_state.securityText = m_security;
        return;
    }
    const QString& q = m_quickenSecurity;
    const QString& s = m_security;
    const QString& y = m_working.symbol;
    // With the name "Acme Corp", the symbol "ACM" and the known security "Acme" the text is "Acme
    // Corp--ACM (Acme)"; the cases below drop the parts that are empty.
    if (!q.isEmpty() && !s.isEmpty() && !y.isEmpty())
        m_state.securityText = withArguments(u"%@--%@ (%@)"_s, {s, y, q});
    else if (!q.isEmpty() && !s.isEmpty())
        m_state.securityText = withArguments(u"%@ (%@)"_s, {s, q});
    else if (!q.isEmpty() && !y.isEmpty())
        m_state.securityText = withArguments(u"%@ (%@)"_s, {y, q});
    else if (!s.isEmpty() && !y.isEmpty())
        m_state.securityText = withArguments(u"%@--%@"_s, {s, y});
    else if (!s.isEmpty() || !y.isEmpty())
        m_state.securityText = s.isEmpty() ? y : s;
    else if (m_format.contains(informat::assumedSecurity)) {
        m_security = text(m_format, informat::assumedSecurity);
        m_state.securityText = m_security;
    } else {
        m_state.securityShown = false;
        m_state.securityText.clear();
    }
}

void InvestmentQIF::haveType()
{
    // A number from assumePriceOfOne up to alwaysSkip is a table type with that constant added by
    // defineType. It is taken off again and the price is set to one, so an amount of 500 with no
    // shares gives 500 shares.
    int type = *m_quickenType;
    if (type >= quickentype::assumePriceOfOne && type < quickentype::alwaysSkip) {
        type -= quickentype::assumePriceOfOne;
        m_quickenType = type;
        m_price = one;
        displayAmounts();
        m_amountString = m_state.amountText;
    }
    const QuickenType* entry = quickenType(type);
    if (!entry) {
        // A mapping to a number the table does not have: asked for again.
        m_ignoreTypeMapping = true;
        // This cannot go round twice: with the flag set, processTransaction skips the lookup and
        // either asks or passes the transaction over.
        processTransaction();
        return;
    }
    m_state.view = type < quickentype::firstCash ? InvestmentWindowState::View::Investment
                                                 : InvestmentWindowState::View::Banking;
    m_state.typeText = withArguments(u"%@ (%@)"_s, {m_working.type, entry->displayName});
    processQuickenSecurity();
}

void InvestmentQIF::processQuickenSecurity()
{
    const QuickenType& entry = *quickenType(*m_quickenType);
    if (!entry.securityRequired) {
        m_state.securityShown = false;
        processConfirmation();
        return;
    }
    // Called first because it may put an assumed security into m_security, which is looked up
    // next; called again below so that the text shows the name found.
    displaySecurity();
    if (m_quickenSecurity.isEmpty() && m_securities.securityFound(m_security))
        m_quickenSecurity = m_security;
    if (!m_quickenSecurity.isEmpty()) {
        displaySecurity();
        processConfirmation();
        return;
    }
    if (m_state.securityText.isEmpty()) {
        missingField(investtext::securityWord);
        return;
    }
    m_state.redefineSecurityShown = false;
    m_state.okTitle = investtext::defineSecurityButton;
    m_state.okEnabled = false;
    m_state.view = InvestmentWindowState::View::Security;
    m_securities.comboBoxEntered();
    m_state.windowTitle = investtext::unknownSecurityTitle;
    wait(Waiting::Question);
}

// Stops the walk with a reason instead of fields to accept, so the OK button is hidden. The two
// special words bring a prompt of their own and no offer to redefine the type; other words are put
// into a common prompt.
void InvestmentQIF::missingField(const QString& word)
{
    m_state.okShown = false;
    m_state.view = InvestmentWindowState::View::MissingField;
    m_state.missingFieldWord = word;
    if (word == investtext::badValueWord) {
        m_state.prompt = investtext::badValuePrompt;
        m_state.redefineTypeShown = false;
    } else if (word == investtext::quicken2003Word) {
        m_state.prompt = investtext::quicken2003Prompt;
        m_state.redefineTypeShown = false;
    } else {
        m_state.prompt = formatWithArgument(investtext::missingFieldPrompt, word);
        m_state.redefineTypeShown = true;
    }
    m_state.windowTitle = formatWithArgument(investtext::missingFieldTitle, word);
    wait(Waiting::Question);
}

void InvestmentQIF::processConfirmation()
{
    const QString fixedDate = m_host ? m_host->outputDate() : QString();
    if (!fixedDate.isEmpty()) {
        m_state.dateStepperShown = false;
        m_changedDate = fixedDate;
        m_state.dateText = withArguments(u"%@ (will use %@)"_s, {m_working.date, fixedDate});
    } else {
        m_state.dateStepperShown = true;
    }
    m_mustConfirm = isOn(options::textConfirmAllTransactions);

    InvestmentTransaction& record = m_list[m_index];
    // The length of the output before this transaction, noted on the first visit. On a later one,
    // after back() or an edit, whatever follows that point is cut off, so the transaction is not
    // written twice.
    if (record.outputLength) {
        if (m_output && *record.outputLength <= m_output->size())
            m_output->truncate(*record.outputLength);
    } else {
        record.outputLength = m_output ? m_output->size() : 0;
    }
    m_state.backShown = m_mustConfirm;
    m_state.backEnabled = m_mustConfirm && m_index > 0;

    // Tested before the required fields, because an unreadable value counts as got and would pass
    // those tests.
    if (!m_amount || !m_price || !m_shares) {
        missingField(investtext::badValueWord);
        return;
    }
    const int type = *m_quickenType;
    const QuickenType& entry = *quickenType(type);
    if (entry.amountRequired && !m_gotAmount) {
        missingField(investtext::amountWord);
        return;
    }
    if (entry.sharesRequired && !m_gotShares) {
        missingField(investtext::sharesWord);
        return;
    }
    if (entry.priceRequired && !m_gotPrice) {
        missingField(investtext::priceWord);
        return;
    }
    // A fee larger than the amount is taken as a sign that the shares are a hundred times too
    // many. Amount 1000, price 100 and 1000 shares give a cost of 100000 and a fee of -99000; with
    // 10 shares the fee is 0. Two more decimals keep the division exact, as far as maxScale
    // permits.
    if (m_fees.absolute() > *m_amount) {
        m_state.adjustSharesSwitch = true;
        if (const std::optional<Decimal> n =
                dividedBy(*m_shares, *hundred, std::min(m_shares->scale() + 2, Decimal::maxScale)))
            m_shares = n;
        displayAmounts();
    } else {
        m_state.adjustSharesSwitch = false;
    }

    m_instruction.reset();
    m_state.instructionActionsShown = false;
    m_state.addInstructionForAmountEnabled = false;
    if (type < quickentype::firstCash) {
        m_state.memo = m_working.memo.isEmpty() ? m_working.type : m_working.memo;
        m_state.numberShown = false;
        m_state.number.clear();
        m_state.category.clear();
    } else {
        QString description = m_working.description.isEmpty() ? m_working.type : m_working.description;
        // The instruction is looked up by the transaction's type text, not by its description.
        const std::optional<InstructionRecord> instruction =
            Instructions().instructionMatching(m_working.type, instr::descriptionMatch);
        if (!instruction) {
            m_state.description = description;
            m_state.memo = m_working.memo.isEmpty() ? description : m_working.memo;
            m_state.category = m_working.category;
            m_state.view = InvestmentWindowState::View::Banking;
            // The dialogue is tried first; when it took the transaction, its callbacks carry on.
            // Otherwise the investment window shows these fields and passCashTransaction takes the
            // answer.
            if (handToNewInstructionDialogue(InstructionRecord(), investtext::noInstructionPrompt, false))
                return;
            wait(Waiting::NoInstruction);
            return;
        }
        m_instruction = instruction;
        if (instruction->contains(instr::categoryConfirm))
            m_mustConfirm = true;
        const QString signedAmount = signedAmountText();
        const std::optional<AmountInstruction> forAmount =
            Amounts::amountMatching(signedAmount, *instruction);
        m_state.numberShown = false;
        m_state.number.clear();
        if (type == quickentype::check) {
            // The number comes from the run's fixed number, else from the check field, else, if
            // the instruction has a number entry, from the first run of digits in the description:
            // "CHECK 1042 PAID" gives "1042".
            const QString fixedNumber = m_host ? m_host->outputNumber() : QString();
            m_state.numberShown = true;
            m_state.number = fixedNumber.isEmpty() ? m_working.check : fixedNumber;
            if (m_state.number.isEmpty()) {
                if (instruction->contains(instr::number)) {
                    qsizetype i = 0;
                    while (i < description.size() && !description.at(i).isDigit())
                        ++i;
                    qsizetype j = i;
                    while (j < description.size() && description.at(j).isDigit())
                        ++j;
                    m_state.number = description.mid(i, j - i);
                } else {
                    m_state.numberShown = false;
                }
            }
        }
        // The transaction's own category goes first when the options say so; the instruction's
        // texts are then not used and instructionActionsShown stays false. Otherwise an
        // instruction for this amount wins over the general one, and it also replaces the
        // description.
        if (isOn(options::dontAddCategories) ||
            (isOn(options::useCategoriesIfPresent) && !m_working.category.isEmpty())) {
            m_state.category = m_working.category;
        } else if (forAmount) {
            m_state.instructionActionsShown = true;
            description = text(*forAmount, amt::amountDescription);
            m_state.category = text(*forAmount, amt::amountCategory);
            if (forAmount->contains(amt::amountConfirm))
                m_mustConfirm = true;
        } else {
            m_state.instructionActionsShown = true;
            m_state.addInstructionForAmountEnabled = true;
            m_state.category = text(*instruction, instr::category);
        }
        QString memo = m_working.memo.isEmpty() ? description : m_working.memo;
        if (isOn(options::initialCaps)) {
            description = initialCaps(description);
            memo = initialCaps(memo);
        }
        m_state.description = description;
        m_state.memo = memo;
    }
    m_state.okTitle = investtext::extractButton;
    // Cash types are written only with this option on. Transactions without an instruction have
    // left the method above, which is why passCashTransaction makes the same test.
    if (type >= quickentype::firstCash && !isOn(options::quicken2003)) {
        missingField(investtext::quicken2003Word);
        return;
    }
    if (m_mustConfirm) {
        m_state.okShown = true;
        m_state.okEnabled = true;
        m_state.windowTitle = investtext::confirmTitle;
        wait(Waiting::Confirmation);
        return;
    }
    accept(shownFields());
}

QString InvestmentQIF::signedAmountText() const
{
    return m_amount ? (m_amountWasNegative ? u"-"_s : QString()) + m_amount->toString(m_amountsPrecision)
                    : QString();
}

// Lends the transaction to the bank side's dialogue and tells whether it was taken. False leaves
// the investment window in charge. The callbacks hold `this`, so this object has to live as long
// as the dialogue can call them.
bool InvestmentQIF::handToNewInstructionDialogue(const InstructionRecord& instruction, const QString& prompt,
                                                 bool forAmount)
{
    if (!m_bank || !m_bank->canServeInvestmentBanking())
        return false;
    // The dialogue reads the run's fixed number as a bank walk does.
    m_bank->setHost(m_host);
    BankingCreditCardQIF::InvestmentBankingCalls calls;
    calls.saved = [this] {
        // The walk may have ended while the dialogue was open. Processing anew lets the lookup
        // find the instruction just saved; if that wrote the transaction, the walk moves on.
        if (!m_walking)
            return;
        processTransaction();
        if (m_waiting == Waiting::Nothing)
            confirmNextTransaction();
    };
    calls.cancelled = [this] { showAgainAfterNewInstruction(); };
    calls.skip = [this] { skipTransaction(); };
    calls.back = [this] { back(); };
    calls.backShown = m_state.backShown;
    calls.backEnabled = m_state.backEnabled;
    // The investment window steps aside before the dialogue shows.
    wait(Waiting::NewInstruction);
    if (m_bank->investmentBankingAddNewInstructionForAmount(signedAmountText(), instruction, prompt,
                                                            forAmount, m_working.date, m_working.type,
                                                            std::move(calls)))
        return true;
    m_waiting = Waiting::Nothing;
    return false;
}

void InvestmentQIF::addInstructionForAmount()
{
    if (m_waiting != Waiting::Confirmation || !m_instruction || !m_state.addInstructionForAmountEnabled)
        return;
    handToNewInstructionDialogue(*m_instruction, investtext::forAmountPrompt, true);
}

// A late cancel, after the walk has moved on or ended, does nothing. The wait becomes
// NoInstruction, so the fields shown are then accepted through passCashTransaction and not through
// extract.
void InvestmentQIF::showAgainAfterNewInstruction()
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return;
    m_state.view = InvestmentWindowState::View::Banking;
    m_state.windowTitle = investtext::confirmTransactionTitle;
    m_state.okTitle = investtext::extractButton;
    m_state.okShown = true;
    m_state.okEnabled = true;
    wait(Waiting::NoInstruction);
}

InvestmentQIF::ConfirmedFields InvestmentQIF::shownFields() const
{
    return {m_state.memo, m_state.description, m_state.category, m_state.number};
}

// Does not advance the walk itself: after processConfirmation the loop does it, and the answer
// methods call confirmNextTransaction.
void InvestmentQIF::accept(const ConfirmedFields& fields)
{
    writeTransaction(fields);
    ++m_written;
    m_waiting = Waiting::Nothing;
}

// ---- The output ----

void InvestmentQIF::writeTransaction(const ConfirmedFields& fields)
{
    if (!m_output || !m_quickenType)
        return;
    const int type = *m_quickenType;
    const QuickenType& entry = *quickenType(type);
    // QIF is also the choice when no output formats are set, so behind the two qif branches
    // m_outputFormats is not null.
    const bool qif = !m_outputFormats || m_outputFormats->producesQIF();
    const bool cleared = m_host && m_host->markAsCleared();
    const QString amountSign = m_amountWasNegative ? u"-"_s : QString();
    const bool priceWritten = entry.writesPrice() && m_price && !m_price->isZero();
    const QString priceText = priceWritten ? m_state.priceText : QString();
    QString& out = *m_output;
    const bool number = m_state.numberShown;
    if (type < quickentype::firstCash) {
        if (qif) {
            out += u'D' + m_changedDate + u"\nN"_s + entry.quickenName + u"\nM"_s + fields.memo + u'\n';
            if (entry.securityRequired)
                out += u'Y' + m_quickenSecurity + u'\n';
            if (entry.sharesRequired) {
                out += u'Q' + m_state.sharesText + u'\n';
                if (priceWritten)
                    out += u'I' + priceText + u'\n';
                if (!m_state.commissionText.isEmpty()) {
                    QString commission = m_state.commissionText;
                    // The fee carries a sign inside the walk, but the QIF record gets it bare:
                    // -9.95 is written as O9.95.
                    if (const qsizetype minus = commission.indexOf(u'-'); minus >= 0)
                        commission.remove(minus, 1);
                    out += u'O' + commission + u'\n';
                }
            }
            if (entry.amountRequired)
                out += u'T' + m_amountString + u'\n';
            if (cleared)
                out += u"C*\n"_s;
            out += u"^\n"_s;
            return;
        }
        // This output gets the signs that the QIF record above leaves out, for the amount, the
        // shares and the commission.
        m_outputFormats->produceInvestmentOutput(
            out, entry.quickenName, m_changedDate, QString(), fields.memo,
            entry.amountRequired ? amountSign + m_amountString : QString(), QString(), QString(),
            entry.sharesRequired ? (m_sharesWereNegative ? u"-"_s : QString()) + m_state.sharesText
                                 : QString(),
            entry.securityRequired ? m_quickenSecurity : QString(), priceText, m_state.commissionText);
        return;
    }
    if (qif) {
        // The sign says which way the money went: a withdrawal written unsigned would be read as
        // a deposit.
        out += u"!InvstBnk\nN"_s + entry.quickenName + u"\nD"_s + m_changedDate + u"\nP"_s +
               fields.description + u"\nM"_s + fields.memo + u"\nT"_s + amountSign + m_amountString +
               u"\nL"_s + fields.category + u'\n';
        // A fixed number is written for each cash type; the transaction's own number is written
        // only where numberShown was set.
        const QString fixedNumber = m_host ? m_host->outputNumber() : QString();
        if (!fixedNumber.isEmpty())
            out += u'N' + fixedNumber + u'\n';
        else if (number)
            out += u'N' + fields.number + u'\n';
        if (cleared)
            out += u"C*\n"_s;
        // The cash record stands under a header of its own, so the investment header has to
        // follow, or the next investment record would be read as a bank one.
        out += u"^\n!Type:Invst\n"_s;
        return;
    }
    m_outputFormats->produceInvestmentOutput(
        out, entry.quickenName, m_changedDate, fields.description, fields.memo, amountSign + m_amountString,
        number ? fields.number : QString(), fields.category, QString(), QString(), QString(), QString());
}

// ---- The user's answers ----

void InvestmentQIF::extract(const ConfirmedFields& fields)
{
    if (m_waiting != Waiting::Confirmation)
        return;
    accept(fields);
    confirmNextTransaction();
}

void InvestmentQIF::passCashTransaction()
{
    passCashTransaction(shownFields());
}

void InvestmentQIF::passCashTransaction(const ConfirmedFields& fields)
{
    if (m_waiting != Waiting::NoInstruction)
        return;
    if (!isOn(options::quicken2003)) {
        missingField(investtext::quicken2003Word);
        return;
    }
    accept(fields);
    confirmNextTransaction();
}

// Tells whether a menu choice could be carried through, by applying beforehand the tests that the
// later steps make. The got flags cover derived values too, so shares worked out from amount and
// price count as present.
bool InvestmentQIF::typeItemEnabled(int tag, const TypeAnswer& answer) const
{
    if (tag < 0)
        return true;
    const QuickenType* entry = quickenType(tag);
    if (!entry)
        return false;
    if (tag >= quickentype::firstNeedingQuicken2003 && !isOn(options::quicken2003))
        return false;
    if (entry->securityRequired && m_working.security.isEmpty() && m_working.symbol.isEmpty() &&
        !m_format.contains(informat::assumedSecurity) &&
        !(answer.assumeSecurity && !answer.assumedSecurity.isEmpty()))
        return false;
    if (entry->amountRequired && !m_gotAmount)
        return false;
    if (entry->sharesRequired && !m_gotShares)
        return false;
    if (entry->priceRequired && !m_gotPrice && !m_assumeDollar)
        return false;
    return true;
}

void InvestmentQIF::defineType(const TypeAnswer& answer)
{
    if (m_state.view != InvestmentWindowState::View::Type)
        return;
    std::optional<int> type = typeAtPosition(answer.menuPosition);
    if (!type || (answer.assumeSecurity && answer.assumedSecurity.isEmpty()))
        return;
    m_ignoreTypeMapping = false;
    // The offset stores the assumed price of one in the mapping itself, so later transactions of
    // this type get it too; haveType takes it off.
    if (m_assumeDollar)
        *type += quickentype::assumePriceOfOne;
    // After redefineType the index of the last lookup still points at the old mapping, so addType
    // replaces it. Processing anew then looks the type up among the changed mappings.
    addType(answer.typeText, *type, answer.assumeSecurity ? answer.assumedSecurity : QString());
    processTransaction();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

// Serves this transaction only: no mapping is stored. An assumed price of one needs no offset
// here, since assumeDollar() has already set m_price.
void InvestmentQIF::useType(const TypeAnswer& answer)
{
    if (m_state.view != InvestmentWindowState::View::Type)
        return;
    const std::optional<int> type = typeAtPosition(answer.menuPosition);
    if (!type)
        return;
    // A sign-dependent choice is resolved as a mapping to it would be.
    m_quickenType = quickentype::resolved(*type, m_amountWasNegative);
    if (answer.assumeSecurity && !answer.assumedSecurity.isEmpty()) {
        m_assumedSecurity = answer.assumedSecurity;
        displaySecurity();
    }
    m_waiting = Waiting::Nothing;
    haveType();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

void InvestmentQIF::defineSecurity(const QString& securityName)
{
    if (m_state.view != InvestmentWindowState::View::Security || securityName.isEmpty())
        return;
    m_quickenSecurity = securityName;
    // The symbol is the key when there is one, because processTransaction looks that up before the
    // name.
    m_securities.addSecurity(m_working.symbol.isEmpty() ? m_security : m_working.symbol, securityName,
                             m_format);
    storeFormat();
    processTransaction();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

void InvestmentQIF::redefineType()
{
    if (!m_walking)
        return;
    m_ignoreTypeMapping = true;
    processTransaction();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

void InvestmentQIF::redefineSecurity()
{
    if (!m_walking)
        return;
    m_securities.deleteSecurityInFormat(m_format);
    storeFormat();
    processTransaction();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

void InvestmentQIF::alwaysSkipTransactionType()
{
    if (!m_walking)
        return;
    // Only shows the question. Nothing is stored before confirmAlwaysSkip, and dontAlwaysSkip
    // processes the transaction again to rebuild its view.
    m_state.view = InvestmentWindowState::View::AlwaysSkip;
    m_state.editableTypeText = m_working.type;
    m_state.windowTitle = investtext::alwaysSkipTitle;
    m_state.okShown = true;
    m_state.okEnabled = true;
    m_state.okTitle = investtext::confirmAlwaysSkipButton;
    m_state.skipButtonsShown = false;
    wait(Waiting::Question);
}

void InvestmentQIF::confirmAlwaysSkip(const QString& typeText)
{
    if (m_state.view != InvestmentWindowState::View::AlwaysSkip)
        return;
    m_state.skipButtonsShown = true;
    // The mapping matches by prefix, so a shortened text also skips other types that start with
    // it. The current transaction is left without being processed again.
    addType(typeText, quickentype::alwaysSkip, QString());
    confirmNextTransaction();
}

void InvestmentQIF::dontAlwaysSkip()
{
    if (m_state.view != InvestmentWindowState::View::AlwaysSkip)
        return;
    m_state.skipButtonsShown = true;
    processTransaction();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

void InvestmentQIF::assumeDollar(bool on)
{
    if (on) {
        m_price = one;
        // Kept before displayAmounts derives anything: an amount of 500 with no shares becomes 500
        // shares at a price of one, and switching off has to bring the absent shares back.
        m_originalAmount = m_amount;
        m_originalShares = m_shares;
        m_assumeDollar = true;
    } else {
        m_price = zero;
        if (m_assumeDollar) {
            m_amount = m_originalAmount;
            m_shares = m_originalShares;
        }
        m_assumeDollar = false;
    }
    m_state.assumeDollarSwitch = on;
    displayAmounts();
    m_amountString = m_state.amountText;
    if (onWaiting && m_waiting != Waiting::Nothing)
        onWaiting(m_state);
}

void InvestmentQIF::adjustShares(bool on)
{
    if (!m_shares)
        return;
    // The two directions undo each other: 1000 becomes 10, and 10 becomes 1000 again. The fee is
    // worked out anew by displayAmounts.
    const std::optional<Decimal> adjusted =
        on ? dividedBy(*m_shares, *hundred, std::min(m_shares->scale() + 2, Decimal::maxScale))
           : times(*m_shares, *hundred);
    if (adjusted)
        m_shares = adjusted;
    m_state.adjustSharesSwitch = on;
    displayAmounts();
    m_amountString = m_state.amountText;
    if (onWaiting && m_waiting != Waiting::Nothing)
        onWaiting(m_state);
}

void InvestmentQIF::stepDate(int days)
{
    // Steps add up, as each starts from the changed date and not from the original. Stepping back
    // to the original removes the remark. A date that does not parse cannot be stepped.
    const std::optional<QDate> date = gOutputDateLongFormat.parse(m_changedDate);
    if (!date)
        return;
    m_changedDate = gOutputDateLongFormat.format(date->addDays(days));
    m_state.dateText = m_changedDate == m_working.date
                           ? m_working.date
                           : withArguments(u"%@ (will use %@)"_s, {m_working.date, m_changedDate});
    if (onWaiting && m_waiting != Waiting::Nothing)
        onWaiting(m_state);
}

InvestmentQIF::EditedValues InvestmentQIF::originalValues() const
{
    EditedValues values;
    if (m_index < 0 || m_index >= m_list.size())
        return values;
    const InvestmentTransaction& t = m_list.at(m_index);
    // An unreadable number yields its error text in place of a value. The values come from m_list,
    // not from the working state, so earlier edits do not show.
    auto number = [](const InvestmentNumber& n) { return n.isBad() ? n.error : n.value.toString(); };
    values.date = t.date.value_or(QString());
    values.type = t.type;
    values.security = t.security;
    values.symbol = t.symbol;
    values.amount = (t.amountWasNegative ? u"-"_s : QString()) + number(t.amount);
    values.shares = (t.sharesWereNegative ? u"-"_s : QString()) + number(t.shares);
    values.price = number(t.price);
    values.memo = t.memo;
    values.description = t.description;
    values.category = t.category;
    values.check = t.check;
    return values;
}

// Edits go to the working state only, and the transaction is processed again from there. While the
// host fixes the output date, an edited date is ignored.
void InvestmentQIF::editInput(const EditedValues& values)
{
    if (!m_walking || m_index < 0 || m_index >= m_list.size())
        return;
    const bool fixedDate = m_host && !m_host->outputDate().isEmpty();
    if (!fixedDate)
        m_working.date = values.date;
    m_working.type = values.type;
    m_working.security = values.security;
    m_working.symbol = values.symbol;
    m_working.memo = values.memo;
    m_working.description = values.description;
    m_working.category = values.category;
    m_working.check = values.check;
    auto read = [](const QString& text, bool* negative) -> std::optional<Decimal> {
        const AmountText reading = AmountText::read(text);
        // Empty means absent, hence zero; unreadable gives no value, which processConfirmation
        // reports as bad.
        if (reading.isEmpty())
            return zero;
        if (!reading.isAmount())
            return std::nullopt;
        if (negative)
            *negative = reading.negative;
        return reading.value.absolute();
    };
    m_amount = read(values.amount, &m_amountWasNegative);
    m_shares = read(values.shares, &m_sharesWereNegative);
    m_price = read(values.price, nullptr);
    m_ignoreTypeMapping = false;
    processTransaction();
    if (m_waiting == Waiting::Nothing)
        confirmNextTransaction();
}

void InvestmentQIF::skipTransaction()
{
    if (!m_walking)
        return;
    m_state.skipButtonsShown = true;
    confirmNextTransaction();
}

void InvestmentQIF::skipRemaining()
{
    if (!m_walking)
        return;
    // Moves to the last transaction, so the next step runs off the end and the walk ends in the
    // normal way, with what was written kept and counted.
    m_index = m_list.size() - 1;
    confirmNextTransaction();
}

void InvestmentQIF::back()
{
    if (!m_walking || m_index <= 0)
        return;
    // Forgotten, because the previous transaction may now write more or less; when the walk
    // returns to this one, it notes the new length.
    m_list[m_index].outputLength.reset();
    // Only what the previous transaction wrote is taken back: the output ends where the
    // transactions before this one left it, so anything beyond the previous one's start is its.
    InvestmentTransaction& previous = m_list[m_index - 1];
    if (previous.outputLength && m_output && m_output->size() > *previous.outputLength) {
        m_output->truncate(*previous.outputLength);
        m_written = std::max<qint64>(0, m_written - 1);
    }
    // Two less, since the next step adds one: from 5 it goes to 3 and takes up 4. If 4 is passed
    // over without waiting, the walk goes on to 5.
    m_index -= 2;
    confirmNextTransaction();
}

void InvestmentQIF::cancel()
{
    if (!m_walking)
        return;
    m_state.skipButtonsShown = true;
    // FinishNow leaves the walk waiting as it was, Stop ends it with a count of 0 and no record,
    // and FinishLater hands over a record from which continueWith can resume.
    switch (CancelConfirm::cancelConfirm(m_prompts)) {
    case CancelAnswer::FinishNow:
        return;
    case CancelAnswer::Stop:
        m_written = 0;
        end(std::nullopt);
        return;
    case CancelAnswer::FinishLater:
        end(continuationData());
        return;
    }
}

} // namespace tallyfox
